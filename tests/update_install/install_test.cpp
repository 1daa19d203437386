// Installing a package: whole installations that end the process (the probe program) or fail
// and go on, and one at a time handing over.
#include "platform/update_component/install.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/process.hpp"
#include "tests/update_install/installer_fixture.hpp"
#include "tests/update_install/minisign_fixture.hpp"
#include "tests/update_install/zip_fixture.hpp"

namespace zek::update_component {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zek::testing::ScopedEnv;
using zek::testing::ScratchFolder;
using Strings = std::vector<std::string>;
using testing::make_zip;
using testing::recording_installer;

// The probe program's path, given by the build as ZEK_INSTALL_PROBE; run_probe passes it as
// argv[0].
const std::string kProbe = ZEK_INSTALL_PROBE;

class Install : public ::testing::Test {
 protected:
  // The package is the bytes in an unnamed file in the scratch parent, the arguments hold a blank,
  // an empty one and a flag, and the clean-up only counts its calls in cleanups_.
  InstallRequest request(std::string_view package) {
    return InstallRequest{
        .product_name = "Marlowbay 晴川",
        .version = "0.3.0",
        .package = testing::package_file(package, parent_.path()),
        .program_arguments = {"a b", "", "--flag=x"},
        .cleanup_before_exit = [this] { ++cleanups_; },
        .parent_folder = parent_.path(),
    };
  }

  // Runs an installation that fails and gives its text.
  std::string failure_of(InstallRequest made) {
    // Shared, so the callback keeps the promise alive even after a 30-second timeout below has
    // returned while the installation may still answer later.
    auto text = std::make_shared<std::promise<std::string>>();
    install_package(std::move(made), [text](std::string reason) { text->set_value(std::move(reason)); });
    auto answer = text->get_future();
    // A timeout becomes a text that no expectation matches, so the test fails instead of hanging.
    if (answer.wait_for(30s) != std::future_status::ready) return "the installation neither failed nor ended";
    return answer.get();
  }

  // Installs the package in the probe program, with the arguments as the program's own.
  testing::Finished run_probe(std::string_view package, const Strings& arguments,
                              const testing::ChildProcess::EnvChanges& env = {}) {
    // A named copy for the probe, which itself puts the bytes into an unnamed file in the same
    // parent.
    const auto file = parent_.path() / "package";
    testing::write_file(file, package);
    Strings argv = {kProbe, file.string(), parent_.path().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The child gets at most 60 seconds, and the environment changes apply only to it.
    return testing::run(argv, env, 60s);
  }

  std::vector<fs::path> update_folders() const { return testing::update_folders(parent_.path()); }

  ScratchFolder parent_;
  int cleanups_ = 0;
};

TEST_F(Install, AnInstallerFromABarePackageGetsTheParametersAndTheProgramsArgumentsAndTheProcessEnds) {
  const auto record = parent_.path() / "started-with";
  auto done = run_probe(recording_installer(record), {"a b", "", "--flag=x"});
  ASSERT_FALSE(done.timed_out);
  EXPECT_EQ(done.status.code, 0) << done.err;
  // Standard error holds only the clean-up line, so the clean-up ran once and no failure was
  // written before the probe ended with 0.
  EXPECT_EQ(done.err, "clean-up before exit\n");
  const auto started_with = testing::wait_for_record(record);
  ASSERT_TRUE(started_with);

  const auto folders = update_folders();
  ASSERT_EQ(folders.size(), 1u);
  testing::expect_update_folder(folders[0]);
  const auto installer = folders[0] / "Marlowbay 晴川-0.3.0-installer.exe";
  // An executable installer gets its own path first, then /P /UPDATE /R /ARGS and the program's
  // arguments unquoted, one each, the empty one included.
  EXPECT_EQ(*started_with, (Strings{installer.string(), "/P", "/UPDATE", "/R", "/ARGS", "a b", "", "--flag=x"}));
  EXPECT_TRUE(fs::exists(installer));  // the installer's files stay
}

TEST_F(Install, AWindowsInstallerPackageIsHandedToMsiexecFromPath) {
  const auto bin = parent_.path() / "bin";
  fs::create_directory(bin);
  const auto record = parent_.path() / "started-with";
  // PATH holds only bin and SYSTEMROOT is unset, so the only msiexec.exe to be found is the
  // recording one in bin.
  testing::write_file(bin / "msiexec.exe", recording_installer(record));
  fs::permissions(bin / "msiexec.exe", fs::perms::owner_all);
  auto done = run_probe("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package", {"a b", "", "--flag=x"},
                        {{"PATH", bin.string()}, {"SYSTEMROOT", std::nullopt}});
  ASSERT_FALSE(done.timed_out);
  EXPECT_EQ(done.status.code, 0) << done.err;
  const auto started_with = testing::wait_for_record(record);
  ASSERT_TRUE(started_with);
  const auto& arguments = *started_with;
  ASSERT_EQ(arguments.size(), 7u);
  EXPECT_EQ(arguments[0], (bin / "msiexec.exe").string());
  EXPECT_EQ(arguments[1], "/i");
  // The package is saved under the product-version name with .msi, and that path is what msiexec
  // gets after /i.
  EXPECT_TRUE(arguments[2].ends_with("/Marlowbay 晴川-0.3.0-installer.msi")) << arguments[2];
  EXPECT_EQ(testing::read_file(arguments[2]), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package");
  // The launch arguments sit in one pair of outer quotes: "a b" becomes ""a b"", the empty one
  // becomes """" and --flag=x stays bare.
  EXPECT_EQ(Strings(arguments.begin() + 3, arguments.end()),
            (Strings{"/passive", "/promptrestart", "AUTOLAUNCHAPP=True", R"(LAUNCHAPPARGS="""a b"" """" --flag=x")"}));
}

TEST_F(Install, AnInstallerThatCannotStartGivesTheSystemTextAndIsRemovedAfterTheCleanUp) {
  // The system cannot run these bytes, so starting fails with its text after the clean-up, and the
  // saved installer is removed, leaving the folder empty.
  EXPECT_EQ(failure_of(request("MZ\x90\x00 a Windows program")), "Exec format error (os error 8)");
  EXPECT_EQ(cleanups_, 1);
  auto folders = update_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(fs::is_empty(folders[0]));

  // A ZIP package's installer is not removed.
  EXPECT_EQ(failure_of(request(make_zip({{"setup.exe", "MZ"}, {"data.bin", "data"}}))),
            "Exec format error (os error 8)");
  // The ZIP's two extracted files stay; its folder is the one with 2 entries counted below.
  EXPECT_EQ(cleanups_, 2);

  // A Windows Installer package without msiexec.exe anywhere.
  ScopedEnv path("PATH", "/nonexistent");
  ScopedEnv systemroot("SYSTEMROOT", std::nullopt);
  EXPECT_EQ(failure_of(request("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")), "No such file or directory (os error 2)");
  EXPECT_EQ(cleanups_, 3);

  std::vector<std::size_t> entries;
  for (const auto& folder : update_folders())
    entries.push_back(
        static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())));
  // Three folders, two of them empty; sorting makes the check independent of the order in which
  // the folders are listed.
  std::ranges::sort(entries);
  EXPECT_EQ(entries, (std::vector<std::size_t>{0, 0, 2}));
}

TEST_F(Install, FailuresBeforeTheCleanUpWriteNothingOrLeaveTheExtractedFiles) {
  EXPECT_EQ(failure_of(request("a signed text file\n")), "invalid updater binary format");
  // A package of no known kind fails before any folder is made.
  EXPECT_TRUE(fs::is_empty(parent_.path()));

  auto missing_parent = request("#!/bin/sh\n");
  missing_parent.parent_folder = parent_.path() / "missing";
  // A parent that does not exist fails while the update folder is made.
  EXPECT_EQ(failure_of(std::move(missing_parent)), "No such file or directory (os error 2)");

  // A setup.exe that is only inside bin/ is not taken as the installer, yet the extracted files
  // stay behind.
  EXPECT_EQ(failure_of(request(make_zip({{"bin/", ""}, {"bin/setup.exe", "MZ"}}))),
            "binary for the current target not found in the archive");
  // None of these three failures reached the clean-up.
  EXPECT_EQ(cleanups_, 0);
  const auto folders = update_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(testing::read_file(folders[0] / "bin/setup.exe"), "MZ");
}

TEST_F(Install, InstallationsThatOverlapHandOverOneAfterTheOther) {
  // Each fails to start its installer, so each lets the next one go on. Between its clean-up and
  // its answer an installation holds the turn: the events must alternate. The clean-up lingers so
  // that installations running side by side would overlap.
  std::mutex events_lock;
  std::vector<std::string> events;
  auto note = [&](const char* event) {
    std::lock_guard lock(events_lock);
    events.emplace_back(event);
  };
  std::vector<std::shared_ptr<std::promise<std::string>>> texts;
  // All four are started before any answer is awaited, so they are waiting at the same time.
  for (int i = 0; i < 4; ++i) {
    auto text = std::make_shared<std::promise<std::string>>();
    texts.push_back(text);
    auto made = request("MZ");
    made.cleanup_before_exit = [&] {
      note("clean-up");
      // The pause gives a second installation running at the same time a chance to note its
      // clean-up before the first notes its failure.
      std::this_thread::sleep_for(50ms);
    };
    install_package(std::move(made), [text, &note](std::string reason) {
      note("failed");
      text->set_value(std::move(reason));
    });
  }
  for (auto& text : texts) {
    auto answer = text->get_future();
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(answer.get(), "Exec format error (os error 8)");
  }
  // Each installation made its own update folder.
  EXPECT_EQ(update_folders().size(), 4u);
  std::lock_guard lock(events_lock);
  EXPECT_EQ(events, (Strings{"clean-up", "failed", "clean-up", "failed", "clean-up", "failed", "clean-up", "failed"}));
}

}  // namespace
}  // namespace zek::update_component
