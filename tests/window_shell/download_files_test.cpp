// Download names and their reservation in a real folder, without the engine: what a hostile
// suggestion becomes, the numbered names, and that a reservation never touches another file.
#include <gtest/gtest.h>
#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/window_shell/download_names.hpp"
#include "platform/window_shell/downloads.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch_folder.hpp"

namespace zek::window_shell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using zek::testing::file_text;
using zek::testing::names_in;
using zek::testing::ScratchFolder;
using zek::testing::write_file_text;

// Separators of either kind keep only the last part, leading and trailing dots and spaces go,
// control, bidi and zero-width characters are dropped, each invalid UTF-8 byte becomes U+FFFD, and
// a name left empty becomes "download".
TEST(DownloadNames, ASuggestionBecomesAPlainFileNameInTheFolder) {
  struct Row {
    std::string suggested, plain;
  } rows[] = {
      {"report.pdf", "report.pdf"},
      {"报告 2024.pdf", "报告 2024.pdf"},
      {"../../outside.txt", "outside.txt"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\win.ini", "win.ini"},
      {"dir/", "download"},
      {".bashrc", "bashrc"},
      {" . .hidden.txt", "hidden.txt"},
      {"..", "download"},
      {"...", "download"},
      {"", "download"},
      {"report.pdf. ", "report.pdf"},
      {"line\nbreak\r\t.txt", "linebreak.txt"},
      {"\x1b[31mred.txt", "[31mred.txt"},
      {"a\0b.txt"s, "ab.txt"},
      {"evil\u202etxt.exe", "eviltxt.exe"},
      {"zero\u200bwidth.txt", "zerowidth.txt"},
      {"\x7f\xc2\x85next.txt", "next.txt"},
      {"bad\xff\xfe.txt", "bad\ufffd\ufffd.txt"},
      {"\xe6\x8a", "\ufffd\ufffd"},
  };
  for (const auto& row : rows) EXPECT_EQ(plain_file_name(row.suggested), row.plain) << "suggested: " << row.suggested;
}

// Number 0 leaves the name as it is; otherwise " (n)" goes before the extension, where ".tar.gz"
// counts as one extension and the overlong ending in the last row counts as none, so the number
// goes at the very end.
TEST(DownloadNames, NumberedCandidatesKeepTheExtensionAndFitBesideTheEnginesFiles) {
  struct Row {
    std::string name;
    int number;
    std::string candidate;
  } rows[] = {
      {"report.pdf", 0, "report.pdf"},
      {"report.pdf", 1, "report (1).pdf"},
      {"report.pdf", 12, "report (12).pdf"},
      {"README", 2, "README (2)"},
      {"archive.tar.gz", 1, "archive (1).tar.gz"},
      {"v1.2.3.zip", 1, "v1.2.3 (1).zip"},
      {"name.averyveryverylongextension", 1, "name.averyveryverylongextension (1)"},
  };
  for (const auto& row : rows) EXPECT_EQ(numbered_name(row.name, row.number), row.candidate);

  // 120 three-byte characters plus ".pdf" make a 364-byte name.
  std::string long_name;
  for (int i = 0; i < 120; ++i) long_name += "晴";
  long_name += ".pdf";
  for (int number : {0, 7, 9999}) {
    std::string candidate = numbered_name(long_name, number);
    EXPECT_LE(candidate.size(), kMaxDownloadNameBytes);
    // The UTF-8 check fails if the stem was cut inside a three-byte character.
    EXPECT_TRUE(g_utf8_validate(candidate.data(), static_cast<gssize>(candidate.size()), nullptr)) << candidate;
    // With number 0 no " (0)" is added, and the ending "晴.pdf" shows any shortening came out of
    // the stem, not the extension.
    EXPECT_TRUE(candidate.ends_with(number ? " (" + std::to_string(number) + ").pdf" : "晴.pdf")) << candidate;
  }
}

class Reservation : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_); }

  ScratchFolder scratch_;
  // root_ and folder_ are built from scratch_, so scratch_ must stay declared before them.
  fs::path root_ = scratch_.path(), folder_ = root_ / "Downloads";
};

TEST_F(Reservation, TakesTheFirstFreeNameAndLeavesEveryOtherFileAsItWas) {
  write_file_text(folder_ / "report.pdf", "the user's report");
  write_file_text(folder_ / "report (1).pdf", "an older copy");
  // A name whose ".wkdownload" sibling exists counts as taken, so number 2 is skipped.
  write_file_text(folder_ / "report (2).pdf.wkdownload", "a file that looks like the engine's");
  // The dangling link makes number 3 taken as well, which leaves "report (4).pdf" as the first
  // free name.
  fs::create_symlink(root_ / "outside.pdf", folder_ / "report (3).pdf");  // dangling: must not be followed

  auto reserved = reserve_download_file(folder_, "report.pdf");
  ASSERT_TRUE(reserved) << reserved.error();
  EXPECT_EQ(reserved->path, folder_ / "report (4).pdf");
  EXPECT_TRUE(fs::is_regular_file(reserved->path));
  // The reservation is a new empty regular file.
  EXPECT_EQ(fs::file_size(reserved->path), 0u);

  EXPECT_EQ(file_text(folder_ / "report.pdf"), "the user's report");
  EXPECT_EQ(file_text(folder_ / "report (1).pdf"), "an older copy");
  EXPECT_EQ(file_text(folder_ / "report (2).pdf.wkdownload"), "a file that looks like the engine's");
  EXPECT_TRUE(fs::is_symlink(folder_ / "report (3).pdf"));
  // The link's target was never created, so the reservation did not write through the link.
  EXPECT_FALSE(fs::exists(root_ / "outside.pdf"));
  EXPECT_EQ(names_in(folder_), (std::set<std::string>{"report.pdf", "report (1).pdf", "report (2).pdf.wkdownload",
                                                      "report (3).pdf", "report (4).pdf"}));

  // Releasing removes the reservation only while it is the file that was made.
  release_reserved_file(*reserved);
  EXPECT_FALSE(fs::exists(reserved->path));
  // The freed name is free again, so the same path comes back.
  auto again = reserve_download_file(folder_, "report.pdf");
  ASSERT_TRUE(again);
  fs::remove(again->path);
  write_file_text(again->path, "a file made in its place");
  // The file at the path is no longer the one the reservation made, so releasing must leave its
  // text alone.
  release_reserved_file(*again);
  EXPECT_EQ(file_text(again->path), "a file made in its place");
}

// Sixteen threads reserve the same name at once; only sixteen distinct paths show that no two
// threads were given one file.
TEST_F(Reservation, DownloadsOfOneNameAtOnceGetDifferentNames) {
  constexpr int kDownloads = 16;
  std::vector<std::string> paths(kDownloads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kDownloads; ++i)
    threads.emplace_back([&, i] {
      auto reserved = reserve_download_file(folder_, "report.pdf");
      // A failure is kept as its error text, so it cannot pass for a path.
      paths[i] = reserved ? reserved->path.string() : "error: " + reserved.error();
    });
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kDownloads));
  for (const auto& path : paths) EXPECT_EQ(fs::path(path).parent_path(), folder_) << path;
}

// Every missing folder on the way, "new" included, is made before reserving.
TEST_F(Reservation, AMissingFolderIsMadeAndAnUnusableOneIsAnError) {
  auto nested = root_ / "new" / "Downloads";
  auto reserved = reserve_download_file(nested, "a.txt");
  ASSERT_TRUE(reserved) << reserved.error();
  EXPECT_EQ(reserved->path, nested / "a.txt");

  write_file_text(root_ / "file", "not a folder");
  // The folder is a regular file here, so the reservation fails with the system error text and the
  // file keeps its contents.
  auto refused = reserve_download_file(root_ / "file", "a.txt");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("(os error "), std::string::npos) << refused.error();
  EXPECT_EQ(file_text(root_ / "file"), "not a folder");
}

}  // namespace
}  // namespace zek::window_shell
