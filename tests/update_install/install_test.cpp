// Installing a package: the turn that lets one installation at a time hand over, and whole
// installations that end the process (in a forked child) or fail and go on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <optional>
#include <regex>
#include <thread>

#include "platform/runtime/runtime.hpp"
#include "platform/update_component/install.hpp"
#include "platform/update_component/install_turn.hpp"
#include "tests/shell/scratch_folder.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace zek::update_component {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell::testing::ScopedEnv;
using shell::testing::ScratchFolder;
using Strings = std::vector<std::string>;

TEST(InstallTurn, ASecondInstallationWaitsWithoutAThreadAndGoesOnWhenTheFirstGivesUp) {
  std::optional<InstallTurn> first;
  when_install_turn([&](InstallTurn turn) { first.emplace(std::move(turn)); });
  ASSERT_TRUE(first);

  std::promise<bool> second_ran;
  std::optional<InstallTurn> second;
  when_install_turn([&](InstallTurn turn) {
    second.emplace(std::move(turn));
    second_ran.set_value(runtime::on_worker_thread());
  });
  std::promise<void> third_ran;
  std::optional<InstallTurn> third;
  when_install_turn([&](InstallTurn turn) {
    third.emplace(std::move(turn));
    third_ran.set_value();
  });

  auto second_future = second_ran.get_future();
  EXPECT_EQ(second_future.wait_for(0s), std::future_status::timeout);
  first.reset();
  ASSERT_EQ(second_future.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(second_future.get());  // a task on the run time
  auto third_future = third_ran.get_future();
  EXPECT_EQ(third_future.wait_for(0s), std::future_status::timeout);
  second.reset();
  ASSERT_EQ(third_future.wait_for(30s), std::future_status::ready);
  third.reset();

  // Free again: the next one runs at once, on the calling thread.
  bool ran_here = false;
  when_install_turn([&](InstallTurn) { ran_here = true; });
  EXPECT_TRUE(ran_here);
}

// A "#!" installer that writes the arguments it was started with, one a line, to the file.
std::string recording_installer(const fs::path& record) {
  return "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + ".part' && /bin/mv '" + record.string() +
         ".part' '" + record.string() + "'\n";
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

Strings lines_of(const std::string& text) {
  Strings out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

// Waits for the file that an installer started by a child process writes.
std::optional<std::string> wait_for_file(const fs::path& path) {
  for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
    if (fs::exists(path)) return testing::read_file(path);
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

class Install : public ::testing::Test {
 protected:
  InstallRequest request(std::string_view package) {
    InstallRequest made;
    made.product_name = "Marlowbay 晴川";
    made.version = "0.3.0";
    made.package = bytes(package);
    made.program_arguments = {"a b", "", "--flag=x"};
    made.cleanup_before_exit = [this] {
      ++cleanups_;
      std::fputs("clean-up before exit\n", stderr);
    };
    made.parent_folder = parent_.path();
    return made;
  }

  // Runs an installation that fails and gives its text.
  std::string failure_of(InstallRequest made) {
    std::optional<std::string> text;
    install_package(std::move(made), [&](std::string reason) { text = std::move(reason); });
    EXPECT_TRUE(text) << "the installation neither failed nor ended the process";
    return text.value_or("");
  }

  // The one folder that the installation made.
  fs::path update_folder() {
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(parent_.path())) made.push_back(entry.path());
    EXPECT_EQ(made.size(), 1u);
    return made.empty() ? fs::path() : made.front();
  }

  ScratchFolder parent_;
  int cleanups_ = 0;
};

TEST_F(Install, AnInstallerFromABarePackageGetsTheParametersAndTheProgramsArgumentsAndTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto record = parent_.path() / "started-with";
  EXPECT_EXIT(install_package(request(recording_installer(record)), [](std::string) { std::_Exit(3); }),
              ::testing::ExitedWithCode(0), "clean-up before exit");
  const auto started_with = wait_for_file(record);
  ASSERT_TRUE(started_with);
  fs::path folder;
  for (const auto& entry : fs::directory_iterator(parent_.path()))
    if (entry.is_directory()) folder = entry.path();
  EXPECT_TRUE(std::regex_match(folder.filename().string(), std::regex("Marlowbay 晴川-0\\.3\\.0-updater-[A-Za-z0-9]{6}")))
      << folder;
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  const auto installer = folder / "Marlowbay 晴川-0.3.0-installer";
  EXPECT_EQ(lines_of(*started_with), (Strings{installer.string(), "/P", "/UPDATE", "/R", "/ARGS", "a b", "", "--flag=x"}));
  EXPECT_TRUE(fs::exists(installer));  // the installer's files stay
}

TEST_F(Install, AWindowsInstallerPackageIsHandedToMsiexecFromPath) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto bin = parent_.path() / "bin";
  fs::create_directory(bin);
  const auto record = parent_.path() / "started-with";
  testing::write_file(bin / "msiexec.exe", recording_installer(record));
  fs::permissions(bin / "msiexec.exe", fs::perms::owner_all);
  ScopedEnv path("PATH", bin.string());
  ScopedEnv systemroot("SYSTEMROOT", std::nullopt);
  EXPECT_EXIT(install_package(request("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package"), [](std::string) { std::_Exit(3); }),
              ::testing::ExitedWithCode(0), "clean-up before exit");
  const auto started_with = wait_for_file(record);
  ASSERT_TRUE(started_with);
  const auto arguments = lines_of(*started_with);
  ASSERT_EQ(arguments.size(), 7u) << *started_with;
  EXPECT_EQ(arguments[0], (bin / "msiexec.exe").string());
  EXPECT_EQ(arguments[1], "/i");
  EXPECT_TRUE(arguments[2].ends_with("/Marlowbay 晴川-0.3.0-installer.msi")) << arguments[2];
  EXPECT_EQ(testing::read_file(arguments[2]), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 package");
  EXPECT_EQ(Strings(arguments.begin() + 3, arguments.end()),
            (Strings{"/passive", "/promptrestart", "AUTOLAUNCHAPP=True", R"(LAUNCHAPPARGS="""a b"" """" --flag=x")"}));
}

TEST_F(Install, AnInstallerThatCannotStartGivesTheSystemTextAndIsRemovedAfterTheCleanUp) {
  EXPECT_EQ(failure_of(request("MZ\x90\x00 a Windows program")), "Exec format error (os error 8)");
  EXPECT_EQ(cleanups_, 1);
  const auto folder = update_folder();
  EXPECT_TRUE(fs::is_empty(folder));

  // A Windows Installer package without msiexec.exe anywhere.
  ScopedEnv path("PATH", "/nonexistent");
  ScopedEnv systemroot("SYSTEMROOT", std::nullopt);
  fs::remove(folder);
  EXPECT_EQ(failure_of(request("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")), "No such file or directory (os error 2)");
  EXPECT_EQ(cleanups_, 2);
  EXPECT_TRUE(fs::is_empty(update_folder()));
}

TEST_F(Install, FailuresBeforeTheCleanUpWriteNothingOrLeaveTheExtractedFiles) {
  EXPECT_EQ(failure_of(request("a signed text file\n")), "invalid updater binary format");
  EXPECT_TRUE(fs::is_empty(parent_.path()));

  auto missing_parent = request("#!/bin/sh\n");
  missing_parent.parent_folder = parent_.path() / "missing";
  EXPECT_EQ(failure_of(std::move(missing_parent)), "No such file or directory (os error 2)");

  // An empty archive's end record: a ZIP package with nothing to start.
  EXPECT_EQ(failure_of(request(std::string("PK\x05\x06", 4) + std::string(18, '\0'))),
            "binary for the current target not found in the archive");
  EXPECT_EQ(cleanups_, 0);
  EXPECT_TRUE(fs::is_empty(update_folder()));
}

}  // namespace
}  // namespace zek::update_component
