/*
 * Checks minisign signatures with libsodium's Ed25519 and BLAKE2b. The key ids must match first.
 * The algorithm then decides whether the data itself or its BLAKE2b-512 digest is the signed
 * message. Last, the global signature must cover the signature bytes followed by the trusted
 * comment. Each call initialises libsodium before anything else.
 */
#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "platform/update_component/minisign.hpp"

namespace zek::update_component {
namespace {

// A failed initialisation is thrown rather than returned as one of verify_signature's error
// strings.
void require_sodium() {
  // sodium_init is safe to call from several threads and more than once.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

bool ed25519_valid(const std::array<std::uint8_t, 64>& signature, std::span<const std::uint8_t> message,
                   const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

}  // namespace

bool is_prehashed(const MinisignSignature& signature) {
  return signature.algorithm[0] == 'E' && signature.algorithm[1] == 'D';
}

std::expected<void, std::string> verify_signature(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                  std::span<const std::uint8_t> data,
                                                  const std::optional<Blake2b512>& data_hash) {
  require_sodium();
  if (key.key_id != signature.key_id)
    return std::unexpected("The signature was created with a different key than the one provided");

  // The key id check comes first, so a key mismatch is reported even when the algorithm is also
  // unknown.
  const bool prehashed = is_prehashed(signature);
  const bool legacy = signature.algorithm[0] == 'E' && signature.algorithm[1] == 'd';
  if (!prehashed && !legacy) return std::unexpected("Unexpected signature algorithm");

  Blake2b512 digest;
  std::span<const std::uint8_t> signed_message = data;
  if (prehashed) {
    // 64 bytes is libsodium's largest generichash output, which is full BLAKE2b-512, made here
    // without a key.
    static_assert(sizeof(Blake2b512) == crypto_generichash_BYTES_MAX);
    // A given hash is used as it stands, and data is then not read.
    if (data_hash)
      digest = *data_hash;
    else
      crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    signed_message = digest;
  }
  if (!ed25519_valid(signature.signature, signed_message, key.key))
    return std::unexpected("The signature verification failed");

  // The trusted comment counts only once the global signature holds for it.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  // The message is the 64 signature bytes directly followed by the comment bytes, with no
  // separator; a 10-character comment gives 74 bytes.
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (!ed25519_valid(signature.global_signature, global_message, key.key))
    return std::unexpected("The signature verification failed");
  return {};
}

}  // namespace zek::update_component
