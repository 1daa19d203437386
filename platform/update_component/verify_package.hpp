#pragma once
// Verification of a downloaded release package against the key of the update settings.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/update_component/blake2b.hpp"
#include "platform/update_component/minisign.hpp"
#include "platform/update_component/package_file.hpp"

namespace zek::update_component {

// The check of one package, made ready before its bytes arrive, so that a prehashed signature's
// hash is fed as they do and the verdict follows the last byte at once.
class PackageCheck {
 public:
  // pubkey and signature are base64 texts of a minisign public-key file and of a signature file.
  // In this order: the key text and then the signature text are each decoded (base64_decode's
  // texts), taken as UTF-8 and read (read_public_key, read_signature); what fails is kept for
  // result().
  PackageCheck(std::string_view pubkey, std::string_view signature);

  // The package's next bytes, in order; hashed only for a prehashed signature read well.
  void take(std::span<const std::uint8_t> bytes);
  // result() needs the whole package once more: a legacy signature, read well.
  bool needs_package() const;
  // Once every byte was taken, and only once: the first reading error, else verify_signature
  // over the hash fed, or over the package for a legacy signature.
  std::expected<void, std::string> result(std::span<const std::uint8_t> package = {});

 private:
  std::expected<std::pair<MinisignPublicKey, MinisignSignature>, std::string> read_;
  std::optional<Blake2b512Hasher> hasher_;
};

// The whole package at once.
std::expected<void, std::string> verify_package(std::string_view pubkey, std::string_view signature,
                                                std::span<const std::uint8_t> package);

// The check's result for the package file whose every byte it took; a legacy signature is checked
// over a read-only mapping of the file (the OS error text when it cannot be mapped).
std::expected<void, std::string> verify_package_file(PackageCheck& check, const PackageFile& package);

}  // namespace zek::update_component
