// Verification of release packages with keys and signatures made by the real minisign tool.
#include "platform/update_component/verify_package.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/update_component/base64.hpp"
#include "platform/update_component/byte_span.hpp"
#include "tests/update_install/installer_fixture.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace zek::update_component {
namespace {

using testing::base64;
using testing::SignatureForm;

// A malformed fixture throws and stops the test, rather than feeding undecoded text into a
// comparison.
std::string unbase64(std::string_view text) {
  auto bytes = decode_base64(text);
  if (!bytes) throw std::runtime_error(bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

// Splits on LF only, so any CR stays in its line. A trailing newline adds no empty last part:
// "a\nb\n" and "a\nb" both give {a, b}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Every part gets its own LF, so joined(lines(t)) returns t whenever t ends in a newline.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += part + "\n";
  return out;
}

// The file given as base64, with one of its lines replaced.
std::string with_line(const std::string& file_base64, std::size_t index, std::string line) {
  auto parts = lines(unbase64(file_base64));
  parts.at(index) = std::move(line);
  return base64(joined(parts));
}

// The base64 line of a file given as base64, with its first two bytes replaced.
std::string with_algorithm(const std::string& file_base64, std::size_t line, std::string_view algorithm) {
  // There are two layers of base64. The outer decode gives the file, the chosen line decodes to
  // the key or signature bytes, and their first two bytes are replaced, e.g. Ed with ED, before
  // both layers are encoded again.
  auto inner = unbase64(lines(unbase64(file_base64)).at(line));
  inner.replace(0, 2, algorithm);
  return with_line(file_base64, line, base64(inner));
}

class VerifyPackage : public ::testing::Test {
 protected:
  // Reduces a result to "verified" or its error text, so each expectation is a single string
  // comparison.
  static std::string verified(std::string_view pubkey, std::string_view signature, std::string_view package) {
    auto result = verify_package(pubkey, signature, byte_span(package));
    return result ? "verified" : result.error();
  }
  static std::string sign(std::string_view package, SignatureForm form = SignatureForm::Prehashed) {
    // Signs with the shared release key from test_keys and writes the signed file into that key's
    // folder.
    return testing::sign_bytes(testing::test_keys().release, testing::test_keys().folder.path(), package, form);
  }

  const testing::SigningKey& key_ = testing::test_keys().release;
  const testing::SigningKey& other_key_ = testing::test_keys().other;
};

constexpr std::string_view kPackage = "#!/bin/sh\necho installing 晴川\n";

TEST_F(VerifyPackage, AcceptsPrehashedAndLegacySignaturesAndRefusesAnyChange) {
  const auto prehashed = sign(kPackage);
  const auto legacy = sign(kPackage, SignatureForm::Legacy);
  EXPECT_EQ(verified(key_.pubkey, prehashed, kPackage), "verified");
  EXPECT_EQ(verified(key_.pubkey, legacy, kPackage), "verified");
  // An empty package still carries a valid signature.
  EXPECT_EQ(verified(key_.pubkey, sign(""), ""), "verified");

  std::string changed(kPackage);
  // Flipping the lowest bit of one byte is the smallest change; both forms must catch it.
  changed[3] ^= 0x01;
  EXPECT_EQ(verified(key_.pubkey, prehashed, changed), "The signature verification failed");
  EXPECT_EQ(verified(key_.pubkey, legacy, changed), "The signature verification failed");
  EXPECT_EQ(verified(key_.pubkey, prehashed, ""), "The signature verification failed");
  EXPECT_EQ(verified(key_.pubkey, prehashed, std::string(kPackage) + "\n"), "The signature verification failed");

  // The trusted comment is covered by the global signature.
  EXPECT_EQ(verified(key_.pubkey, with_line(prehashed, 2, "trusted comment: timestamp:0\tfile:other"), kPackage),
            "The signature verification failed");
  // A prehashed signature presented as legacy, and the other way round, signs something else.
  EXPECT_EQ(verified(key_.pubkey, with_algorithm(prehashed, 1, "Ed"), kPackage), "The signature verification failed");
  EXPECT_EQ(verified(key_.pubkey, with_algorithm(legacy, 1, "ED"), kPackage), "The signature verification failed");
}

TEST_F(VerifyPackage, APackageFileIsCheckedFromItsPiecesAsTheyArriveOrFromTheFile) {
  // The package is 33 + 100000 = 100033 bytes, so the 4096-byte pieces below number 25, the last
  // holding 1729 bytes.
  const std::string package = std::string(kPackage) + std::string(100000, '\x01');
  std::string changed = package;
  // The change falls in piece 12, counting from zero (50000 / 4096 = 12).
  changed[50000] ^= 0x01;
  for (auto form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    const auto signature = sign(package, form);
    for (const auto& [bytes, verdict] : {std::pair{package, "verified"}, {changed, "The signature verification failed"}}) {
      PackageCheck check(key_.pubkey, signature);
      // needs_package is true only for the legacy form. The test feeds the pieces and passes the
      // file in both cases, and both forms must reach the same verdict.
      EXPECT_EQ(check.needs_package(), form == SignatureForm::Legacy);
      for (std::size_t at = 0; at < bytes.size(); at += 4096)
        check.take(byte_span(std::string_view(bytes).substr(at, 4096)));
      const auto result = verify_package_file(check, testing::package_file(bytes, testing::test_keys().folder.path()));
      EXPECT_EQ(result ? "verified" : result.error(), verdict) << (form == SignatureForm::Legacy ? "legacy" : "prehashed");
    }
  }
  // What does not read is told only by the result.
  PackageCheck unreadable(key_.pubkey, "AAAA");
  // An unreadable signature claims no need for the package and takes pieces without complaint; its
  // error shows only in result().
  EXPECT_FALSE(unreadable.needs_package());
  unreadable.take(byte_span(kPackage));
  EXPECT_EQ(unreadable.result().error(), "Invalid encoding in minisign data");
}

TEST_F(VerifyPackage, KeysAndAlgorithmsAreCheckedInOrder) {
  const auto signature = sign(kPackage);
  EXPECT_EQ(verified(other_key_.pubkey, signature, kPackage),
            "The signature was created with a different key than the one provided");
  // With the right key, a changed algorithm id is the error reported.
  EXPECT_EQ(verified(key_.pubkey, with_algorithm(signature, 1, "Ex"), kPackage), "Unexpected signature algorithm");
  // The key ids before the signature's algorithm.
  EXPECT_EQ(verified(other_key_.pubkey, with_algorithm(signature, 1, "Ex"), kPackage),
            "The signature was created with a different key than the one provided");
  // A key of another algorithm is refused when it is read, before the signature is looked at.
  EXPECT_EQ(verified(with_algorithm(key_.pubkey, 1, "ED"), "not base64!", kPackage),
            "This signature algorithm is not supported by this implementation");
}

TEST_F(VerifyPackage, TextsThatAreNotBase64OrNotUtf8OrNotMinisignFiles) {
  const auto signature = sign(kPackage);
  // The key text first, then the signature text.
  EXPECT_EQ(verified("not base64!", "neither", kPackage), "Invalid symbol 32, offset 3.");
  // An extra "=" after the signature text is reported as symbol 61 at an offset equal to the
  // text's old length, counting from 0.
  EXPECT_EQ(verified(key_.pubkey, signature + "=", kPackage),
            "Invalid symbol 61, offset " + std::to_string(signature.size()) + ".");

  // This is valid base64 whose decoded bytes are not UTF-8. It gives the same message naming that
  // text, whether it is passed as the key or as the signature.
  const auto not_utf8 = base64("untrusted comment: \xff\xfe\n");
  const std::string not_utf8_text = "The signature " + not_utf8 +
                                    " could not be decoded, please check if it is a valid base64 string. Use the "
                                    "contents of the release's .sig file as the signature text.";
  EXPECT_EQ(verified(not_utf8, signature, kPackage), not_utf8_text);
  EXPECT_EQ(verified(key_.pubkey, not_utf8, kPackage), not_utf8_text);

  // Index 1 is the key line of the public key file, the base64 key under its comment line.
  const auto key_line = lines(unbase64(key_.pubkey)).at(1);
  const auto signature_lines = lines(unbase64(signature));
  // Each variant breaks one rule of the key file's shape. Removing four base64 characters drops
  // three bytes, so the key no longer decodes to 42.
  const std::string malformed_keys[] = {
      "",
      key_line,                                          // no comment line
      "untrusted comment: x\n" + key_line + "\nmore\n",  // a third line
      "untrusted comment: x\n" + key_line.substr(4),     // not 42 bytes
      "untrusted comment: x\n" + key_line + "=",         // not base64
  };
  for (const auto& text : malformed_keys)
    EXPECT_EQ(verified(base64(text), signature, kPackage), "Invalid encoding in minisign data") << text;

  // Each variant has a single fault: a missing fourth line, a fifth line, a trusted comment
  // without its space, a signature line cut to 96 characters, a trailing space on the last line,
  // or the signature line placed where the last line belongs.
  const std::vector<std::string> malformed_signatures[] = {
      {signature_lines[0], signature_lines[1], signature_lines[2]},
      {signature_lines[0], signature_lines[1], signature_lines[2], signature_lines[3], "extra"},
      {signature_lines[0], signature_lines[1], "trusted comment:" + signature_lines[2].substr(17), signature_lines[3]},
      {signature_lines[0], signature_lines[1].substr(0, 96), signature_lines[2], signature_lines[3]},
      {signature_lines[0], signature_lines[1], signature_lines[2], signature_lines[3] + " "},
      {signature_lines[0], signature_lines[1], signature_lines[2], signature_lines[1]},
  };
  for (const auto& parts : malformed_signatures)
    EXPECT_EQ(verified(key_.pubkey, base64(joined(parts)), kPackage), "Invalid encoding in minisign data")
        << joined(parts);

  // CR LF line ends and a missing last line feed read the same.
  std::string crlf;
  for (const auto& line : signature_lines) crlf += line + "\r\n";
  EXPECT_EQ(verified(key_.pubkey, base64(crlf), kPackage), "verified");
  // Removing the final CR LF leaves the last line unterminated, and it still verifies.
  EXPECT_EQ(verified(key_.pubkey, base64(crlf.substr(0, crlf.size() - 2)), kPackage), "verified");
}

}  // namespace
}  // namespace zek::update_component
