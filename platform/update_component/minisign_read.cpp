/*
 * Parses minisign public key and signature files from their text. The text is split into lines,
 * the base64 lines are decoded to fixed byte counts, and the bytes are sliced into struct fields
 * at fixed offsets. A wrong line count, prefix or decoded length all give the same encoding error.
 * No cryptographic check is made here; verify_signature does that.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/update_component/base64.hpp"
#include "platform/update_component/minisign.hpp"

namespace zek::update_component {
namespace {

constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

// The lines of a file's text; a last line feed ends the last line rather than starting another.
// Lines may end with CR LF.
std::vector<std::string_view> lines_of(std::string_view text) {
  // For "a\nb\n" the lines are "a" and "b"; an empty line in the middle or a second trailing line
  // feed is kept as an empty line, so "c\nk\n\n" counts as three lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The bytes of a base64 line that must decode to exactly N bytes.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> decode_exactly(std::string_view line) {
  auto bytes = decode_base64(line);
  // Base64 that decodes to any other length is rejected, not truncated or padded.
  if (!bytes || bytes->size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out;
  std::ranges::copy(*bytes, out.begin());
  return out;
}

template <std::size_t N, std::size_t M>
void copy_part(const std::array<std::uint8_t, N>& from, std::size_t offset, std::array<std::uint8_t, M>& to) {
  // offset + M must not exceed N; the callers' offsets keep within the decoded size.
  std::copy_n(from.begin() + offset, M, to.begin());
}

}  // namespace

std::expected<MinisignPublicKey, std::string> read_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 2) return std::unexpected(std::string(kInvalidEncoding));
  // 42 bytes: 2 for the algorithm, 8 for the key id at offset 2, 32 for the key at offset 10.
  const auto bytes = decode_exactly<42>(lines[1]);
  if (!bytes) return std::unexpected(std::string(kInvalidEncoding));
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return std::unexpected("This signature algorithm is not supported by this implementation");
  MinisignPublicKey key;
  copy_part(*bytes, 2, key.key_id);
  copy_part(*bytes, 10, key.key);
  return key;
}

std::expected<MinisignSignature, std::string> read_signature(std::string_view text) {
  const auto lines = lines_of(text);
  // The first line, the untrusted comment, is counted but never examined.
  if (lines.size() != 4 || !lines[2].starts_with(kTrustedCommentPrefix))
    return std::unexpected(std::string(kInvalidEncoding));
  // 74 bytes: 2 for the algorithm, 8 for the key id at offset 2, 64 for the signature at offset
  // 10.
  const auto bytes = decode_exactly<74>(lines[1]);
  const auto global = decode_exactly<64>(lines[3]);
  if (!bytes || !global) return std::unexpected(std::string(kInvalidEncoding));
  MinisignSignature signature;
  copy_part(*bytes, 0, signature.algorithm);
  copy_part(*bytes, 2, signature.key_id);
  copy_part(*bytes, 10, signature.signature);
  // The text after the prefix, with any CR already removed by lines_of.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));
  signature.global_signature = *global;
  return signature;
}

}  // namespace zek::update_component
