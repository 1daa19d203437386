// The form of page messages, read before any check: deep nesting, lone surrogates, the members.
#include <gtest/gtest.h>

#include "platform/window_shell/bridge_message.hpp"

namespace zek::window_shell {
namespace {

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string call_with_args(const std::string& args) {
  return R"({"key":"k","cmd":"x","args":)" + args + "}";
}

TEST(PageMessage, ReadsTheMembersOfACall) {
  auto message = parse_page_message(R"({"key":"k","cmd":"set_mode","args":{"mode":"local"}})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->command, "set_mode");
  EXPECT_EQ(message->key, "k");
  EXPECT_EQ(std::get<json::Value>(message->arguments), json::Value({{"mode", "local"}}));

  auto bytes = parse_page_message(R"({"cmd":"b","bytes":"AAF/gP8=","key":"k"})");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->arguments), (Bytes{0, 1, 127, 128, 255}));
}

TEST(PageMessage, ADeepMessageIsRefusedWithoutRecursion) {
  // With no key at all; once this crashed the client.
  EXPECT_FALSE(parse_page_message(R"({"cmd":"x","key":"","args":)" + nested_arrays(200000) + "}"));
  EXPECT_FALSE(parse_page_message(call_with_args(nested_arrays(kMaxMessageDepth))));  // one more: the message
  auto deepest = parse_page_message(call_with_args(nested_arrays(kMaxMessageDepth - 1)));
  ASSERT_TRUE(deepest);
  EXPECT_TRUE(std::get<json::Value>(deepest->arguments).is_array());
}

TEST(PageMessage, LoneSurrogatesReadAsTheReplacementCharacter) {
  struct Case {
    const char* escaped;  // inside the JSON string
    const char* read;     // UTF-8
  } cases[] = {
      {R"(\ud83d)", "\uFFFD"},
      {R"(\uD83Dx)", "\uFFFDx"},
      {R"(\udc00)", "\uFFFD"},
      {R"(a\ude00\ud83d)", "a\uFFFD\uFFFD"},
      {R"(\ud83d\ud83d\ude00)", "\uFFFD\U0001F600"},
      {R"(\ud83d\u0041)", "\uFFFDA"},
      {R"(\ud83d\n)", "\uFFFD\n"},
      {R"(\ud83d\ude00)", "\U0001F600"},
      {R"(\\ud83d)", "\\ud83d"},
      {R"(\\\ud83d)", "\\\uFFFD"},
      {R"(\u00e9\"\/)", "\u00E9\"/"},
  };
  for (const auto& c : cases) {
    auto message = parse_page_message(call_with_args(std::string("{\"x\":\"") + c.escaped + "\"}"));
    ASSERT_TRUE(message) << c.escaped;
    EXPECT_EQ(std::get<json::Value>(message->arguments)["x"], c.read) << c.escaped;
  }
  // In names as well, and the text itself is copied only when it must change.
  auto named = parse_page_message(call_with_args(R"({"\udc01":1})"));
  ASSERT_TRUE(named);
  EXPECT_TRUE(std::get<json::Value>(named->arguments).contains("\uFFFD"));
  std::string storage;
  std::string_view plain = R"({"a":"\u0041"})";
  EXPECT_EQ(with_lone_surrogates_replaced(plain, storage).data(), plain.data());
  // Escapes that are no escapes stay for the reader to refuse.
  EXPECT_FALSE(parse_page_message(call_with_args(R"("\ud83")")));
  EXPECT_FALSE(parse_page_message(call_with_args(R"("\ud83d\u12")")));
}

}  // namespace
}  // namespace zek::window_shell
