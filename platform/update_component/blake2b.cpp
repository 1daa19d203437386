/*
 * Computes an unkeyed 64-byte BLAKE2b hash with libsodium over data fed in pieces, keeping
 * libsodium's state in a raw aligned buffer of the class. Construct, call update any number of
 * times, then finish once.
 */
#include "platform/update_component/blake2b.hpp"

#include <sodium.h>

#include <stdexcept>

namespace zek::update_component {
namespace {

// Guards the opaque buffer: the state must fit in its 384 bytes and its 64-byte alignment.
static_assert(sizeof(crypto_generichash_state) <= 384 && alignof(crypto_generichash_state) <= 64);

crypto_generichash_state* state_of(std::array<unsigned char, 384>& bytes) {
  return reinterpret_cast<crypto_generichash_state*>(bytes.data());
}

}  // namespace

Blake2b512Hasher::Blake2b512Hasher() {
  // Also picks the fastest BLAKE2b code for this processor.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  // No key, and an output length equal to Blake2b512's size, 64 bytes.
  crypto_generichash_init(state_of(state_), nullptr, 0, std::tuple_size_v<Blake2b512>);
}

void Blake2b512Hasher::update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(state_of(state_), bytes.data(), bytes.size());
}

Blake2b512 Blake2b512Hasher::finish() {
  Blake2b512 hash;
  crypto_generichash_final(state_of(state_), hash.data(), hash.size());
  return hash;
}

}  // namespace zek::update_component
