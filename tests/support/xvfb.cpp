#include "tests/support/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zek::testing {

Xvfb::Xvfb(int width, int height) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  fcntl(ready[0], F_SETFD, FD_CLOEXEC);

  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string fd = std::to_string(ready[1]);
  std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen,
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  // fork rather than posix_spawn: the server must die with the test program even when that
  // ends with _exit or a crash, so the child asks for a signal when its parent goes.
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    close(ready[0]);
    close(ready[1]);
    throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(errno));
  }
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp("Xvfb", args.data());
    _exit(127);
  }
  close(ready[1]);

  // Xvfb writes the display number once it accepts connections.
  std::string number;
  pollfd wait_ready{ready[0], POLLIN, 0};
  while (poll(&wait_ready, 1, 20000) > 0) {
    char c;
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (number.empty()) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void use_private_display(int width, int height) {
  if (const char* given = std::getenv("ZEK_TEST_DISPLAY"); given && *given) {
    setenv("DISPLAY", given, 1);
  } else {
    static Xvfb server(width, height);  // lives until the test program ends
    setenv("DISPLAY", server.display().c_str(), 1);
  }
  setenv("GDK_BACKEND", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace zek::testing
