/*
 * Runs the minisign program whose path is ZEK_MINISIGN to make password-less keys and signatures
 * as files, then reads each file back whole and base64-encodes it with libsodium's original
 * alphabet. make_signing_key and sign_file both go through run_minisign, which throws on a timeout
 * or a non-zero exit, so a caller never gets a key or signature from a failed run. sign_bytes
 * first writes its bytes to a numbered file in the given folder and then signs that file like any
 * other.
 */
#include "tests/update_install/minisign_fixture.hpp"

#include <sodium.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace zek::testing {

void run_minisign(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
  std::vector<std::string> argv{ZEK_MINISIGN};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto done = run(argv, {}, limit);
  if (done.timed_out || done.status.code != 0) throw std::runtime_error("minisign failed: " + done.out + done.err);
}

std::string base64(std::string_view bytes) {
  // The length libsodium reports counts a trailing NUL: 3 input bytes give 5 here, and pop_back
  // below leaves the 4 base64 characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  if (!write_file_text(path, bytes)) throw std::runtime_error("cannot write " + path.string());
}

SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name) {
  SigningKey key{folder / (name + ".key"), folder / (name + ".pub"), {}};
  // -W leaves the secret key unencrypted so no password prompt can stall the run; -f lets a key
  // pair already under this name be overwritten.
  run_minisign({"-G", "-W", "-f", "-s", key.secret_file.string(), "-p", key.public_file.string()});
  key.pubkey = base64(read_file(key.public_file));
  return key;
}

std::string sign_file(const SigningKey& key, const std::filesystem::path& file, SignatureForm form) {
  const auto signature_file = file.string() + ".minisig";
  std::vector<std::string> arguments{"-S", "-s", key.secret_file.string(), "-m", file.string(), "-x", signature_file};
  // -l asks minisign for the legacy form, a signature over the whole file rather than over its
  // hash.
  if (form == SignatureForm::Legacy) arguments.push_back("-l");
  run_minisign(arguments);
  return base64(read_file(signature_file));
}

std::string sign_bytes(const SigningKey& key, const std::filesystem::path& folder, std::string_view bytes,
                       SignatureForm form) {
  // Shared by every call and thread in the process, so each call gets its own name, e.g. signed-1
  // then signed-2, with its .minisig beside it.
  static std::atomic<int> counter = 0;
  const auto file = folder / ("signed-" + std::to_string(++counter));
  write_file(file, bytes);
  return sign_file(key, file, form);
}

}  // namespace zek::testing
