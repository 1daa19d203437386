// check_update with install: true end to end: the client with a test configuration (its own
// release key, the manifest on a loopback server, a local page that asks for the installation)
// under its own Xvfb, a package signed by the real minisign tool.
#include <gtest/gtest.h>

#include <mutex>

#include "tests/e2e/desktop_session.hpp"
#include "tests/support/http_server.hpp"
#include "tests/update_install/installer_fixture.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace zek::e2e {
namespace {

namespace fs = std::filesystem;
using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;
using Strings = std::vector<std::string>;

// A run of the test client: its own display, home folder in local mode (the test page), and
// temporary folder; the manifest offers release 0.3.0 with the package and its signature.
class UpdateSession {
 public:
  UpdateSession(std::string package, const Strings& arguments,
                testing::SignatureForm form = testing::SignatureForm::Prehashed)
      : package_(std::move(package)),
        key_(testing::make_signing_key(scratch_.path(), "release")),
        signature_(testing::sign_bytes(key_, scratch_.path(), package_, form)),
        server_([this](const HttpRequest& request) { return answer(request); }) {
    fs::create_directories(scratch_.path() / "user");
    fs::create_directories(home());
    fs::create_directories(temporary_folder());
    testing::write_file(home() / "desktop-mode.json", R"({"mode":"local","serverUrl":"http://127.0.0.1:9"})");
    auto env = client_environment(screen_.display(), scratch_.path(), home());
    env["TMPDIR"] = temporary_folder().string();
    env["ZEK_TEST_UPDATE_ENDPOINT"] = server_.base_url() + "/releases/latest.json";
    env["ZEK_TEST_UPDATE_PUBKEY"] = key_.pubkey;
    Strings argv = {ZEK_UPDATE_TEST_APP};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    client_ = testing::ChildProcess::start(argv, env, scratch_.path().string());
  }

  testing::ChildProcess& client() { return *client_; }
  fs::path home() const { return scratch_.path() / "home"; }
  fs::path temporary_folder() const { return scratch_.path() / "tmp"; }

 private:
  HttpResponse answer(const HttpRequest& request) {
    if (request.target == "/package") return {200, {}, package_};
    // The URL and the base64 signature need no escaping.
    return HttpResponse::json(R"({"version":"0.3.0","url":")" + server_.base_url() + R"(/package","signature":")" +
                              signature_ + "\"}");
  }

  testing::Xvfb screen_;
  zek::testing::ScratchFolder scratch_;
  std::string package_;
  testing::SigningKey key_;
  std::string signature_;
  LoopbackHttpServer server_;
  std::optional<testing::ChildProcess> client_;
};

TEST(UpdateInstall, ASignedInstallerTakesOverWithTheProgramsArgumentsAndTheClientEndsWithZero) {
  for (auto form : {testing::SignatureForm::Prehashed, testing::SignatureForm::Legacy}) {
    SCOPED_TRACE(form == testing::SignatureForm::Legacy ? "legacy signature" : "prehashed signature");
    zek::testing::ScratchFolder records;
    const auto record = records.path() / "started-with";
    UpdateSession session(testing::recording_installer(record), {"a b", "--flag=x", ""}, form);

    auto status = session.client().wait(120s);
    ASSERT_TRUE(status) << session.client().standard_output() << session.client().standard_error();
    EXPECT_EQ(status->code, 0) << session.client().standard_error();
    const std::string out = session.client().standard_output();
    EXPECT_NE(out.find("[zek-desktop] 用户确认，开始下载安装 0.3.0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("[test-page]"), std::string::npos) << "the call is never answered:\n" << out;

    const auto started_with = testing::wait_for_record(record);
    ASSERT_TRUE(started_with) << "the installer did not run";
    const auto folders = testing::update_folders(session.temporary_folder());
    ASSERT_EQ(folders.size(), 1u);
    testing::expect_update_folder(folders[0]);
    EXPECT_EQ(*started_with, (Strings{(folders[0] / "Marlowbay 晴川-0.3.0-installer.exe").string(), "/P", "/UPDATE",
                                      "/R", "/ARGS", "a b", "--flag=x", ""}));
    // The installer's folder holds it alone: nothing else of the download was given a name.
    EXPECT_EQ(std::distance(fs::directory_iterator(session.temporary_folder()), fs::directory_iterator()), 1);
    // Nothing of the client's own: no descriptor of curl's or the engine's, no signal ignored or
    // blocked.
    const auto inherited = testing::read_inherited(record);
    EXPECT_EQ(inherited.descriptors, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(inherited.ignored_signals, "0000000000000000");
    EXPECT_EQ(inherited.blocked_signals, "0000000000000000");
  }
}

TEST(UpdateInstall, AnInstallerThatCannotStartIsAnsweredAndRemovedAndThePageGoesOn) {
  UpdateSession session("MZ\x90\x00 a Windows setup program", {});
  ASSERT_TRUE(session.client().wait_for_output("[test-page] then get_mode ", 120s))
      << session.client().standard_output() << session.client().standard_error();
  // In this order; the start-up check's line may come between them.
  const std::string out = session.client().standard_output();
  const auto logged = out.find("[zek-desktop] 用户确认，开始下载安装 0.3.0\n");
  const auto answered = out.find("[test-page] error Exec format error (os error 8)\n");
  const auto went_on =
      out.find("[test-page] then get_mode {\"mode\":\"local\",\"serverUrl\":\"http://127.0.0.1:9\"}\n");
  EXPECT_TRUE(logged < answered && answered < went_on && went_on != std::string::npos) << out;
  const auto folders = testing::update_folders(session.temporary_folder());
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(fs::is_empty(folders[0])) << "the installer file is removed again";
  EXPECT_FALSE(session.client().wait(0ms)) << "the client goes on running";
}

}  // namespace
}  // namespace zek::e2e
