// check_update from a local page in a real application: its answers in their order, its one log
// line, and download and verification against a loopback release server with keys and
// signatures made by the real minisign tool.
#include "src/updates/check_update.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "platform/update_component/component.hpp"
#include "src/shell/command_task.hpp"
#include "src/shell/dispatcher.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/resident_memory.hpp"
#include "tests/update_install/installer_fixture.hpp"
#include "tests/update_install/minisign_fixture.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

// Installations write into a folder of this program's own, set before any thread starts.
const testing::ScratchFolder kTemporary;
// Set during static initialisation, so every test and every thread sees TMPDIR at the scratch
// folder.
const testing::ScopedEnv kTemporaryVariable("TMPDIR", kTemporary.path().string());
// A reference into kTemporary, which is defined earlier in this file and so is initialised first.
const fs::path& kTemporaryFolder = kTemporary.path();

// The update server: the manifest at /releases/latest.json, the package at /package, both as
// the test sets them.
class ReleaseServer {
 public:
  // The handler reads the two responses under the lock and returns a copy of one; any target other
  // than the manifest's path gets the package response.
  ReleaseServer()
      : server_([this](const HttpRequest& request) {
          std::lock_guard guard(lock_);
          return request.target == "/releases/latest.json" ? manifest_ : package_;
        }) {}

  // Replaces both responses in one locked step, so no request can see a new manifest paired with
  // the previous package.
  void serve(HttpResponse manifest, HttpResponse package = {404, {}, ""}) {
    std::lock_guard guard(lock_);
    manifest_ = std::move(manifest);
    package_ = std::move(package);
  }
  // Turns a path into a full address on this server, such as the package URL written into
  // manifests.
  std::string url(const std::string& path) const { return server_.base_url() + path; }
  std::vector<HttpRequest> requests_for(const std::string& target) const { return server_.requests_for(target); }
  std::vector<HttpRequest> requests() const { return server_.requests(); }

 private:
  std::mutex lock_;
  // Until serve is called, the manifest request gets an empty 204.
  HttpResponse manifest_{204, {}, ""};
  HttpResponse package_{404, {}, ""};
  // Declared last, so it is constructed after the lock and responses its handler reads and
  // destroyed before them.
  LoopbackHttpServer server_;
};

// A manifest of release 0.3.0 (or another version) whose package is at /package.
HttpResponse manifest(const ReleaseServer& releases, const std::string& signature,
                      json::Value extra = json::Value::object(), std::string version = "0.3.0") {
  // The extra keys are merged over these three, so extra can add notes or replace url, as the ftp
  // case below does.
  json::Value value = {{"version", version}, {"url", releases.url("/package")}, {"signature", signature}};
  value.update(extra);
  return HttpResponse::json(value.dump());
}

class CheckUpdateTest : public testing::ShellTest {
 protected:
  // An application whose update settings point at the server and trust the release key, with
  // the program's dispatcher, "check_update_short_stall" for check_update with a stall bound of
  // one second and "check_update_short_rate_window" for one whose minimum rate must hold over two
  // seconds; and its local page.
  window_shell::WebView page_for(const ReleaseServer& releases) { return page_for(releases.url("/releases/latest.json")); }

  window_shell::WebView page_for(const std::string& endpoint) {
    auto context = testing::make_context();
    // The pubkey is the test release key, so only signatures made with that key match.
    context.config.plugins["updater"] = {{"endpoints", {endpoint}},
                                         {"pubkey", testing::test_keys().release.pubkey},
                                         {"dangerousInsecureTransportProtocol", true}};
    std::vector<window_shell::Component> components;
    components.push_back(update_component::make_component());
    build_with(
        std::move(context),
        [](window_shell::Call& call) {
          // Only the two test commands get a CheckUpdateParts, each with one field changed; every
          // other command, check_update included, goes to the program's own dispatcher.
          std::optional<CheckUpdateParts> parts;
          if (call.command == "check_update_short_stall") parts = {.stall_limit = 1s};
          if (call.command == "check_update_short_rate_window") parts = {.minimum_rate_window = 2s};
          if (!parts) return shell::dispatch_page_command(call);
          // parts is copied into the task because the spawned command runs after this lambda has
          // returned.
          shell::spawn_command(std::move(call), [parts = *parts](window_shell::Call owned) {
            check_update_with(std::move(owned), parts);
          });
          return true;
        },
        std::move(components));
    auto page = main_webview(open_window("main", testing::app_path("index.html")));
    // Throws when the local page does not load, so no test calls into a page that is not there.
    if (!testing::wait_for_page(page, "zek://localhost/")) throw std::runtime_error("the local page did not load");
    return page;
  }

  // The answer as the page sees it ("answer " + JSON.stringify of the value, or "error " + the
  // reason), and what was written to standard output meanwhile.
  static std::pair<std::string, std::string> call(const window_shell::WebView& page, const std::string& args_js,
                                                  const std::string& command = "check_update") {
    ::testing::internal::CaptureStdout();
    // The script catches a rejection itself, so errors come back as text; the rejected value's own
    // text starts with error, which gives answers such as error error sending request. The wait is
    // bounded at 60 seconds.
    auto answer = testing::run_in(page,
                                  "try { return 'answer ' + JSON.stringify(await window.__ZEK_BRIDGE__.invoke('" +
                                      command + "', " + args_js + ")); } catch (e) { return 'error ' + e; }",
                                  60s);
    // Capture ends only after the call has answered, so anything the command printed while it ran
    // is included.
    std::string output = ::testing::internal::GetCapturedStdout();
    // When the script gives no answer, the reason takes the answer's place and the comparison
    // fails with it.
    return {answer ? answer->get<std::string>() : "no answer: " + answer.error(), std::move(output)};
  }

  static std::string sign(std::string_view package, const testing::SigningKey& key = testing::test_keys().release,
                          testing::SignatureForm form = testing::SignatureForm::Prehashed) {
    // Signs in the test keys' folder, with the release key and the prehashed form unless told
    // otherwise.
    return testing::sign_bytes(key, testing::test_keys().folder.path(), package, form);
  }
};

// The one line expected on standard output once installation of 0.3.0 begins; only outcomes
// reached after that point carry it.
constexpr std::string_view kInstallLine = "[zek-desktop] 用户确认，开始下载安装 0.3.0\n";

TEST_F(CheckUpdateTest, WithoutInstallTheStatusIsAnsweredInItsOrderAndNothingIsDownloaded) {
  ReleaseServer releases;
  auto page = page_for(releases);
  // Nothing is downloaded in this test, so the signature only has to be present in the manifest.
  const std::string signature = sign("#!/bin/sh\n");

  releases.serve(manifest(releases, signature, {{"notes", "修复了若干问题 \"引号\""}}));
  // The quotes in the notes come back escaped, as JSON.stringify writes them.
  const std::string available =
      R"(answer {"status":"available","version":"0.3.0","notes":"修复了若干问题 \"引号\"","current":"0.2.0"})";
  // Only an install value of true asks for installation: no key, null, false, an array, a bare
  // string or another key all give the plain status and print nothing.
  for (std::string args : {"{}", "{install: null}", "{install: false}", "[true]", "'install'", "{other: true}"})
    EXPECT_EQ(call(page, args), std::make_pair(available, std::string())) << args;

  // Notes that are absent or null answer null; an empty string is kept as an empty string.
  const std::pair<json::Value, std::string> notes[] = {
      {json::Value::object(), "null"}, {{{"notes", nullptr}}, "null"}, {{{"notes", ""}}, "\"\""}};
  for (const auto& [extra, written] : notes) {
    releases.serve(manifest(releases, signature, extra));
    EXPECT_EQ(call(page, "{}").first,
              R"(answer {"status":"available","version":"0.3.0","notes":)" + written + R"(,"current":"0.2.0"})")
        << extra;
  }

  // No newer release, whether installation is asked for or not.
  for (const auto& [answer, version] : {std::pair{HttpResponse{204, {}, ""}, "204"},
                                        std::pair{manifest(releases, signature, {{"notes", "x"}}, "0.2.0"), "0.2.0"}}) {
    // An empty 204 and a release equal to the running 0.2.0 both read as current, even with
    // install true.
    releases.serve(answer);
    EXPECT_EQ(
        call(page, "{install: true}"),
        std::make_pair(std::string(R"(answer {"status":"current","version":null,"notes":null,"current":"0.2.0"})"),
                       std::string()))
        << version;
  }
  // None of the checks above asked for the package.
  EXPECT_EQ(releases.requests_for("/package").size(), 0u);
}

TEST_F(CheckUpdateTest, AWrongInstallArgumentIsAnsweredBeforeTheServerIsAsked) {
  ReleaseServer releases;
  auto page = page_for(releases);
  const std::pair<std::string, std::string> cases[] = {
      {"{install: 'true'}", "invalid type: string \"true\", expected a boolean"},
      {"{install: 1}", "invalid type: integer `1`, expected a boolean"},
      {"{install: [true]}", "invalid type: sequence, expected a boolean"},
      {"new Uint8Array([1])",
       "command check_update expected a value for key install but the IPC call used a bytes payload"},
  };
  // Each bad value is refused with the key and command named, before any request is made.
  for (const auto& [args, detail] : cases)
    EXPECT_EQ(call(page, args),
              std::make_pair("error invalid args `install` for command `check_update`: " + detail, std::string()))
        << args;
  // Not even the manifest was requested.
  EXPECT_TRUE(releases.requests().empty());
}

TEST_F(CheckUpdateTest, WithTheUpdateServerDownTheFailureIsAnsweredWithoutALogLine) {
  // A loopback address with nothing listening, so the manifest request cannot be sent; no log line
  // appears because installation never begins.
  const std::string endpoint = testing::closed_loopback_url("/releases/latest.json");
  auto page = page_for(endpoint);
  EXPECT_EQ(call(page, "{install: true}"),
            std::make_pair("error error sending request for url (" + endpoint + ")", std::string()));
}

TEST_F(CheckUpdateTest, AFailedCheckIsAnsweredWithoutALogLine) {
  ReleaseServer releases;
  auto page = page_for(releases);
  // A 404 manifest gives the general fetch text, while a manifest that is read but lacks url gives
  // the reader's own text.
  releases.serve({404, {}, ""});
  EXPECT_EQ(call(page, "{install: true}"),
            std::make_pair(std::string("error Could not fetch a valid release JSON from the remote"), std::string()));
  releases.serve(HttpResponse::json(R"({"version":"0.3.0"})"));
  EXPECT_EQ(call(page, "{}"),
            std::make_pair(std::string("error the `url` field was not set on the updater response"), std::string()));
}

TEST_F(CheckUpdateTest, DownloadAndVerificationFailuresComeAfterTheLogLine) {
  ReleaseServer releases;
  auto page = page_for(releases);
  const std::string package = "MZ\x90 a setup program";
  const std::string package_url = releases.url("/package");
  std::string changed = package;
  // Byte 5 is a space, 0x20, so the flip turns it into 0x00 and the body no longer matches
  // signatures made over package.
  changed[5] ^= 0x20;
  // The names in TMPDIR before any case, compared at the end to show nothing of a package was
  // left.
  const auto temporary_before = testing::names_in(kTemporaryFolder);
  struct Case {
    std::string signature;
    HttpResponse answer;
    std::string error;
  } cases[] = {
      {sign(package), {404, {}, ""}, "`Download request failed with status: 404 Not Found`"},
      {sign(package), {599, {}, ""}, "`Download request failed with status: 599 <unknown status code>`"},
      {sign(package), {204, {}, ""}, "The signature verification failed"},
      {sign(package), {200, {}, changed}, "The signature verification failed"},
      {sign(package, testing::test_keys().release, testing::SignatureForm::Legacy),
       {200, {}, changed},
       "The signature verification failed"},
      // The download's failure comes before what is wrong with the signature.
      {"AAAA", {404, {}, ""}, "`Download request failed with status: 404 Not Found`"},
      {"AAAA", {200, {}, package}, "Invalid encoding in minisign data"},
      {sign(package, testing::test_keys().other),
       {200, {}, package},
       "The signature was created with a different key than the one provided"},
      {sign("a signed text file\n"), {200, {}, "a signed text file\n"}, "invalid updater binary format"},
      {"not base64", {200, {}, package}, "Invalid symbol 32, offset 3."},
      {sign(package), HttpResponse::redirect(302, "/package"),
       "error following redirect for url (" + package_url + ")"},
      {sign(package), HttpResponse::redirect(302, "ftp://127.0.0.1/package"),
       "error following redirect for url (" + package_url + ")"},
  };
  // Every case offers a due release, so the install line is printed before each failure. The cases
  // show the status is checked before the signature is decoded, an empty 204 body reaches
  // verification and fails, the space at offset 3 of not base64 is the first bad symbol, a body
  // that verifies is still refused by the binary-format check, and a redirect to the same path or
  // to ftp both end as a redirect error.
  for (const auto& c : cases) {
    releases.serve(manifest(releases, c.signature), c.answer);
    EXPECT_EQ(call(page, "{install: true}"), std::make_pair("error " + c.error, std::string(kInstallLine))) << c.error;
  }
  // An ftp url in the manifest fails while the download request is being built, after the install
  // line.
  releases.serve(manifest(releases, sign(package), {{"url", "ftp://127.0.0.1/package"}}));
  EXPECT_EQ(
      call(page, "{install: true}"),
      std::make_pair(std::string("error builder error for url (ftp://127.0.0.1/package)"), std::string(kInstallLine)));
  // The package was asked for with the download's Accept header, and nothing was written.
  const auto requests = releases.requests();
  // The first /package request in the list the server recorded.
  const auto download = std::ranges::find(requests, std::string("/package"), &HttpRequest::target);
  ASSERT_NE(download, requests.end());
  EXPECT_EQ(download->headers.at("accept"), "application/octet-stream");
  // The download sends the same user-agent as the first request the server recorded.
  EXPECT_EQ(download->headers.at("user-agent"), requests.front().headers.at("user-agent"));
  EXPECT_EQ(testing::names_in(kTemporaryFolder), temporary_before) << "nothing of a package is left in $TMPDIR";
}

TEST_F(CheckUpdateTest, AStalledDownloadEndsAfterTheStallBound) {
  ReleaseServer releases;
  auto page = page_for(releases);
  HttpResponse stalled{200, {}, std::string(1000, 'x')};
  // The server sends the head and then holds the body, so only the one-second stall bound of
  // check_update_short_stall can end the download.
  stalled.hold = HttpResponse::Hold::after_head;
  releases.serve(manifest(releases, sign("MZ")), stalled);
  // The failure comes after the install line, since the release was due.
  EXPECT_EQ(call(page, "{install: true}", "check_update_short_stall"),
            std::make_pair("error error reading response body for url (" + releases.url("/package") + ")",
                           std::string(kInstallLine)));
}

TEST_F(CheckUpdateTest, AnEndlessOrOverlongPackageEndsAtTheBoundInBoundedMemory) {
  ReleaseServer releases;
  auto page = page_for(releases);
  const auto temporary_before = testing::names_in(kTemporaryFolder);
  HttpResponse endless{200, {}, ""};  // no Content-Length: the body would end with the connection
  // Every further piece is 1 MiB, 1 << 20 bytes, for as long as the server asks for one.
  endless.more = [] { return std::string(1 << 20, 'x'); };
  HttpResponse announced = endless;
  // 2147483648 is 2^31 bytes, 2 GiB, announced but never sent in full.
  announced.headers = {{"Content-Length", "2147483648"}};
  for (const auto& answer : {endless, announced}) {
    releases.serve(manifest(releases, sign("MZ")), answer);
    // The peak is reset before each call so that VmHWM minus the VmRSS taken just before it
    // measures only this download; the limit is 128 MiB plus what the allocator keeps after
    // freeing.
    testing::reset_peak_resident();
    const long before = testing::status_kib("VmRSS");
    EXPECT_EQ(call(page, "{install: true}"),
              std::make_pair("error error reading response body for url (" + releases.url("/package") + ")",
                             std::string(kInstallLine)));
    // Generous: a package held in memory would take 1 GiB. The test server's pieces pass through
    // this process's allocator too.
    EXPECT_LT(testing::status_kib("VmHWM") - before, 128 * 1024 + testing::kFreedMemoryHeldKib);
  }
  // Neither answer leaves a file behind.
  EXPECT_EQ(testing::names_in(kTemporaryFolder), temporary_before);
}

TEST_F(CheckUpdateTest, AManifestOrPackageThatTricklesBelowTheMinimumRateFails) {
  ReleaseServer releases;
  auto page = page_for(releases);
  const std::string manifest_text = manifest(releases, sign("MZ")).body;
  // A response that stops after its head, for trickling to carry on.
  const HttpResponse head_only{200, {}, "", HttpResponse::Hold::after_head};
  struct Case {
    HttpResponse manifest;
    HttpResponse package;
    std::pair<std::string, std::string> answer;
  } cases[] = {
      {testing::trickling(HttpResponse::silent(),
                          "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(manifest_text.size()) + "\r\n\r\n" +
                              manifest_text,
                          250ms),
       {},
       {"error error sending request for url (" + releases.url("/releases/latest.json") + ")", ""}},
      {testing::trickling(head_only, manifest_text, 250ms),
       {},
       {"error error decoding response body for url (" + releases.url("/releases/latest.json") + ")", ""}},
      {manifest(releases, sign("MZ")),
       testing::trickling(head_only, "MZ" + std::string(100000, 'x'), 250ms),
       {"error error reading response body for url (" + releases.url("/package") + ")", std::string(kInstallLine)}},
  };
  // In the first case even the head trickles, so the manifest request fails while sending; in the
  // second the manifest body trickles and fails while decoding; in the third the manifest arrives
  // whole and the package trickles, failing after the install line. The pieces come at 250 ms, and
  // the call uses the two-second minimum-rate window.
  for (const auto& c : cases) {
    releases.serve(c.manifest, c.package);
    EXPECT_EQ(call(page, "{install: true}", "check_update_short_rate_window"), c.answer);
  }
}

TEST_F(CheckUpdateTest, AnInstallerThatCannotStartIsAnsweredWithTheSystemTextAndIsRemoved) {
  ReleaseServer releases;
  auto page = page_for(releases);
  const std::string package = "MZ\x90 a setup program";
  // Prehashed and legacy signatures alike get as far as starting the installer.
  for (auto form : {testing::SignatureForm::Prehashed, testing::SignatureForm::Legacy}) {
    // Both forms verify, so the failure comes only when the package is started.
    releases.serve(manifest(releases, sign(package, testing::test_keys().release, form)), {200, {}, package});
    // The package is not an executable, so starting it fails with the system's text.
    EXPECT_EQ(call(page, "{install: true}"),
              std::make_pair(std::string("error Exec format error (os error 8)"), std::string(kInstallLine)));
    // Exactly one update folder is left in TMPDIR, with the package already gone; removing it here
    // lets the next form again expect exactly one.
    const auto folders = testing::update_folders(kTemporaryFolder);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folders[0]));
    fs::remove(folders[0]);
  }
  // The page goes on.
  EXPECT_EQ(call(page, "{}").first,
            R"(answer {"status":"available","version":"0.3.0","notes":null,"current":"0.2.0"})");
}

}  // namespace
}  // namespace zek::updates
