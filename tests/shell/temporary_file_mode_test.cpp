// The mode that a store's temporary file has at the moment it is created. Another local user who
// opens it in that moment keeps reading it whatever mode it gets afterwards, so it must never be
// more open than the file it replaces. This program's own open() stands before the C library's
// and sees every file created with O_EXCL, with the mode the new file has right then.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/mode_config.hpp"
#include "tests/support/scratch_folder.hpp"

namespace {

struct Creation {
  std::filesystem::path path;
  mode_t mode;
};

std::mutex creations_lock;
std::vector<Creation> creations;

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  using Open = int (*)(const char*, int, ...);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  int fd = real(path, flags, mode);
  struct stat made {};
  if (fd >= 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && fstat(fd, &made) == 0) {
    std::lock_guard guard(creations_lock);
    creations.push_back({path, made.st_mode & 07777});
  }
  return fd;
}

// Where large-file names are asked for, the C library's open64 is the same call.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

namespace zek::shell {
namespace {

using zek::testing::ScopedEnv;
using zek::testing::ScratchFolder;

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

std::string mode_of(const std::filesystem::path& path) {
  struct stat seen {};
  return ::stat(path.c_str(), &seen) == 0 ? octal(seen.st_mode & 07777) : "none";
}

struct ModeCase {
  const char* name;
  std::optional<mode_t> old_mode;  // nothing: no file yet
  mode_t umask;
  mode_t created;  // the temporary file's mode when it is created
  mode_t stored;   // the stored file's mode
};

const ModeCase kModeCases[] = {
    {"kept_private", 0600, 022, 0600, 0600},
    {"private_under_a_wide_umask", 0600, 0, 0600, 0600},
    {"narrowed_by_the_umask_then_restored", 0640, 077, 0600, 0640},
    {"read_only", 0400, 022, 0400, 0400},
    {"a_new_file_as_any_new_file", std::nullopt, 022, 0644, 0644},
    {"a_new_file_under_a_narrow_umask", std::nullopt, 077, 0600, 0600},
};

class TemporaryFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TemporaryFileMode, IsNeverMoreOpenThanTheReplacedFile) {
  const ModeCase& row = GetParam();
  ScratchFolder scratch;
  // The file is reached through a link: the mode that counts is that of the file it names.
  const auto target = scratch.path() / "dotfiles" / "zek.json";
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::create_directories(scratch.path() / "home");
  std::filesystem::create_symlink(target, scratch.path() / "home" / "desktop-mode.json");
  ScopedEnv home("ZEK_HOME", (scratch.path() / "home").string());
  if (row.old_mode) {
    ASSERT_TRUE(store_mode_config({"server", "old"}));
    ASSERT_EQ(::chmod(target.c_str(), *row.old_mode), 0);
  }

  {
    std::lock_guard guard(creations_lock);
    creations.clear();
  }
  mode_t old_umask = ::umask(row.umask);
  auto stored = store_mode_config({"local", "new"});
  ::umask(old_umask);
  ASSERT_TRUE(stored) << stored.error();

  std::lock_guard guard(creations_lock);
  ASSERT_EQ(creations.size(), 1u);
  EXPECT_EQ(creations[0].path.parent_path(), target.parent_path());
  EXPECT_TRUE(creations[0].path.filename().native().starts_with("zek.json.tmp-")) << creations[0].path;
  EXPECT_EQ(octal(creations[0].mode), octal(row.created));
  EXPECT_EQ(mode_of(target), octal(row.stored));
}

INSTANTIATE_TEST_SUITE_P(Modes, TemporaryFileMode, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zek::shell
