// Which response bodies the engine writes to a download's file as they were sent: the rule that
// decides whether a download's length can be checked. The engine's own behaviour for the same
// headers is shown in downloads_test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window_shell/content_coding.hpp"

namespace zek::window_shell {
namespace {

struct HeadersFree {
  void operator()(SoupMessageHeaders* headers) const { soup_message_headers_unref(headers); }
};

TEST(ContentCoding, OnlyABodyInCodingsTheDecoderKnowsAllOfIsDecoded) {
  struct Row {
    std::vector<const char*> encodings;  // one Content-Encoding header each
    const char* type;
    bool as_sent;
  } rows[] = {
      {{}, nullptr, true},
      {{"identity"}, nullptr, true},
      {{"x-none"}, nullptr, true},
      {{""}, nullptr, true},
      {{"gzip;q=1"}, nullptr, true},
      {{"gzip, x-none"}, nullptr, true},
      {{"identity, gzip"}, nullptr, true},
      {{"gzip"}, "application/gzip", true},
      {{"x-gzip"}, "application/x-gzip; charset=binary", true},
      {{"gzip"}, nullptr, false},
      {{"GZip"}, nullptr, false},
      {{" gzip "}, nullptr, false},
      {{"x-gzip"}, nullptr, false},
      {{"deflate"}, nullptr, false},
      {{"br"}, nullptr, false},
      {{"zstd"}, nullptr, false},
      {{"gzip, br"}, nullptr, false},
      {{"deflate"}, "application/gzip", false},
      {{"gzip"}, "text/plain", false},
      // Several headers make one list.
      {{"gzip", "deflate"}, nullptr, false},
      {{"gzip", "x-none"}, nullptr, true},
  };
  for (const auto& row : rows) {
    std::unique_ptr<SoupMessageHeaders, HeadersFree> headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    std::string shown;
    for (const char* encoding : row.encodings) {
      soup_message_headers_append(headers.get(), "Content-Encoding", encoding);
      shown += std::string("[") + encoding + "]";
    }
    if (row.type) soup_message_headers_append(headers.get(), "Content-Type", row.type);
    EXPECT_EQ(body_written_as_sent(headers.get()), row.as_sent) << shown << " " << (row.type ? row.type : "");
  }
  EXPECT_TRUE(body_written_as_sent(nullptr));
}

}  // namespace
}  // namespace zek::window_shell
