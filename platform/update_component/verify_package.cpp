#include "platform/update_component/verify_package.hpp"

#include "platform/update_component/base64.hpp"
#include "platform/update_component/minisign.hpp"
#include "platform/url/utf8.hpp"

namespace zek::update_component {
namespace {

// The text of a minisign file given as base64.
std::expected<std::string, std::string> decode_file_text(std::string_view base64) {
  auto bytes = decode_base64(base64);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(bytes->begin(), bytes->end());
  if (!url::is_well_formed_utf8(text))
    return std::unexpected("The signature " + std::string(base64) +
                           " could not be decoded, please check if it is a valid base64 string. Use the contents "
                           "of the release's .sig file as the signature text.");
  return text;
}

}  // namespace

std::expected<void, std::string> verify_package(std::string_view pubkey, std::string_view signature,
                                                std::span<const std::uint8_t> package) {
  auto key_text = decode_file_text(pubkey);
  if (!key_text) return std::unexpected(std::move(key_text.error()));
  auto key = read_public_key(*key_text);
  if (!key) return std::unexpected(std::move(key.error()));

  auto signature_text = decode_file_text(signature);
  if (!signature_text) return std::unexpected(std::move(signature_text.error()));
  auto parsed = read_signature(*signature_text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));

  return verify_signature(*key, *parsed, package);
}

}  // namespace zek::update_component
