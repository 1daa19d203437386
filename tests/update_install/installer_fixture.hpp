#pragma once
// What the installation tests share: keys made once per test program, packages in unnamed
// files, an installer that records how it was started, and the folders that installations leave.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/update_component/package_file.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace zek::testing {

// The release key and another one, made by minisign on first use (a failure fails the test that
// asked), with the folder that signed files go to.
struct TestKeys {
  ScratchFolder folder;
  SigningKey release = make_signing_key(folder.path(), "release");
  SigningKey other = make_signing_key(folder.path(), "other");
};
const TestKeys& test_keys();

// A "#!" installer that writes its path and arguments, one a line, to the record file, and before
// that what it inherited to the record's path + ".inherited" (each whole, by renaming).
std::string recording_installer(const std::filesystem::path& record);
// The lines of the record once an installer (of a process that may have ended) has written it;
// nothing after 30 seconds.
std::optional<std::vector<std::string>> wait_for_record(const std::filesystem::path& record);

// The bytes in an unnamed file in the folder, as a download leaves a package.
update_component::PackageFile package_file(std::string_view bytes, const std::filesystem::path& folder);

// What the recording installer inherited: its open descriptors (without the one its shell reads
// the script from), in increasing order, and its ignored and blocked signals as /proc shows them.
struct Inherited {
  std::vector<int> descriptors;
  std::string ignored_signals;
  std::string blocked_signals;
};
// Read once the record is there.
Inherited read_inherited(const std::filesystem::path& record);

// The folders named like an installation's ("-updater-" in the name) in the parent.
std::vector<std::filesystem::path> update_folders(const std::filesystem::path& parent);
// Checks an installation's folder of release 0.3.0: its name and mode 0700.
void expect_update_folder(const std::filesystem::path& folder);

}  // namespace zek::testing
