/*
 * Helpers for the installation tests: keys made once per process, packages written to unnamed
 * files, a shell installer that records how it was started, and readers and checks for what
 * installations leave in a parent folder. recording_installer's script writes each of its two
 * files under a ".part" name and then renames it, so readers only ever see a whole file. Its
 * .inherited file is moved into place before the record, so read_inherited is meant to follow a
 * successful wait_for_record.
 */
#include "tests/update_install/installer_fixture.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>

#include "platform/os_error/os_error.hpp"
#include "platform/update_component/unnamed_file.hpp"
#include "tests/support/files.hpp"
#include "tests/support/poll_until.hpp"

namespace zek::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Function-local static: the keys are made on the first call and shared by every later test in the
// process.
const TestKeys& test_keys() {
  static const TestKeys made;
  return made;
}

// Every failure throws, so a test that asks for a package stops with the system's text instead of
// going on with a short or missing file.
update_component::PackageFile package_file(std::string_view bytes, const fs::path& folder) {
  auto file = update_component::create_unnamed_file(folder);
  if (!file) throw std::runtime_error("no unnamed file in " + folder.string() + ": " + os_error::text(file.error()));
  if (auto written = posix::write_all(file->get(), std::as_bytes(std::span(bytes))); !written)
    throw std::runtime_error("cannot write a package: " + written.error());
  return {std::move(*file), bytes.size()};
}

std::string recording_installer(const fs::path& record) {
  // Both paths are put in single quotes for the shell, so blanks and non-ASCII names in the
  // scratch path stay one word.
  const std::string part = "'" + record.string() + ".part'";
  const std::string inherited = "'" + record.string() + ".inherited'";
  // The shell lists its descriptors itself, before anything is redirected: the listing's own
  // descriptor is closed again when the entries are looked at (-e fails), and -ef finds the one
  // it reads the script from.
  return "#!/bin/sh\n"
         "fds=\n"
         "for fd in /proc/$$/fd/*; do\n"
         "  [ -e \"$fd\" ] || continue\n"
         "  [ \"$fd\" -ef \"$0\" ] && continue\n"
         "  fds=\"$fds ${fd##*/}\"\n"
         "done\n"
         "{\n"
         "  echo \"fds$fds\"\n"
         "  while read -r key value; do\n"
         "    case \"$key\" in SigIgn:|SigBlk:) echo \"$key $value\";; esac\n"
         "  done < /proc/$$/status\n"
         "} > " + part + " && /bin/mv " + part + " " + inherited + " &&\n"
         "printf '%s\\n' \"$0\" \"$@\" > " + part + " && /bin/mv " + part + " '" + record.string() + "'\n";
}

std::optional<std::vector<std::string>> wait_for_record(const fs::path& record) {
  // Polls for up to 30 seconds, because the installer may still be running after the process that
  // started it has ended.
  if (!poll_until([&] { return fs::exists(record); }, 30s)) return std::nullopt;
  return whole_lines(read_file(record));
}

Inherited read_inherited(const fs::path& record) {
  Inherited inherited;
  for (const auto& line : whole_lines(read_file(record.string() + ".inherited"))) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    // The first word of each line is its key: the fds line holds numbers read until the stream
    // fails, and each signal mask is kept as the one word /proc prints after its key.
    if (key == "fds")
      for (int fd = 0; words >> fd;) inherited.descriptors.push_back(fd);
    else if (key == "SigIgn:")
      words >> inherited.ignored_signals;
    else if (key == "SigBlk:")
      words >> inherited.blocked_signals;
  }
  // Sorted, so that tests can compare descriptors without depending on the order in which the
  // shell's glob listed them.
  std::ranges::sort(inherited.descriptors);
  return inherited;
}

std::vector<fs::path> update_folders(const fs::path& parent) {
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(parent))
    if (entry.is_directory() && entry.path().filename().string().find("-updater-") != std::string::npos)
      made.push_back(entry.path());
  return made;
}

void expect_update_folder(const fs::path& folder) {
  EXPECT_TRUE(
      std::regex_match(folder.filename().string(), std::regex("Marlowbay 晴川-0\\.3\\.0-updater-[A-Za-z0-9]{6}")))
      << folder;
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0) << folder;
  // Only the permission bits are compared, so the folder must be exactly owner read, write and
  // search, with no set-id or sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
}

}  // namespace zek::testing
