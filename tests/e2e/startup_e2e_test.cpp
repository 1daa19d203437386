// Start-up with a mode file that is hostile or unusable: the window opens with the default
// configuration, on the built-in page server address, which these cases serve themselves (so
// they hold the lock on that address while they run).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "tests/e2e/desktop_session.hpp"
#include "tests/support/http_server.hpp"

namespace zek::e2e {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

HttpResponse plain_page(const HttpRequest&) {
  return HttpResponse::html("<!doctype html><html><body style='background:#f4f1e8'>page</body></html>");
}

// The built-in address is "http://" and a bare IPv4 host, so the page server listens on port 80.
std::string default_server_host() { return std::string(ZEK_DEFAULT_SERVER_URL).substr(std::string("http://").size()); }

struct HostileCase {
  const char* name;
  // Makes desktop-mode.json in the home folder; the witness is a server that a script run from
  // the file would call.
  std::function<void(const std::filesystem::path& file, const std::string& witness)> make;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const HostileCase kHostileCases[] = {
    {"fifo_without_a_writer", [](const auto& file, const auto&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
    {"link_to_dev_zero", [](const auto& file, const auto&) { std::filesystem::create_symlink("/dev/zero", file); }},
    {"javascript_server_address",
     [](const auto& file, const auto& witness) {
       std::ofstream(file, std::ios::binary)
           << R"({"mode":"server","serverUrl":"javascript:location.replace(')" << witness << R"json(/ran')"})json";
     }},
};

class HostileModeFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileModeFile, OpensTheWindowOnTheDefaultServer) {
  if (!default_server_host().starts_with("127."))
    GTEST_SKIP() << "the built-in address " << ZEK_DEFAULT_SERVER_URL << " is not on loopback";
  LoopbackHttpServer default_server(plain_page, default_server_host(), 80);
  LoopbackHttpServer witness(plain_page);
  DesktopSession session({.prepare_home = [&](const std::filesystem::path& home) {
    GetParam().make(home / "desktop-mode.json", witness.base_url());
  }});
  ASSERT_TRUE(default_server.wait_for_request("/", 60s)) << session.client().standard_error();
  EXPECT_FALSE(session.window_id().empty()) << session.client().standard_error();
  EXPECT_TRUE(witness.requests().empty()) << "a script from the mode file ran";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileModeFile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zek::e2e
