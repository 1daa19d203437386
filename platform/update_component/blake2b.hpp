#pragma once
// BLAKE2b-512 over bytes that come in pieces, as a prehashed minisign signature signs them.

#include <array>
#include <cstdint>
#include <span>

#include "platform/update_component/minisign.hpp"

namespace zek::update_component {

class Blake2b512Hasher {
 public:
  Blake2b512Hasher();
  void update(std::span<const std::uint8_t> bytes);
  // The hash of everything fed; the hasher is spent.
  Blake2b512 finish();

 private:
  // libsodium's crypto_generichash_state, kept opaque so that its header stays out of ours.
  alignas(64) std::array<unsigned char, 384> state_;
};

}  // namespace zek::update_component
