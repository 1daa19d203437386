// libFuzzer target for the minisign readers, given the text of a key or signature file. Beyond
// crashes it checks that an accepted key or signature, written back as a file, reads back the
// same; that a signature verifies against the seeds' key and package only with a trusted comment
// that key signed; that verifying the text as a release's base64 signature comes to the same
// result; and that every failure is one of the documented texts.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/base64_text.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/documented_errors.hpp"
#include "platform/update_component/minisign.hpp"
#include "platform/update_component/verify_package.hpp"
#include "platform/url/utf8.hpp"

namespace {

namespace update = zek::update_component;
using zek::fuzz::is_one_of;
using zek::fuzz::require;

// The key that signed the seeds (fuzz/seeds/minisign) and the package they sign.
constexpr std::string_view kKeyFile =
    "untrusted comment: minisign public key 48760D5CAF26A9AC\n"
    "RWSsqSavXA12SPfYY0NphUde8q4XWarPZ/I+ms+d+Ha2gOtPUKozH/W+\n";
constexpr std::string_view kPackage = "a package signed for the fuzz seeds\n";
constexpr std::string_view kSignedComments[] = {"prehashed seed", "legacy seed"};

constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";

template <typename... Parts>
std::string base64_of(const Parts&... parts) {
  std::vector<std::uint8_t> bytes;
  (bytes.insert(bytes.end(), std::begin(parts), std::end(parts)), ...);
  return zek::fuzz::base64(bytes);
}

void check_key(std::string_view text) {
  auto key = update::read_public_key(text);
  if (!key) {
    require(key.error() == kInvalidEncoding ||
                key.error() == "This signature algorithm is not supported by this implementation",
            "undocumented key error", key.error());
    return;
  }
  const std::string written =
      "untrusted comment: written back\n" + base64_of(std::string_view("Ed"), key->key_id, key->key) + "\n";
  auto again = update::read_public_key(written);
  require(again && again->key_id == key->key_id && again->key == key->key, "a key reads back otherwise", written);
}

std::expected<update::MinisignSignature, std::string> checked_signature(std::string_view text) {
  auto signature = update::read_signature(text);
  if (!signature) {
    require(signature.error() == kInvalidEncoding, "undocumented signature error", signature.error());
    return signature;
  }
  const std::string written = "untrusted comment: written back\n" +
                              base64_of(signature->algorithm, signature->key_id, signature->signature) +
                              "\ntrusted comment: " + signature->trusted_comment + "\n" +
                              zek::fuzz::base64(signature->global_signature) + "\n";
  auto again = update::read_signature(written);
  require(again && again->algorithm == signature->algorithm && again->key_id == signature->key_id &&
              again->signature == signature->signature && again->trusted_comment == signature->trusted_comment &&
              again->global_signature == signature->global_signature,
          "a signature reads back otherwise", written);
  return signature;
}

bool is_verification_error(std::string_view text) {
  return is_one_of(text, {"The signature was created with a different key than the one provided",
                          "Unexpected signature algorithm", "The signature verification failed"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const update::MinisignPublicKey key = [] {
    auto read = update::read_public_key(kKeyFile);
    if (!read) zek::fuzz::fail("the seeds' key does not read", read.error());
    return *read;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto package = std::span(reinterpret_cast<const std::uint8_t*>(kPackage.data()), kPackage.size());
  check_key(text);

  auto signature = checked_signature(text);
  std::expected<void, std::string> verified = std::unexpected(std::string(kInvalidEncoding));
  if (signature) {
    verified = update::verify_signature(key, *signature, package);
    if (verified) {
      require(std::ranges::find(kSignedComments, signature->trusted_comment) != std::end(kSignedComments),
              "verified with a trusted comment the key never signed", signature->trusted_comment);
    } else {
      require(is_verification_error(verified.error()), "undocumented verification error", verified.error());
    }
  }

  // As a release gives them: the key and the signature file as base64, the file taken as UTF-8.
  const std::string signature_base64 = zek::fuzz::base64(text);
  auto released = update::verify_package(zek::fuzz::base64(kKeyFile), signature_base64, package);
  if (zek::url::is_well_formed_utf8(text)) {
    require(released.has_value() == verified.has_value() && (released || released.error() == verified.error()),
            "a release's signature verifies otherwise than its file", released ? "" : released.error());
  } else {
    require(!released && released.error() == "The signature " + signature_base64 +
                                                 " could not be decoded, please check if it is a valid base64 "
                                                 "string. Use the contents of the release's .sig file as the "
                                                 "signature text.",
            "a text that is not UTF-8 fails otherwise", released ? "" : released.error());
  }
  return 0;
}
