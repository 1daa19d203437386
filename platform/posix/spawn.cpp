#include "platform/posix/spawn.hpp"

#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <vector>

extern char** environ;

namespace zek::posix {
namespace {

// What the started program gets of this process: descriptors 0, 1 and 2 only (libraries here,
// curl and the web engine among them, open descriptors without close-on-exec), every signal at
// its default disposition and nothing blocked (an ignored signal stays ignored across exec).
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    // Every bit set, the C library's own signals too: sigfillset leaves those out, and the
    // spawn would then hand them on ignored.
    sigset_t every_signal;
    std::memset(&every_signal, 0xff, sizeof every_signal);
    posix_spawnattr_setsigdefault(&attributes_, &every_signal);
    sigset_t no_signal;
    sigemptyset(&no_signal);
    posix_spawnattr_setsigmask(&attributes_, &no_signal);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

int spawn_program(const std::string& program, std::span<const std::string> argv) {
  std::vector<char*> pointers;
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  const SpawnSettings settings;
  pid_t child = 0;
  return posix_spawn(&child, program.c_str(), settings.actions(), settings.attributes(), pointers.data(), environ);
}

}  // namespace zek::posix
