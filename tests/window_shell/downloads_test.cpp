// Downloads in the real engine: responses marked as attachments, loaded by hidden frames of
// another origin, land in the download folder under free names, never replace or delete the
// user's files, and a failed one leaves nothing of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "platform/window_shell/page_reports.hpp"
#include "tests/support/compression.hpp"
#include "tests/support/files.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

namespace fs = std::filesystem;

// GLib reads the user's folders from XDG_CONFIG_HOME/user-dirs.dirs; each test points the
// download folder at a folder of its own, made before the engine reads the environment.
const ScratchFolder kConfig;
const ScopedEnv kConfigVariable("XDG_CONFIG_HOME", kConfig.path().string());
const fs::path& kConfigFolder = kConfig.path();

// Every file below the folder, by path relative to it, with its contents.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files[fs::relative(entry.path(), folder).string()] = file_text(entry.path());
  return files;
}

HttpResponse attachment(const std::string& disposition, std::string body) {
  return {200, {{"Content-Type", "application/octet-stream"}, {"Content-Disposition", disposition}}, std::move(body)};
}

// Hidden frames, one per address, in a page of another origin than theirs.
std::string page_with_hidden_frames(const std::vector<std::string>& addresses) {
  std::string page = "<!doctype html><p>a page";
  for (const auto& address : addresses) page += "<iframe style=\"display:none\" src=\"" + address + "\"></iframe>";
  return page;
}

// The downloads of the engine as they end: how many finished and how many of them failed.
struct DownloadWatch {
  int ended = 0;
  int failed = 0;

  static void on_failed(WebKitDownload*, GError*, gpointer data) { ++static_cast<DownloadWatch*>(data)->failed; }
  static void on_finished(WebKitDownload*, gpointer data) { ++static_cast<DownloadWatch*>(data)->ended; }
  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), data);
  }
  // The context is the process's own and outlives the test.
  void watch(WebKitWebContext* context) {
    context_ = context;
    started_ = g_signal_connect(context, "download-started", G_CALLBACK(on_started), this);
  }
  ~DownloadWatch() {
    if (context_) g_signal_handler_disconnect(context_, started_);
  }

 private:
  WebKitWebContext* context_ = nullptr;
  gulong started_ = 0;
};

class DownloadTest : public ShellTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(kConfigFolder.empty());
    folder_ = kConfigFolder / ::testing::UnitTest::GetInstance()->current_test_info()->name() / "Downloads";
    fs::create_directories(folder_);
    std::ofstream(kConfigFolder / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << folder_.string() << "\"\n";
    g_reload_user_special_dirs_cache();
  }
  void TearDown() override {
    ShellTest::TearDown();
    fs::remove_all(folder_.parent_path());
  }

  // Opens the page and watches the downloads it starts.
  void open_page(const std::string& address) {
    build();
    auto webview = main_webview(open_window("main", external(address)));
    watch_.watch(webkit_web_view_get_context(native_view(webview)));
  }

  bool ended(int downloads) {
    return spin_until([&] { return watch_.ended >= downloads; }, 30s);
  }

  fs::path folder_;
  DownloadWatch watch_;
};

TEST_F(DownloadTest, HiddenFramesOfAnotherOriginDownloadUnderFreeNamesAndTheUsersFilesStay) {
  std::ofstream(folder_ / "report.pdf") << "the user's report";
  std::ofstream(folder_ / "report (1).pdf") << "an older copy";
  LoopbackHttpServer files([](const HttpRequest& request) {
    return attachment("attachment; filename=\"report.pdf\"", "the server's report " + request.target);
  }, "127.0.0.2");
  LoopbackHttpServer pages([&](const HttpRequest&) {
    return HttpResponse::html(page_with_hidden_frames({files.base_url() + "/a", files.base_url() + "/b"}));
  });

  open_page(pages.base_url() + "/");
  ASSERT_TRUE(ended(2));
  EXPECT_EQ(watch_.failed, 0);
  auto found = files_below(folder_);
  EXPECT_EQ(found.size(), 4u);
  EXPECT_EQ(found["report.pdf"], "the user's report");
  EXPECT_EQ(found["report (1).pdf"], "an older copy");
  // Both at once: each its own name, in either order.
  std::set<std::string> downloaded{found["report (2).pdf"], found["report (3).pdf"]};
  EXPECT_EQ(downloaded, (std::set<std::string>{"the server's report /a", "the server's report /b"}));
}

TEST_F(DownloadTest, AFailedDownloadLeavesNothingOfItsOwnAndDeletesNothingElse) {
  std::ofstream(folder_ / "report.pdf") << "the user's report";
  // The start of an attachment and then a reset, so the download fails half-way.
  LoopbackHttpServer broken([](const HttpRequest&) {
    HttpResponse start = attachment("attachment; filename=\"report.pdf\"", std::string(64 * 1024, 'x'));
    start.headers.emplace_back("Content-Length", "1000000");
    start.hold = HttpResponse::Hold::reset_after_body;
    return start;
  });
  LoopbackHttpServer pages([&](const HttpRequest&) {
    return HttpResponse::html(page_with_hidden_frames({broken.base_url() + "/report"}));
  });

  ::testing::internal::CaptureStderr();
  open_page(pages.base_url() + "/");
  bool done = ended(1);
  std::string reported = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done);
  EXPECT_EQ(watch_.failed, 1);
  EXPECT_EQ(files_below(folder_), (std::map<std::string, std::string>{{"report.pdf", "the user's report"}}));
  EXPECT_NE(reported.find("download " + (folder_ / "report (1).pdf").string() + " failed: "), std::string::npos)
      << reported;
}

// A body that ends with a clean close before the length its response announced.
HttpResponse cut_short(const std::string& name) {
  HttpResponse start = attachment("attachment; filename=\"" + name + "\"", std::string(20000, 'x'));
  start.headers.emplace_back("Content-Length", "1000000");
  return start;
}

// Bytes that no coding makes shorter, the same in every run.
std::string incompressible(std::size_t size) {
  std::mt19937 generator(20261216);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// The engine takes such a close for the end of the body and reports success; the file it leaves
// is still a cut-off copy. Only of a body that the engine writes as it came can that be told: one
// it decodes is kept as it came, cut short or not.
TEST_F(DownloadTest, ADownloadCutShortOfItsAnnouncedLengthIsRemovedAndReported) {
  const std::string data = incompressible(200000);
  const std::string gzipped = gzip_compressed(data);
  const std::string cut_gzip = gzipped.substr(0, 20000);
  const std::string brotlied = brotli_compressed(data);
  struct Row {
    std::string name;
    const char* encoding;  // Content-Encoding, if any
    const char* type;
    std::string body;      // as sent
    std::size_t announced;
    bool removed;
  } rows[] = {
      {"plain.bin", nullptr, "application/octet-stream", std::string(20000, 'x'), 1000000, true},
      // Codings the engine does not decode reach the file as they were sent.
      {"unknown.bin", "x-none", "application/octet-stream", std::string(20000, 'x'), 1000000, true},
      {"listed.bin", "gzip, x-none", "application/octet-stream", cut_gzip, gzipped.size(), true},
      {"archive.gz", "gzip", "application/gzip", cut_gzip, gzipped.size(), true},
      {"whole.pdf", nullptr, "application/pdf", "all of it", 9, false},
      // Decoded: a whole body is shorter than the bytes that were sent, a cut-off one cannot be
      // told from a whole one.
      {"gzip.bin", "gzip", "application/octet-stream", gzipped, gzipped.size(), false},
      {"brotli.bin", "br", "application/octet-stream", brotlied, brotlied.size(), false},
      {"gzip-cut.bin", "gzip", "application/octet-stream", cut_gzip, gzipped.size(), false},
  };
  std::vector<std::string> addresses;
  LoopbackHttpServer files([&](const HttpRequest& request) {
    const Row& row = rows[std::stoul(request.target.substr(1))];
    HttpResponse response{200,
                          {{"Content-Type", row.type},
                           {"Content-Disposition", "attachment; filename=\"" + row.name + "\""},
                           {"Content-Length", std::to_string(row.announced)}},
                          row.body};
    if (row.encoding) response.headers.emplace_back("Content-Encoding", row.encoding);
    return response;
  });
  for (std::size_t i = 0; i < std::size(rows); ++i) addresses.push_back(files.base_url() + "/" + std::to_string(i));
  LoopbackHttpServer pages([&](const HttpRequest&) { return HttpResponse::html(page_with_hidden_frames(addresses)); });

  ::testing::internal::CaptureStderr();
  open_page(pages.base_url() + "/");
  bool done = ended(static_cast<int>(std::size(rows)));
  std::string reported = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done);
  auto found = files_below(folder_);
  std::set<std::string> expected_lines;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(found.contains(row.name), !row.removed);
    if (row.removed)
      expected_lines.insert("download " + (folder_ / row.name).string() + " failed: the server sent " +
                            std::to_string(row.body.size()) + " of the " + std::to_string(row.announced) +
                            " bytes it announced");
  }
  EXPECT_EQ(found["whole.pdf"], "all of it");
  for (const char* decoded : {"gzip.bin", "brotli.bin"})
    EXPECT_TRUE(found[decoded] == data) << decoded << ": " << found[decoded].size() << " bytes";
  // What the decoder made of the bytes that came.
  EXPECT_LT(found["gzip-cut.bin"].size(), cut_gzip.size());
  EXPECT_TRUE(data.starts_with(found["gzip-cut.bin"]));
  auto lines = whole_lines(reported);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected_lines) << reported;
  EXPECT_EQ(lines.size(), expected_lines.size()) << reported;
}

// A page decides how many of its downloads fail: only the first few have a line of their own.
TEST_F(DownloadTest, FailedDownloadsOfAPageAreReportedWithinTheBound) {
  LoopbackHttpServer files([](const HttpRequest& request) { return cut_short(request.target.substr(1) + ".pdf"); });
  std::vector<std::string> addresses;
  for (int i = 0; i < 12; ++i) addresses.push_back(files.base_url() + "/" + std::to_string(i));
  LoopbackHttpServer pages([&](const HttpRequest&) { return HttpResponse::html(page_with_hidden_frames(addresses)); });

  ::testing::internal::CaptureStderr();
  open_page(pages.base_url() + "/");
  bool done = ended(12);
  std::string reported = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done);
  EXPECT_TRUE(files_below(folder_).empty());
  auto lines = whole_lines(reported);
  ASSERT_EQ(lines.size(), window_shell::kPageReportsInFull + 1) << reported;
  for (unsigned i = 0; i < window_shell::kPageReportsInFull; ++i)
    EXPECT_TRUE(lines[i].ends_with(" bytes it announced")) << lines[i];
  EXPECT_EQ(lines.back(),
            "leaving out further lines about failed downloads from the web view `main`; their number follows at most "
            "once every 60 s");
}

TEST_F(DownloadTest, HostileNamesLandAsPlainFilesInsideTheFolder) {
  struct Row {
    const char* disposition;
    const char* lands_as;
  } rows[] = {
      {"attachment; filename=\"../../outside.txt\"", "outside.txt"},
      {"attachment; filename*=UTF-8''%2E%2E%2F%2E%2E%2Fescape.txt", "escape.txt"},
      {"attachment; filename=\".bashrc\"", "bashrc"},
      {"attachment; filename=\"..\"", "download"},
      {"attachment; filename*=UTF-8''line%0Abreak%1B.txt", nullptr},
      {"attachment; filename*=UTF-8''evil%E2%80%AEtxt.exe", nullptr},
      {"attachment; filename=\"a\\\\b\\\\c.txt\"", nullptr},
  };
  std::vector<std::string> addresses;
  LoopbackHttpServer files([&](const HttpRequest& request) {
    std::size_t index = std::stoul(request.target.substr(1));
    return attachment(rows[index].disposition, "row " + request.target);
  }, "127.0.0.2");
  for (std::size_t i = 0; i < std::size(rows); ++i) addresses.push_back(files.base_url() + "/" + std::to_string(i));
  LoopbackHttpServer pages([&](const HttpRequest&) { return HttpResponse::html(page_with_hidden_frames(addresses)); });

  open_page(pages.base_url() + "/");
  ASSERT_TRUE(ended(static_cast<int>(std::size(rows))));
  EXPECT_EQ(watch_.failed, 0);
  // Nothing above the folder, nothing in a folder below it, nothing hidden.
  EXPECT_EQ(files_below(folder_.parent_path()).size(), std::size(rows));
  EXPECT_FALSE(fs::exists(kConfigFolder / "outside.txt"));
  EXPECT_FALSE(fs::exists(kConfigFolder / "escape.txt"));
  auto found = files_below(folder_);
  EXPECT_EQ(found.size(), std::size(rows));
  for (const auto& [name, contents] : found) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name.front(), '.') << name;
    for (unsigned char c : name) EXPECT_GE(c, 0x20) << name;
    EXPECT_EQ(name.find("\u202e"), std::string::npos) << name;
  }
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    if (rows[i].lands_as) {
      EXPECT_EQ(found[rows[i].lands_as], "row /" + std::to_string(i)) << rows[i].disposition;
    }
  }
}

}  // namespace
}  // namespace zek::testing
