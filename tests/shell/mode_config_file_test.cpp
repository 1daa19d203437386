// The home folder rules, and desktop-mode.json as it is loaded and stored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <system_error>

#include "platform/os_error/os_error.hpp"
#include "src/config/identity.hpp"
#include "src/shell/files.hpp"
#include "src/shell/mode_config.hpp"
#include "tests/support/address_space.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch_folder.hpp"

namespace zek::shell {
namespace {

using zek::testing::ScopedEnv;
using zek::testing::ScratchFolder;
using zek::testing::file_text;
using zek::testing::write_file_text;

// The folder's direct entries by file name, sorted so that tests can compare listings with
// EXPECT_EQ whatever order the directory returns.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

struct ChildOutcome {
  std::string output;  // what the body gave
  int status = 0;      // as waitpid() reports it
};

// Runs the body in a forked child. Nothing it throws escapes into the child's copy of the test
// runner: the child then ends with code 1.
ChildOutcome run_in_child(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  const pid_t child = fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    close(pipe_fds[0]);
    int code = 0;
    try {
      // The output is written only after the body returns. A body that throws writes nothing, and
      // the parent sees empty output with exit code 1.
      const std::string output = body();
      (void)!write(pipe_fds[1], output.data(), output.size());
    } catch (...) {
      code = 1;
    }
    // _exit skips atexit handlers and static destructors, so the gtest state copied by fork does
    // not run its exit path a second time.
    _exit(code);
  }
  // The parent must close its write end, or read would never see end of file and the loop below
  // would wait forever.
  close(pipe_fds[1]);
  ChildOutcome outcome;
  char buffer[4096];
  // Reads until end of file, when the child exits and its write end closes. A read error (-1) also
  // ends the loop.
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, got);
  close(pipe_fds[0]);
  // Waiting only after the pipe is drained keeps a child that fills the pipe buffer from blocking
  // before it can exit.
  waitpid(child, &outcome.status, 0);
  return outcome;
}

// ---- home folder ----

struct HomeCase {
  const char* name;
  // nullopt unsets the variable. An empty string sets it to empty, which the cases treat
  // differently.
  std::optional<std::string> zek_home;
  std::optional<std::string> home;
  std::string expected_home_dir;
  std::string expected_config_path;
};

// A ZEK_HOME that is valid UTF-8 is used byte for byte, even when relative, padded or empty. When
// it is unset or not UTF-8, the folder is HOME/.zek, with a trailing separator on HOME dropped and
// HOME's own bytes kept even when they are not UTF-8.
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
  // native() compares the exact path text, so a separator added or dropped, or a normalised "./",
  // fails the case.
  EXPECT_EQ(zek_home_dir().native(), c.expected_home_dir);
  EXPECT_EQ(mode_config_path().native(), c.expected_config_path);
}

INSTANTIATE_TEST_SUITE_P(Environment, HomeFolder, ::testing::ValuesIn(kHomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeFolderFallback, WithoutHomeUsesThePasswordDatabase) {
  ScopedEnv zek_home("ZEK_HOME", std::nullopt);
  // The expected folder comes from the password entry for the current user id, the same source the
  // fallback uses when HOME is unset or empty.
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
  const ChildOutcome outcome = run_in_child([] {
    unsetenv("ZEK_HOME");
    unsetenv("HOME");
    // A process that has left root cannot take its old id back, which is why this runs in a forked
    // child and not in the test process.
    if (setuid(54321) != 0) throw std::system_error(errno, std::generic_category(), "setuid");
    // Returning another text instead of throwing turns an existing entry for this id into a
    // readable mismatch below.
    if (getpwuid(54321)) return std::string("user 54321 has a password entry");
    return zek_home_dir().native();
  });
  // A throw in the body, such as a failed setuid, shows here as exit code 1.
  ASSERT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
  // With no ZEK_HOME, no HOME and no password entry, the folder is .zek relative to the working
  // directory, written with a leading ./.
  EXPECT_EQ(outcome.output, "./.zek");
}

// ---- loading ----

class ModeConfigFile : public ::testing::Test {
 protected:
  // Members initialise in declaration order: scratch first, then home inside it, then ZEK_HOME
  // pointed at home, which does not exist yet, and file is where a store writes.
  ScratchFolder scratch;
  std::filesystem::path home = scratch.path() / "home";
  ScopedEnv zek_home{"ZEK_HOME", home.string()};
  std::filesystem::path file = home / "desktop-mode.json";
};

TEST_F(ModeConfigFile, LoadGivesTheDefaultWhenTheFileIsMissingOrDamaged) {
  // The default is server mode with the configured default server URL.
  const ModeConfig fallback{"server", std::string(config::DEFAULT_SERVER_URL)};
  EXPECT_EQ(default_mode_config(), fallback);
  EXPECT_EQ(load_mode_config(), fallback);  // no folder, no file

  std::filesystem::create_directories(home);
  write_file_text(file, R"({"mode":"local","serverUrl":)");
  EXPECT_EQ(load_mode_config(), fallback);
  EXPECT_EQ(file_text(file), R"({"mode":"local","serverUrl":)") << "a damaged file is left alone";

  // The array of two strings is the second accepted shape: mode, then server URL.
  write_file_text(file, R"(["local","http://127.0.0.9:5230"])");
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "http://127.0.0.9:5230"}));
}

// Loads in a child process with a bounded address space and time, so that a reader that blocks
// or reads without end fails its case instead of hanging the tests or exhausting the machine.
std::expected<ModeConfig, std::string> load_in_bounded_child() {
  const ChildOutcome outcome = run_in_child([] {
    // SIGALRM after 30 seconds ends a child that blocks, for example on a FIFO with no writer.
    alarm(30);
    // 256u << 20 is 256 MiB. Reading a 512 MiB sparse file or /dev/zero whole then fails inside
    // the child instead of using up the machine's memory.
    zek::testing::limit_address_space(256u << 20);
    const ModeConfig loaded = load_mode_config();
    // Mode and URL travel joined by one newline, and the parent splits them at the first newline.
    return loaded.mode + '\n' + loaded.server_url;
  });
  if (WIFSIGNALED(outcome.status))
    return std::unexpected("the load ended by signal " + std::to_string(WTERMSIG(outcome.status)));
  if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) return std::unexpected("the load failed");
  const auto line_end = outcome.output.find('\n');
  // With no newline, find gives npos, npos + 1 wraps to 0, and the URL becomes the whole output.
  return ModeConfig{outcome.output.substr(0, line_end), outcome.output.substr(line_end + 1)};
}

// The compact form of {local, x}, 32 bytes long. padded_config assumes the size it is asked for is
// at least this.
const std::string kLocalX = R"({"mode":"local","serverUrl":"x"})";

// A valid configuration padded with spaces to the given size.
std::string padded_config(std::size_t size) { return kLocalX + std::string(size - kLocalX.size(), ' '); }

// make builds something at the config path, using scratch for link targets.
struct StandingCase {
  const char* name;
  std::function<void(const std::filesystem::path& file, const std::filesystem::path& scratch)> make;
  bool read;  // false: the default configuration
};

// Only a regular file, or a link that resolves to one, no larger than kModeConfigMaxBytes is read.
// FIFOs, devices, folders, dangling links and larger files give the default.
const StandingCase kStandingCases[] = {
    {"regular_file", [](const auto& file, const auto&) { write_file_text(file, kLocalX); }, true},
    {"exactly_the_size_bound", [](const auto& file, const auto&) { write_file_text(file, padded_config(kModeConfigMaxBytes)); },
     true},
    {"one_byte_over_the_bound",
     [](const auto& file, const auto&) { write_file_text(file, padded_config(kModeConfigMaxBytes + 1)); }, false},
    {"sparse_file_of_512_mib",
     [](const auto& file, const auto&) {
       write_file_text(file, kLocalX);
       // resize_file extends the file with a hole, so its first bytes stay a valid configuration
       // and only its size makes the load refuse it.
       std::filesystem::resize_file(file, std::uintmax_t{512} << 20);
     },
     false},
    {"link_to_a_regular_file",
     [](const auto& file, const auto& scratch) {
       write_file_text(scratch / "kept.json", kLocalX);
       // The link target is absolute, so it resolves whatever the working directory is.
       std::filesystem::create_symlink(scratch / "kept.json", file);
     },
     true},
    {"fifo_without_a_writer", [](const auto& file, const auto&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false},
    {"link_to_dev_zero", [](const auto& file, const auto&) { std::filesystem::create_symlink("/dev/zero", file); },
     false},
    {"link_to_dev_null", [](const auto& file, const auto&) { std::filesystem::create_symlink("/dev/null", file); },
     false},
    {"folder", [](const auto& file, const auto&) { std::filesystem::create_directory(file); }, false},
    {"dangling_link", [](const auto& file, const auto& scratch) { std::filesystem::create_symlink(scratch / "gone", file); },
     false},
};

void PrintTo(const StandingCase& c, std::ostream* out) { *out << c.name; }

class WhatStandsAtThePath : public ::testing::TestWithParam<StandingCase> {};

TEST_P(WhatStandsAtThePath, IsReadOnlyWhenItIsARegularFileWithinTheSizeBound) {
  ScratchFolder scratch;
  ScopedEnv zek_home("ZEK_HOME", scratch.path().string());
  // make runs in the test process, and only the load runs in the bounded child.
  GetParam().make(scratch.path() / "desktop-mode.json", scratch.path());
  auto loaded = load_in_bounded_child();
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, GetParam().read ? (ModeConfig{"local", "x"}) : default_mode_config());
}

INSTANTIATE_TEST_SUITE_P(Files, WhatStandsAtThePath, ::testing::ValuesIn(kStandingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- storing ----

TEST_F(ModeConfigFile, StoresThePrettyFormByteForByte) {
  // The file holds the pretty form with a two-space indent and no final newline: 40 bytes for
  // {local, ""}, against 31 for the compact dump that mode_config_value gives.
  ASSERT_TRUE(store_mode_config({"local", ""}));
  const std::string stored = file_text(file);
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
  EXPECT_EQ(file_text(scratch.path() / "desktop-mode.json"),
            "{\n  \"mode\": \"server\",\n  \"serverUrl\": " + GetParam().written + "\n}");
  EXPECT_EQ(mode_config_value(config).dump(), R"({"mode":"server","serverUrl":)" + GetParam().written + "}");
  // Each escape decodes back to the original bytes, so a store followed by a load is lossless for
  // these texts.
  EXPECT_EQ(load_mode_config(), config) << "what is stored reads back the same";
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredStrings, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModeConfigFile, StoringCreatesTheHomeFolderWithItsParents) {
  ScopedEnv deep("ZEK_HOME", (scratch.path() / "a" / "b" / "c").string());
  ASSERT_TRUE(store_mode_config({"local", "x"}));
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "x"}));
  // The deepest folder, created along with its parents, holds only the config file, with no
  // temporary left beside it.
  EXPECT_EQ(names_in(scratch.path() / "a" / "b" / "c"), std::vector<std::string>{"desktop-mode.json"});
}

TEST_F(ModeConfigFile, StoringReplacesTheFileAndKeepsItsPermissions) {
  // The first URL is longer, so a store that overwrote in place without truncating would leave its
  // tail after the shorter second one.
  ASSERT_TRUE(store_mode_config({"local", "a much longer address than the next one"}));
  // The mode is narrowed to 0600 by hand after the first store, and the test expects the
  // replacement file to carry it over.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(store_mode_config({"server", "b"}));
  EXPECT_EQ(file_text(file), "{\n  \"mode\": \"server\",\n  \"serverUrl\": \"b\"\n}");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(names_in(home), std::vector<std::string>{"desktop-mode.json"}) << "no temporary file is left";
}

TEST_F(ModeConfigFile, StoringThroughASymbolicLinkReplacesTheFileItPointsTo) {
  const auto kept = scratch.path() / "dotfiles" / "zek.json";
  std::filesystem::create_directories(kept.parent_path());
  write_file_text(kept, "{}");
  std::filesystem::create_directories(home);
  // A relative target resolves from home, so ../dotfiles/zek.json is scratch/dotfiles/zek.json.
  std::filesystem::create_symlink("../dotfiles/zek.json", file);
  ASSERT_TRUE(store_mode_config({"local", "x"}));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(file_text(kept), "{\n  \"mode\": \"local\",\n  \"serverUrl\": \"x\"\n}");
  EXPECT_EQ(names_in(kept.parent_path()), std::vector<std::string>{"zek.json"});
}

TEST_F(ModeConfigFile, StoringThroughADanglingLinkCreatesTheFileItNames) {
  const std::string stored = "{\n  \"mode\": \"local\",\n  \"serverUrl\": \"x\"\n}";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(scratch.path() / "dotfiles");

  // A relative target counts from the link's folder; a chain of links is followed to its end.
  std::filesystem::create_symlink("../dotfiles/middle", file);
  // This link's relative target is read from dotfiles, so it names dotfiles/zek.json, which does
  // not exist yet and is created by the store.
  std::filesystem::create_symlink("zek.json", scratch.path() / "dotfiles" / "middle");
  ASSERT_TRUE(store_mode_config({"local", "x"}));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "dotfiles" / "middle"));
  EXPECT_EQ(file_text(scratch.path() / "dotfiles" / "zek.json"), stored);
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "x"}));
  EXPECT_EQ(names_in(home), std::vector<std::string>{"desktop-mode.json"});

  // A link into a folder that does not exist fails, and the link stays as it was.
  std::filesystem::remove(file);
  std::filesystem::create_symlink(scratch.path() / "missing" / "zek.json", file);
  auto into_nowhere = store_mode_config({"local", "x"});
  ASSERT_FALSE(into_nowhere);
  // The store fails with ENOENT and creates neither the missing folder nor a file in it.
  EXPECT_EQ(into_nowhere.error(), os_error::text(ENOENT));
  EXPECT_EQ(std::filesystem::read_symlink(file), scratch.path() / "missing" / "zek.json");
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "missing"));

  // A loop of links is an error, not a replaced link.
  std::filesystem::remove(file);
  // The link points at its own name, so resolving it never ends and the system reports ELOOP.
  std::filesystem::create_symlink("desktop-mode.json", file);
  auto looped = store_mode_config({"local", "x"});
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error(), os_error::text(ELOOP));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
}

// The pid of a process that has ended.
pid_t ended_process() {
  // The child exits at once and is reaped, so the returned pid names no running process at the
  // time of the test.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A writer of a temporary file in a process of its own, which holds the file's lock until the
// object goes, and then ends.
class LockingWriter {
 public:
  // The child creates the file exclusively and takes an exclusive flock, then reports y or n
  // through ready. It then blocks reading stop until the parent closes that end in the destructor.
  explicit LockingWriter(const std::filesystem::path& file) {
    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    child_ = fork();
    if (child_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (child_ == 0) {
      close(ready[0]);
      close(stop[1]);
      int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &locked, 1);
      char ignored;
      (void)!read(stop[0], &ignored, 1);  // until the parent closes its end
      // Exiting closes the child's descriptor and so releases the flock, but the file itself
      // stays.
      _exit(0);
    }
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    char locked = 'n';
    (void)!read(ready[0], &locked, 1);
    close(ready[0]);
    if (locked != 'y') throw std::runtime_error("the writer could not lock " + file.string());
  }
  LockingWriter(const LockingWriter&) = delete;
  LockingWriter& operator=(const LockingWriter&) = delete;
  ~LockingWriter() {
    // Closing the write end gives the child end of file, so it exits. waitpid then makes sure the
    // lock is gone before the test goes on.
    close(stop_);
    waitpid(child_, nullptr, 0);
  }

 private:
  pid_t child_ = -1;
  int stop_ = -1;
};

// Whether a writer still runs shows in the lock it holds on its file, not in the pid its file's
// name holds: the writer may run in another PID namespace or on another host of a network home.
TEST_F(ModeConfigFile, StoringRemovesTheTemporaryFilesOfEndedWritersOnly) {
  std::filesystem::create_directories(home);
  // Temporary names take the form desktop-mode.json.tmp-<pid>-<n>, and only names in exactly that
  // form are candidates for removal.
  const std::string temporary = "desktop-mode.json.tmp-";
  const std::string runs_nowhere_here = std::to_string(ended_process());
  const std::string runs_here = std::to_string(getpid());

  // Named with an ended pid but still locked by a live writer, so it has to survive the store.
  const std::string still_writing = temporary + runs_nowhere_here + "-0";
  LockingWriter writer(home / still_writing);
  // Named with this process's own pid, but its writer has ended and released the lock, so the
  // store removes it.
  const std::string locked_until_it_ended = temporary + runs_here + "-3";
  { LockingWriter ended(home / locked_until_it_ended); }
  // An older client's leftover, which no lock ever held.
  write_file_text(home / (temporary + runs_here + "-17"), "{");
  // Each of these differs from the store's naming and is kept, even though no lock is held on any
  // of them.
  const std::vector<std::string> not_leftovers = {
      temporary + runs_nowhere_here,  // not this store's naming
      temporary + runs_nowhere_here + "-0.bak",
      temporary + "-" + runs_nowhere_here + "-0",
      temporary + "0-0",
      "other.json.tmp-" + runs_nowhere_here + "-0",
  };
  for (const std::string& name : not_leftovers) write_file_text(home / name, "{");
  std::filesystem::create_directory(home / (temporary + runs_nowhere_here + "-1"));  // a folder of that name stays

  ASSERT_TRUE(store_mode_config({"local", "x"}));
  // The store is expected to remove only the -3 and -17 files: the first had its lock released,
  // the second never had one.
  std::vector<std::string> expected = not_leftovers;
  expected.push_back("desktop-mode.json");
  expected.push_back(still_writing);
  expected.push_back(temporary + runs_nowhere_here + "-1");
  std::ranges::sort(expected);
  EXPECT_EQ(names_in(home), expected);
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "x"}));
}

TEST_F(ModeConfigFile, StoringWithAnEmptyHomeWritesIntoTheWorkingDirectory) {
  ScopedEnv empty("ZEK_HOME", "");
  const auto previous = std::filesystem::current_path();
  // The config path is then the relative desktop-mode.json, resolved against the working directory
  // set here for the store only.
  std::filesystem::current_path(scratch.path());
  auto stored = store_mode_config({"local", ""});
  auto names = names_in(scratch.path());
  // Restored before any ASSERT can return early, so later tests do not run inside the scratch
  // folder.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(stored);
  EXPECT_EQ(names, std::vector<std::string>{"desktop-mode.json"});
}

TEST_F(ModeConfigFile, AFileWhereTheHomeFolderShouldBeFailsTheFolderStep) {
  // home is a regular file, so creating the home folder reports EEXIST. One level below it, the
  // same step reports ENOTDIR instead.
  write_file_text(home, "not a folder");
  auto stored = store_mode_config({"local", ""});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), os_error::text(EEXIST));
  EXPECT_EQ(stored.error(), "File exists (os error 17)");

  ScopedEnv below("ZEK_HOME", (home / "sub").string());
  stored = store_mode_config({"local", ""});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Not a directory (os error 20)");
  EXPECT_EQ(file_text(home), "not a folder");
}

TEST_F(ModeConfigFile, AFolderWhereTheFileShouldBeFailsTheFileStepAndLeavesNothing) {
  // create_directories makes desktop-mode.json a folder, and replacing it with a file fails with
  // EISDIR.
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
  const std::string before = file_text(file);

  // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of ending the test
  // process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // 64 bytes is below what the 500-character URL needs, so the new content's write stops partway.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto stored = store_mode_config({"server", std::string(500, 'x')});
  // The limit and the handler are both restored before any assertion, since an ASSERT could return
  // early.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), os_error::text(EFBIG));
  EXPECT_EQ(file_text(file), before);
  EXPECT_EQ(load_mode_config(), (ModeConfig{"local", "http://127.0.0.1:5230"}));
  // The failed store removed its own temporary file as well.
  EXPECT_EQ(names_in(home), std::vector<std::string>{"desktop-mode.json"});
}

TEST(OsErrorText, IsTheSystemMessageAndTheCode) {
  // The system message is followed by the errno number in parentheses.
  EXPECT_EQ(os_error::text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error::text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace zek::shell
