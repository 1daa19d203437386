// The build settings in the forms the program relies on: the default server address, the update
// endpoint made from it, and the update key as a minisign public key file.
#include "src/config/identity.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url/url.hpp"

namespace zek::config {
namespace {

// Standard base64 in its one canonical spelling, decoded; nothing for any other text.
std::optional<std::string> strict_base64(std::string_view text) {
  const std::string terminated(text);
  gsize size = 0;
  guchar* bytes = g_base64_decode(terminated.c_str(), &size);
  std::string decoded(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  gchar* again = g_base64_encode(reinterpret_cast<const guchar*>(decoded.data()), decoded.size());
  const bool canonical = text == again;
  g_free(again);
  if (!canonical) return std::nullopt;
  return decoded;
}

TEST(BuildSettings, TheDefaultServerIsPlainHttpAndABareHost) {
  auto server = url::parse(DEFAULT_SERVER_URL);
  ASSERT_TRUE(server) << server.error();
  EXPECT_EQ(server->scheme(), "http");
  EXPECT_FALSE(server->hostname().empty());
  EXPECT_EQ(server->port(), "");
  // No port, path, query, fragment or user, and no final "/": the text is the host's origin.
  EXPECT_EQ(server->origin(), DEFAULT_SERVER_URL);
}

TEST(BuildSettings, TheUpdateEndpointIsTheReleaseManifestOnTheDefaultServersHost) {
  if (std::string_view(ZEK_UPDATE_ENDPOINT_SETTING) != "") {
    // A build that names its own endpoint gets exactly that.
    EXPECT_EQ(UPDATE_ENDPOINT, ZEK_UPDATE_ENDPOINT_SETTING);
    return;
  }
  auto endpoint = url::parse(UPDATE_ENDPOINT);
  auto server = url::parse(DEFAULT_SERVER_URL);
  ASSERT_TRUE(endpoint && server);
  EXPECT_EQ(endpoint->scheme(), "http");
  EXPECT_EQ(endpoint->hostname(), server->hostname());
  EXPECT_FALSE(endpoint->port_number().has_value());
  EXPECT_EQ(endpoint->pathname(), "/releases/latest.json");
  EXPECT_EQ(endpoint->search(), "");
  EXPECT_EQ(endpoint->hash(), "");
  // Written as requested: no port (not even ":80"), no placeholder texts, nothing to normalise.
  EXPECT_EQ(endpoint->href(), UPDATE_ENDPOINT);
  EXPECT_EQ(UPDATE_ENDPOINT.find("{{"), std::string_view::npos);
  EXPECT_EQ(UPDATE_ENDPOINT.find("%7B"), std::string_view::npos);
}

// 152 characters of base64 of a minisign public key file: an untrusted comment line, then the
// key line, itself base64 of 42 bytes: "E" with "d" or "D", the 8-byte key id, the 32-byte
// Ed25519 key.
TEST(BuildSettings, TheUpdateKeyIsAMinisignPublicKeyFile) {
  EXPECT_EQ(UPDATE_PUBKEY.size(), 152u);
  auto file = strict_base64(UPDATE_PUBKEY);
  ASSERT_TRUE(file) << "not canonical standard base64";

  std::vector<std::string> lines;
  for (std::size_t start = 0; start < file->size();) {
    auto end = file->find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the last line has no line feed";
    lines.push_back(file->substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 2u) << *file;
  EXPECT_TRUE(lines[0].starts_with("untrusted comment: ")) << lines[0];
  EXPECT_EQ(lines[0].find('\r'), std::string::npos);

  auto key = strict_base64(lines[1]);
  ASSERT_TRUE(key) << lines[1];
  ASSERT_EQ(key->size(), 42u);
  EXPECT_EQ((*key)[0], 'E');
  EXPECT_TRUE((*key)[1] == 'd' || (*key)[1] == 'D') << (*key)[1];
}

}  // namespace
}  // namespace zek::config
