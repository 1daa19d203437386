#pragma once
// Minisign public keys and signatures (https://jedisct1.github.io/minisign/), read from the text
// of their files and checked with Ed25519 over libsodium.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zek::update_component {

using KeyId = std::array<std::uint8_t, 8>;
// What a prehashed ("ED") signature signs: the data's BLAKE2b-512.
using Blake2b512 = std::array<std::uint8_t, 64>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  std::array<std::uint8_t, 2> algorithm{};  // "Ed": the data itself is signed; "ED": its BLAKE2b-512
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the third line after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature and trusted comment
};

// A comment line, then the base64 of "Ed", the key id and the key, and an optional line feed.
// Errors: "Invalid encoding in minisign data"; "This signature algorithm is not supported by
// this implementation" for a key of another algorithm than "Ed".
std::expected<MinisignPublicKey, std::string> read_public_key(std::string_view text);

// Four lines: untrusted comment, signature, "trusted comment: " and its text, global signature.
// Error: "Invalid encoding in minisign data".
std::expected<MinisignSignature, std::string> read_signature(std::string_view text);

// "ED": the signature is made over the data's BLAKE2b-512, which can be fed as the data arrives.
bool is_prehashed(const MinisignSignature& signature);

// The key ids, the signature's algorithm, the signature over the data, then the global
// signature. For a prehashed signature, data_hash is the data's BLAKE2b-512 when it was made
// already (data is then not read); otherwise it is made from data. Errors: "The signature was
// created with a different key than the one provided", "Unexpected signature algorithm", "The
// signature verification failed".
std::expected<void, std::string> verify_signature(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                  std::span<const std::uint8_t> data,
                                                  const std::optional<Blake2b512>& data_hash = std::nullopt);

}  // namespace zek::update_component
