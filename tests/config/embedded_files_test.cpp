/*
 * Tests the table of files built into the program. `get` decodes a stored Brotli stream afresh on
 * each call and answers only an exact key. `enumerate` hands out the stored compressed bytes as
 * they are. `page_hashes` puts the hashes shared by all pages before those of one page. The
 * built-in page is checked two ways: against the page the build filled in, and against the source
 * page with only its placeholder value changed. `EmbeddedFileTable` can also be built from local
 * arrays, so decoding and hash lookup are tested on inputs made here.
 */
#include "src/config/embedded_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/url/url.hpp"
#include "src/config/identity.hpp"
#include "tests/support/compression.hpp"
#include "tests/support/files.hpp"

namespace zek::config {
namespace {

// Copies the file's text into bytes, so it compares element for element with what the table
// decodes.
std::vector<std::uint8_t> file_bytes(const char* path) {
  const std::string text = zek::testing::file_text(path);
  return {text.begin(), text.end()};
}

// dist/index.html as the build fills it in, before compression.
std::vector<std::uint8_t> embedded_page() { return file_bytes(ZEK_EMBEDDED_SETTINGS_PAGE); }

// A key must match exactly. A missing leading slash, other letter case, a shorter suffix, a
// trailing slash or space, the root and the empty key all find nothing; nothing falls back to the
// page.
TEST(BuiltinEmbeddedFiles, AnswerTheSettingsPageUnderItsExactKeyOnly) {
  auto table = builtin_embedded_files();
  auto page = table.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, embedded_page());

  for (std::string_view key : {"index.html", "/Index.html", "/index.htm", "/index.html/", "/", "", "/index.html "})
    EXPECT_FALSE(table.get(key).has_value()) << '"' << key << '"';
}

// The page is dist/index.html with its address placeholder naming the default server's host
// with port 5230, and not one other byte changed.
TEST(BuiltinEmbeddedFiles, HoldTheSourcePageWithThePlaceholderOfTheDefaultServer) {
  // The decoded page should differ from the source page only inside the placeholder attribute's
  // value.
  auto decoded = builtin_embedded_files().get("/index.html");
  ASSERT_TRUE(decoded.has_value());
  const std::string embedded(decoded->begin(), decoded->end());
  const auto source_bytes = file_bytes(ZEK_SOURCE_DIR "/dist/index.html");
  const std::string source(source_bytes.begin(), source_bytes.end());

  // Before the placeholder's value, the value, and after it.
  auto split = [](const std::string& page) {
    // Only the first `placeholder="` is used, and a second one fails the test. The value runs from
    // just after the opening quote to the next double quote, so the three parts joined give the
    // page again.
    constexpr std::string_view kAttribute = "placeholder=\"";
    auto start = page.find(kAttribute);
    EXPECT_NE(start, std::string::npos);
    EXPECT_EQ(page.find(kAttribute, start + 1), std::string::npos) << "more than one placeholder";
    start += kAttribute.size();
    auto end = page.find('"', start);
    return std::array<std::string, 3>{page.substr(0, start), page.substr(start, end - start), page.substr(end)};
  };
  const auto [embedded_before, embedded_value, embedded_after] = split(embedded);
  const auto [source_before, source_value, source_after] = split(source);
  EXPECT_EQ(embedded_before, source_before);
  EXPECT_EQ(embedded_after, source_after);
  auto server = url::parse(DEFAULT_SERVER_URL);
  ASSERT_TRUE(server) << server.error();
  EXPECT_EQ(embedded_value, "http://" + server->hostname() + ":5230");
}

// Two calls return equal bytes in different buffers, so a caller may change its copy without
// touching what the next `get` returns.
TEST(BuiltinEmbeddedFiles, DecodeAfreshIntoSeparateBuffers) {
  auto table = builtin_embedded_files();
  auto first = table.get("/index.html");
  auto second = table.get("/index.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_NE(first->data(), second->data());
}

// `enumerate` does not decode. The only entry's bytes are smaller than the page, and a one-entry
// table built from them decodes back to the page, so they form one complete Brotli stream.
TEST(BuiltinEmbeddedFiles, EnumerateTheStoredBytesWithoutDecoding) {
  auto table = builtin_embedded_files();
  auto entries = table.enumerate();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "/index.html");
  const auto stored = entries[0].second;
  EXPECT_LT(stored.size(), embedded_page().size());
  // The stored bytes are one Brotli stream that decodes to the page.
  const EmbeddedFile again[] = {{"/again", stored}};
  EXPECT_EQ(EmbeddedFileTable(again).get("/again"), embedded_page());
  // Enumerating hands out the same read-only bytes, not a copy.
  EXPECT_EQ(table.enumerate()[0].second.data(), stored.data());
}

// The built-in table carries no hashes, neither for its own page nor for a key it lacks.
TEST(BuiltinEmbeddedFiles, AllowNoContentSecurityHashes) {
  auto table = builtin_embedded_files();
  EXPECT_TRUE(table.page_hashes("/index.html").empty());
  EXPECT_TRUE(table.page_hashes("/other.html").empty());
}

// A table with no files, two hashes for all pages and one entry of its own for /index.html.
TEST(EmbeddedFileTable, AnswersTheHashesForAllPagesThenThoseOfThePageByItsExactKey) {
  const std::string_view all_pages[] = {"'sha256-all-1'", "'sha256-all-2'"};
  const std::string_view own[] = {"'sha256-own'"};
  const PageHashes by_page[] = {{"/index.html", own}};
  const EmbeddedFileTable table({}, all_pages, by_page);
  const std::vector<std::string> shared{"'sha256-all-1'", "'sha256-all-2'"};
  // The exact key gets the shared hashes in their given order, followed by its own.
  EXPECT_EQ(table.page_hashes("/index.html"),
            (std::vector<std::string>{"'sha256-all-1'", "'sha256-all-2'", "'sha256-own'"}));
  // Near misses of the key fall back to the shared list only.
  for (std::string_view key : {"/other.html", "index.html", "/Index.html", ""})
    EXPECT_EQ(table.page_hashes(key), shared) << '"' << key << '"';
}

TEST(EmbeddedFileTable, AnswersNothingForAStreamThatDoesNotDecode) {
  const std::string text(100000, 'z');  // decodes to far more than its stored length
  const std::string stream = zek::testing::brotli_compressed(text);
  const std::vector<std::uint8_t> good(stream.begin(), stream.end());
  // With more than one byte, the stream cut by one byte still holds bytes, so it tests something
  // other than the empty entry.
  ASSERT_GT(good.size(), 1u);
  const std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
  auto trailing = good;
  trailing.push_back(0);
  const std::vector<std::uint8_t> empty;
  const std::vector<std::uint8_t> not_brotli{'<', 'h', 't', 'm', 'l', '>'};

  const EmbeddedFile files[] = {
      {"/good", good}, {"/cut", cut}, {"/trailing", trailing}, {"/empty", empty}, {"/not-brotli", not_brotli},
  };
  // A stream cut short, one with a zero byte after its end, no bytes at all, and plain markup must
  // each give no value at all rather than partial output; only the intact stream decodes.
  EmbeddedFileTable table(files);
  auto decoded = table.get("/good");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(std::string(decoded->begin(), decoded->end()), text);
  for (std::string_view key : {"/cut", "/trailing", "/empty", "/not-brotli"})
    EXPECT_FALSE(table.get(key).has_value()) << key;
  // `enumerate` lists every entry, undecodable ones too, since it only hands out the stored bytes.
  EXPECT_EQ(table.enumerate().size(), std::size(files));
}

}  // namespace
}  // namespace zek::config
