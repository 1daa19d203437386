#pragma once
// Keys and signatures made by the real minisign tool, in the forms the update settings and the
// release manifest carry them: base64 of the whole key file and of the whole signature file.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zek::testing {

// Runs the minisign tool with the arguments; throws when it fails or runs past the limit.
void run_minisign(const std::vector<std::string>& arguments, std::chrono::seconds limit = std::chrono::seconds(60));

struct SigningKey {
  std::filesystem::path secret_file;
  std::filesystem::path public_file;
  std::string pubkey;  // base64 of the public key file
};

// A key without password (minisign -G -W) in the folder, under the name.
SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name);

enum class SignatureForm { Prehashed, Legacy };

// The base64 of the signature file that minisign -S writes for the file (-l for Legacy).
std::string sign_file(const SigningKey& key, const std::filesystem::path& file,
                      SignatureForm form = SignatureForm::Prehashed);

// Writes the bytes to a file in the folder and signs that.
std::string sign_bytes(const SigningKey& key, const std::filesystem::path& folder, std::string_view bytes,
                       SignatureForm form = SignatureForm::Prehashed);

std::string base64(std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zek::testing
