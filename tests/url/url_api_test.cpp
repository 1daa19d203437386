// The parts of zek::url::Url that the WPT tables do not reach: the typed accessors.
#include <gtest/gtest.h>

#include <optional>

#include "platform/url/url.hpp"

namespace {

// Each row gives an input and what the typed accessors should return. port_number is nullopt both
// when no port is written and when the written port is the scheme's default (https with 443),
// while an explicit 0 stays 0.
struct AccessorCase {
  const char* input;
  const char* scheme;
  bool is_special;
  bool has_opaque_path;
  std::optional<std::uint16_t> port_number;
};

TEST(UrlAccessors, TypedValuesFollowTheRecord) {
  const AccessorCase cases[] = {
      {"http://example.com:8080/a", "http", true, false, 8080},
      {"https://example.com:443/", "https", true, false, std::nullopt},  // default port
      {"ws://h:0", "ws", true, false, 0},
      {"FILE:///c:/x", "file", true, false, std::nullopt},
      {"mailto:someone@example.com", "mailto", false, true, std::nullopt},
      {"sc://h:65535/p", "sc", false, false, 65535},
  };
  for (const AccessorCase& c : cases) {
    SCOPED_TRACE(c.input);
    auto url = zek::url::parse(c.input);
    // ASSERT_TRUE returns from the whole test body, so a failed parse ends every later case,
    // printing the parser's error text.
    ASSERT_TRUE(url) << url.error();
    // The scheme comes back in lower case, as the FILE row expects "file".
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->is_special(), c.is_special);
    EXPECT_EQ(url->has_opaque_path(), c.has_opaque_path);
    EXPECT_EQ(url->port_number(), c.port_number);
  }
}

}  // namespace
