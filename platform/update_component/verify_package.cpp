/*
 * Verifies a package's minisign signature. PackageCheck decodes and reads the key and the
 * signature when it is constructed. For a prehashed signature it starts a BLAKE2b-512 hasher that
 * take() feeds as bytes arrive, and result() verifies the digest. For a legacy signature result()
 * needs the whole package, which verify_package_file maps from the file and verify_package already
 * has in memory.
 */
#include "platform/update_component/verify_package.hpp"

#include "platform/os_error/os_error.hpp"
#include "platform/update_component/base64.hpp"
#include "platform/update_component/file_mapping.hpp"
#include "platform/url/utf8.hpp"

namespace zek::update_component {
namespace {

// The text of a minisign file given as base64.
std::expected<std::string, std::string> decode_file_text(std::string_view base64) {
  auto bytes = decode_base64(base64);
  // The base64 decoder's error text is passed on unchanged.
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(bytes->begin(), bytes->end());
  // The same message serves the key and the signature, and it quotes the base64 input as given.
  if (!url::is_well_formed_utf8(text))
    return std::unexpected("The signature " + std::string(base64) +
                           " could not be decoded, please check if it is a valid base64 string. Use the contents "
                           "of the release's .sig file as the signature text.");
  return text;
}

std::expected<std::pair<MinisignPublicKey, MinisignSignature>, std::string> read_key_and_signature(
    std::string_view pubkey, std::string_view signature) {
  // The key is read before the signature, so when both are bad the key's error is the one kept.
  auto key_text = decode_file_text(pubkey);
  if (!key_text) return std::unexpected(std::move(key_text.error()));
  auto key = read_public_key(*key_text);
  if (!key) return std::unexpected(std::move(key.error()));

  auto signature_text = decode_file_text(signature);
  if (!signature_text) return std::unexpected(std::move(signature_text.error()));
  auto parsed = read_signature(*signature_text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return std::pair{*key, std::move(*parsed)};
}

}  // namespace

PackageCheck::PackageCheck(std::string_view pubkey, std::string_view signature)
    : read_(read_key_and_signature(pubkey, signature)) {
  // Only a prehashed signature that was read well gets a hasher; in every other case take()
  // ignores the bytes.
  if (read_ && is_prehashed(read_->second)) hasher_.emplace();
}

void PackageCheck::take(std::span<const std::uint8_t> bytes) {
  if (hasher_) hasher_->update(bytes);
}

bool PackageCheck::needs_package() const { return read_ && !hasher_; }

std::expected<void, std::string> PackageCheck::result(std::span<const std::uint8_t> package) {
  if (!read_) return std::unexpected(read_.error());
  const auto& [key, signature] = *read_;
  // With a hasher the package argument is ignored: an empty span goes with the digest.
  if (hasher_) return verify_signature(key, signature, {}, hasher_->finish());
  return verify_signature(key, signature, package);
}

std::expected<void, std::string> verify_package(std::string_view pubkey, std::string_view signature,
                                                std::span<const std::uint8_t> package) {
  PackageCheck check(pubkey, signature);
  // For a prehashed signature take() hashes the package; for a legacy one it does nothing and
  // result() reads the package, so it is passed both times.
  check.take(package);
  return check.result(package);
}

std::expected<void, std::string> verify_package_file(PackageCheck& check, const PackageFile& package) {
  // A prehashed signature, or one that failed to read, needs no mapping: the result comes from the
  // hash or from the kept error.
  if (!check.needs_package()) return check.result();
  // The mapping covers package.size bytes of the package's descriptor.
  auto mapping = FileMapping::map(package.file.get(), package.size);
  if (!mapping) return std::unexpected(os_error::text(mapping.error()));
  return check.result(mapping->bytes());
}

}  // namespace zek::update_component
