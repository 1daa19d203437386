#include "platform/window_shell/download_names.hpp"

#include <glib.h>

#include <algorithm>

#include "platform/window_shell/gtk_ptr.hpp"

namespace zek::window_shell {
namespace {

// Longer "extensions" are part of the name, so a number goes before a short one only.
constexpr std::size_t kMaxExtensionBytes = 16;

bool is_dropped(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:  // bidirectional overrides and zero-width characters among them
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

bool is_trimmed(gunichar c) { return c == '.' || g_unichar_isspace(c); }

// Where ".pdf" of "report.pdf" (or ".tar.gz" of "archive.tar.gz") begins; the end when the name
// has no extension. A dot at the start begins no extension.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) return name.size();
  std::size_t inner = name.rfind('.', dot - 1);
  if (inner != std::string_view::npos && inner > 0 && dot - inner == 4 &&
      g_ascii_strncasecmp(name.data() + inner, ".tar", 4) == 0 && name.size() - inner <= kMaxExtensionBytes)
    return inner;
  return dot;
}

// At most `limit` bytes, never ending inside a UTF-8 sequence.
std::string_view shortened(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  std::size_t separator = suggested.find_last_of("/\\");
  std::string last(separator == std::string_view::npos ? suggested : suggested.substr(separator + 1));
  std::erase(last, '\0');
  GCharPtr valid(g_utf8_make_valid(last.c_str(), -1));

  std::u32string kept;
  for (const char* at = valid.get(); *at; at = g_utf8_next_char(at))
    if (gunichar c = g_utf8_get_char(at); !is_dropped(c)) kept.push_back(c);
  auto first = std::find_if_not(kept.begin(), kept.end(), is_trimmed);
  auto last_kept = std::find_if_not(kept.rbegin(), std::make_reverse_iterator(first), is_trimmed).base();

  std::string name;
  for (auto at = first; at != last_kept; ++at) {
    char encoded[6];
    name.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(*at, encoded)));
  }
  return name.empty() ? "download" : name;
}

std::string numbered_name(std::string_view plain_name, int number) {
  std::size_t split = extension_start(plain_name);
  std::string_view extension = plain_name.substr(split);
  std::string suffix = number == 0 ? "" : " (" + std::to_string(number) + ")";
  std::string name(shortened(plain_name.substr(0, split), kMaxDownloadNameBytes - extension.size() - suffix.size()));
  return name + suffix + std::string(extension);
}

}  // namespace zek::window_shell
