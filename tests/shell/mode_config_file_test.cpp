// The home folder rules, and desktop-mode.json as it is loaded and stored.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/os_error/os_error.hpp"
#include "src/config/identity.hpp"
#include "src/shell/files.hpp"
#include "src/shell/mode_config.hpp"
#include "tests/shell/scratch_folder.hpp"

namespace zek::shell {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// ---- home folder ----

struct HomeCase {
  const char* name;
  std::optional<std::string> zek_home;
  std::optional<std::string> home;
  std::string expected_home_dir;
  std::string expected_config_path;
};

const HomeCase kHomeCases[] = {
    {"as_set", "/srv/zek", "/home/u", "/srv/zek", "/srv/zek/desktop-mode.json"},
    {"trailing_separator", "/srv/zek/", "/home/u", "/srv/zek/", "/srv/zek/desktop-mode.json"},
    {"relative_unchanged", "cfg/./x", "/home/u", "cfg/./x", "cfg/./x/desktop-mode.json"},
    {"no_trimming_or_tilde", " ~/a ", "/home/u", " ~/a ", " ~/a /desktop-mode.json"},
    {"empty_is_working_directory", "", "/home/u", "", "desktop-mode.json"},
    {"non_ascii", "/srv/晴川", "/home/u", "/srv/晴川", "/srv/晴川/desktop-mode.json"},
    {"unset_gives_home_zek", std::nullopt, "/home/u", "/home/u/.zek", "/home/u/.zek/desktop-mode.json"},
    {"home_with_separator", std::nullopt, "/home/u/", "/home/u/.zek", "/home/u/.zek/desktop-mode.json"},
    {"not_utf8_gives_home_zek", "/srv/\xFF", "/home/u", "/home/u/.zek", "/home/u/.zek/desktop-mode.json"},
    {"surrogate_bytes_are_not_utf8", "/srv/\xED\xA0\x80", "/home/u", "/home/u/.zek", "/home/u/.zek/desktop-mode.json"},
    {"not_utf8_home_kept_as_is", std::nullopt, "/home/\xFF", "/home/\xFF/.zek", "/home/\xFF/.zek/desktop-mode.json"},
};

class HomeFolder : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeFolder, FollowsZekHomeThenTheUsersHome) {
  const HomeCase& c = GetParam();
  ScopedEnv zek_home("ZEK_HOME", c.zek_home);
  ScopedEnv home("HOME", c.home);
  EXPECT_EQ(zek_home_dir().native(), c.expected_home_dir);
  EXPECT_EQ(mode_config_path().native(), c.expected_config_path);
}

INSTANTIATE_TEST_SUITE_P(Environment, HomeFolder, ::testing::ValuesIn(kHomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeFolderFallback, WithoutHomeUsesThePasswordDatabase) {
  ScopedEnv zek_home("ZEK_HOME", std::nullopt);
  std::string expected = std::string(getpwuid(getuid())->pw_dir) + "/.zek";
  {
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(zek_home_dir().native(), expected);
  }
  ScopedEnv home("HOME", "");
  EXPECT_EQ(zek_home_dir().native(), expected);
}

TEST(HomeFolderFallback, WithoutAnyHomeFolderUsesDotZekInTheWorkingDirectory) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
  // A child takes a user id that the password database does not know.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    unsetenv("ZEK_HOME");
    unsetenv("HOME");
    if (setuid(54321) != 0) _exit(2);
    std::string result = zek_home_dir().native();
    (void)!write(pipe_fds[1], result.data(), result.size());
    _exit(getpwuid(54321) ? 3 : 0);
  }
  close(pipe_fds[1]);
  std::string result;
  char buffer[256];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(result, "./.zek");
}

// ---- loading ----

class ModeConfigFile : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  std::filesystem::path home = scratch.path() / "home";
  ScopedEnv zek_home{"ZEK_HOME", home.string()};
  std::filesystem::path file = home / "desktop-mode.json";
};

TEST_F(ModeConfigFile, LoadGivesTheDefaultWhenTheFileIsMissingUnreadableOrDamaged) {
  const ModeConfig fallback{"server", std::string(config::DEFAULT_SERVER_URL)};
  EXPECT_EQ(default_mode_config(), fallback);
  EXPECT_EQ(load_mode_config(), fallback);  // no folder, no file

  std::filesystem::create_directories(file);  // a folder where the file should be
  EXPECT_EQ(load_mode_config(), fallback);
  std::filesystem::remove(file);

  write_text(file, R"({"mode":"local","serverUrl":)");
  EXPECT_EQ(load_mode_config(), fallback);
  EXPECT_EQ(read_text(file), R"({"mode":"local","serverUrl":)") << "a damaged file is left alone";

  write_text(file, R"(["local","http://127.0.0.9:5230"])");
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "http://127.0.0.9:5230"}));
}

TEST_F(ModeConfigFile, LoadReadsLargeFilesWhole) {
  std::string padding(1 << 20, ' ');
  std::filesystem::create_directories(home);
  write_text(file, R"({"big":")" + std::string(300000, 'a') + R"(","mode":"local",)" + padding +
                       R"("serverUrl":"x"})");
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "x"}));
}

// ---- storing ----

TEST_F(ModeConfigFile, StoresThePrettyFormByteForByte) {
  ASSERT_TRUE(store_mode_config({"local", ""}));
  const std::string stored = read_text(file);
  EXPECT_EQ(stored, "{\n  \"mode\": \"local\",\n  \"serverUrl\": \"\"\n}");
  EXPECT_EQ(stored.size(), 40u);
  EXPECT_EQ(mode_config_value({"local", ""}).dump(), R"({"mode":"local","serverUrl":""})");
  EXPECT_EQ(mode_config_value({"local", ""}).dump().size(), 31u);
}

struct EscapeCase {
  const char* name;
  std::string server_url;
  std::string written;  // the JSON string in both forms
};

const EscapeCase kEscapeCases[] = {
    {"quote_backslash_tab", "a\"b\\c\td", R"("a\"b\\c\td")"},
    {"named_controls", "\b\f\n\r", R"("\b\f\n\r")"},
    {"other_controls", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
    {"delete_unescaped", "\x7f", "\"\x7f\""},
    {"slash_and_non_ascii_unescaped", "http://晴川.example/路径?q=é", "\"http://晴川.example/路径?q=é\""},
    {"line_separator_unescaped", "\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
};

class StoredStrings : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(StoredStrings, AreEscapedByTheSameRulesInBothForms) {
  ScratchFolder scratch;
  ScopedEnv zek_home("ZEK_HOME", scratch.path().string());
  const ModeConfig config{"server", GetParam().server_url};
  ASSERT_TRUE(store_mode_config(config));
  EXPECT_EQ(read_text(scratch.path() / "desktop-mode.json"),
            "{\n  \"mode\": \"server\",\n  \"serverUrl\": " + GetParam().written + "\n}");
  EXPECT_EQ(mode_config_value(config).dump(), R"({"mode":"server","serverUrl":)" + GetParam().written + "}");
  EXPECT_EQ(load_mode_config(), config) << "what is stored reads back the same";
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredStrings, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModeConfigFile, StoringCreatesTheHomeFolderWithItsParents) {
  ScopedEnv deep("ZEK_HOME", (scratch.path() / "a" / "b" / "c").string());
  ASSERT_TRUE(store_mode_config({"local", "x"}));
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "x"}));
  EXPECT_EQ(names_in(scratch.path() / "a" / "b" / "c"), std::vector<std::string>{"desktop-mode.json"});
}

TEST_F(ModeConfigFile, StoringReplacesTheFileAndKeepsItsPermissions) {
  ASSERT_TRUE(store_mode_config({"local", "a much longer address than the next one"}));
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(store_mode_config({"server", "b"}));
  EXPECT_EQ(read_text(file), "{\n  \"mode\": \"server\",\n  \"serverUrl\": \"b\"\n}");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(names_in(home), std::vector<std::string>{"desktop-mode.json"}) << "no temporary file is left";
}

TEST_F(ModeConfigFile, StoringThroughASymbolicLinkReplacesTheFileItPointsTo) {
  const auto kept = scratch.path() / "dotfiles" / "zek.json";
  std::filesystem::create_directories(kept.parent_path());
  write_text(kept, "{}");
  std::filesystem::create_directories(home);
  std::filesystem::create_symlink("../dotfiles/zek.json", file);
  ASSERT_TRUE(store_mode_config({"local", "x"}));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(read_text(kept), "{\n  \"mode\": \"local\",\n  \"serverUrl\": \"x\"\n}");
  EXPECT_EQ(names_in(kept.parent_path()), std::vector<std::string>{"zek.json"});
}

TEST_F(ModeConfigFile, StoringWithAnEmptyHomeWritesIntoTheWorkingDirectory) {
  ScopedEnv empty("ZEK_HOME", "");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  auto stored = store_mode_config({"local", ""});
  auto names = names_in(scratch.path());
  std::filesystem::current_path(previous);
  ASSERT_TRUE(stored);
  EXPECT_EQ(names, std::vector<std::string>{"desktop-mode.json"});
}

TEST_F(ModeConfigFile, AFileWhereTheHomeFolderShouldBeFailsTheFolderStep) {
  write_text(home, "not a folder");
  auto stored = store_mode_config({"local", ""});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), os_error::text(EEXIST));
  EXPECT_EQ(stored.error(), "File exists (os error 17)");

  ScopedEnv below("ZEK_HOME", (home / "sub").string());
  stored = store_mode_config({"local", ""});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Not a directory (os error 20)");
  EXPECT_EQ(read_text(home), "not a folder");
}

TEST_F(ModeConfigFile, AFolderWhereTheFileShouldBeFailsTheFileStepAndLeavesNothing) {
  std::filesystem::create_directories(file);
  auto stored = store_mode_config({"local", ""});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), os_error::text(EISDIR));
  EXPECT_EQ(names_in(home), std::vector<std::string>{"desktop-mode.json"});
}

// A write that fails halfway (here: the file size limit) must keep the old configuration whole,
// where truncating and writing in place would leave a broken file behind.
TEST_F(ModeConfigFile, AWriteThatFailsHalfwayLeavesTheOldFile) {
  ASSERT_TRUE(store_mode_config({"local", "http://127.0.0.1:5230"}));
  const std::string before = read_text(file);

  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto stored = store_mode_config({"server", std::string(500, 'x')});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), os_error::text(EFBIG));
  EXPECT_EQ(read_text(file), before);
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "http://127.0.0.1:5230"}));
  EXPECT_EQ(names_in(home), std::vector<std::string>{"desktop-mode.json"});
}

TEST(OsErrorText, IsTheSystemMessageAndTheCode) {
  EXPECT_EQ(os_error::text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error::text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace zek::shell
