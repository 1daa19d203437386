#pragma once
// Verification of a downloaded release package against the key of the update settings.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace zek::update_component {

// pubkey and signature are base64 texts of a minisign public-key file and of a signature file.
// In this order: the key text and then the signature text are each decoded (base64_decode's
// texts), taken as UTF-8 and read (read_public_key, read_signature); then verify_signature.
std::expected<void, std::string> verify_package(std::string_view pubkey, std::string_view signature,
                                                std::span<const std::uint8_t> package);

}  // namespace zek::update_component
