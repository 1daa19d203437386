/*
 * Keeps one process-wide record of the executable's path and its command-line arguments, read from
 * /proc the first time it is asked for. Later calls return the arguments after the program path,
 * or spawn the same program again and end this process. record_process_arguments must run before
 * program_arguments or restart_process, because until then both see an empty record.
 */
#include "platform/window_shell/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os_error/os_error.hpp"
#include "platform/posix/spawn.hpp"

namespace zek::window_shell {
namespace {

struct ProcessArguments {
  std::string program;  // the executable as it was when the application was built
  std::vector<std::string> arguments;
};

// A function-local static, so the record exists on first use whatever the order of static
// initialisation.
ProcessArguments& recorded() {
  static ProcessArguments arguments;
  return arguments;
}

}  // namespace

void record_process_arguments() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& record = recorded();
    // Resolved now: after an update has replaced the file, /proc/self/exe would name the old one.
    char path[4096];
    // readlink writes no terminating zero, hence one byte kept spare and the explicit length. A
    // result of -1 or 0 falls back to the /proc link itself.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    record.program = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "/proc/self/exe";
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    // Each argument ends in a zero byte: "zek\0--x\0" (8 bytes) yields "zek" (end 3, next start 4)
    // and "--x" (end 7, next start 8), and the loop stops without an empty extra argument.
    std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      record.arguments.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  });
}

std::vector<std::string> program_arguments() {
  const auto& all = recorded().arguments;
  // An empty record gives an empty list rather than an out-of-range begin() + 1.
  return all.empty() ? std::vector<std::string>() : std::vector<std::string>(all.begin() + 1, all.end());
}

void cleanup_process_before_exit() {
  std::fflush(stdout);
  std::fflush(stderr);
}

void restart_process() {
  cleanup_process_before_exit();
  const auto& record = recorded();
  std::vector<std::string> argv = record.arguments;
  if (argv.empty()) argv.push_back(record.program);
  if (int failure = posix::spawn_program(record.program, argv)) {
    std::string line = "failed to restart the application: " + os_error::text(failure) + "\n";
    std::fputs(line.c_str(), stderr);
    // _exit, not exit, so no destructors or atexit handlers run in the old process. Status 101
    // reports the failed spawn.
    _exit(101);
  }
  _exit(0);
}

}  // namespace zek::window_shell
