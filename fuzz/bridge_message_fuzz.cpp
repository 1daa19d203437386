// libFuzzer target for the reader of page messages. Beyond crashes it checks that an accepted
// message's arguments nest within the bound, that its fields written as a message again read back
// equal, and that the repair of lone surrogates keeps the text's length and leaves nothing for a
// second pass to repair.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/support/base64_text.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/json_shape.hpp"
#include "platform/window_shell/bridge_message.hpp"

namespace {

namespace shell = zek::window_shell;
using zek::fuzz::require;

std::string written(const shell::PageMessage& message) {
  std::string text = "{\"cmd\":" + zek::json::quote(message.command) + ",\"key\":" + zek::json::quote(message.key);
  if (const auto* args = std::get_if<zek::json::Value>(&message.arguments))
    return text + ",\"args\":" + args->dump() + "}";
  return text + ",\"bytes\":\"" + zek::fuzz::base64(std::get<shell::Bytes>(message.arguments)) + "\"}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string storage, second_storage;
  const std::string_view repaired = shell::with_lone_surrogates_replaced(text, storage);
  require(repaired.size() == text.size(), "the repair changed the length");
  require(shell::with_lone_surrogates_replaced(repaired, second_storage) == repaired,
          "a repaired text needs repair again", repaired);

  auto message = shell::parse_page_message(text);
  if (!message) return 0;
  // The message object itself is one level.
  if (const auto* args = std::get_if<zek::json::Value>(&message->arguments))
    require(zek::fuzz::depth_of(*args) < shell::kMaxMessageDepth, "the arguments nest beyond the bound");
  const std::string again_text = written(*message);
  auto again = shell::parse_page_message(again_text);
  require(again && again->command == message->command && again->key == message->key &&
              again->arguments == message->arguments,
          "the message written again reads back otherwise", again_text);
  return 0;
}
