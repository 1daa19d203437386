/*
 * Decodes and encodes the Punycode of one IDNA label using the RFC 3492 bootstring parameters
 * below. Decoding copies the ASCII before the last '-', then reads variable-length base-36
 * integers; each one moves the next code point n and the insert position i forward. Encoding
 * writes the ASCII first, then for each larger code point in turn emits the delta that reaches it.
 * Both update bias with adapt after each code point, and return failure when a 32-bit value would
 * overflow.
 */
#include "platform/url/punycode.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zek::url {

namespace {

// https://www.rfc-editor.org/rfc/rfc3492#section-5
constexpr std::uint32_t base = 36;
constexpr std::uint32_t tmin = 1;
constexpr std::uint32_t tmax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr char32_t initial_n = 0x80;
constexpr char delimiter = '-';
// Every overflow check below compares against this 32-bit limit.
constexpr std::uint32_t maxint = std::numeric_limits<std::uint32_t>::max();

// The value of a Punycode digit, or base when the character is none.
std::uint32_t digit_value(char c) {
  // Letters of either case are 0 to 25 and digits are 26 to 35, so 'b' is 1 and '0' is 26.
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
  return base;
}

char digit_character(std::uint32_t digit) {
  // Output letters are always lowercase; 27 becomes '1'.
  return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

// The threshold t of https://www.rfc-editor.org/rfc/rfc3492#section-6.2
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  // Clamps k - bias into 1 to 26; with bias 72, k 36 gives 1 and k 108 gives 26.
  if (k <= bias) return tmin;
  if (k >= bias + tmax) return tmax;
  return k - bias;
}

// https://www.rfc-editor.org/rfc/rfc3492#section-6.1
std::uint32_t adapt(std::uint32_t delta, std::uint32_t numpoints, bool first_time) {
  // The first delta is damped by 700 and later ones by 2, then scaled by the number of code
  // points; the loop divides by 35 while the value is above 455.
  delta = first_time ? delta / damp : delta / 2;
  delta += delta / numpoints;
  std::uint32_t k = 0;
  while (delta > ((base - tmin) * tmax) / 2) {
    delta /= base - tmin;
    k += base;
  }
  return k + (base - tmin + 1) * delta / (delta + skew);
}

// Rejects surrogates and values above U+10FFFF.
bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

// https://www.rfc-editor.org/rfc/rfc3492#section-6.2
std::optional<std::u32string> punycode_decode(std::string_view input) {
  char32_t n = initial_n;
  std::uint32_t i = 0;
  std::uint32_t bias = initial_bias;
  std::u32string output;

  // The basic code points before the last delimiter are copied; the delimiter is consumed
  // only when there are some.
  const std::size_t last_delimiter = input.rfind(delimiter);
  std::size_t in = 0;
  if (last_delimiter != std::string_view::npos) {
    for (; in < last_delimiter; ++in) {
      const auto c = static_cast<unsigned char>(input[in]);
      if (c >= 0x80) return std::nullopt;
      output.push_back(c);
    }
    // With only a leading '-', in stays 0 and that '-' fails later as a non-digit.
    if (in > 0) ++in;
  }

  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = base;; k += base) {
      if (in >= input.size()) return std::nullopt;
      const std::uint32_t digit = digit_value(input[in++]);
      if (digit >= base) return std::nullopt;
      // Both checks run before the add and the multiply, so neither can wrap.
      if (digit > (maxint - i) / w) return std::nullopt;
      i += digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > maxint / (base - t)) return std::nullopt;
      w *= base - t;
    }
    // length counts the code point about to be inserted; with output "ab" and i 7, n grows by 2
    // and i becomes 1.
    const auto length = static_cast<std::uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > maxint - n) return std::nullopt;
    n += i / length;
    i %= length;
    if (!is_scalar_value(n)) return std::nullopt;
    output.insert(output.begin() + i, n);
    ++i;
  }
  return output;
}

// https://www.rfc-editor.org/rfc/rfc3492#section-6.3
bool append_punycode(std::string& out, std::u32string_view label) {
  char32_t n = initial_n;
  std::uint32_t delta = 0;
  std::uint32_t bias = initial_bias;

  std::uint32_t basic = 0;
  for (char32_t c : label) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++basic;
    }
  }
  if (basic > 0) out.push_back(delimiter);

  for (std::uint32_t handled = basic; handled < label.size();) {
    // m becomes the smallest code point not yet below n.
    char32_t m = 0x10FFFF;
    for (char32_t c : label) {
      if (c >= n) m = std::min(m, c);
    }
    if (m - n > (maxint - delta) / (handled + 1)) return false;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      // Each code point below n adds one step; a wrap to 0 fails.
      if (c < n && ++delta == 0) return false;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = base;; k += base) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        // Digits are emitted least significant first, ending with one below the threshold.
        out.push_back(digit_character(t + (q - t) % (base - t)));
        q = (q - t) / (base - t);
      }
      out.push_back(digit_character(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return true;
}

}  // namespace zek::url
