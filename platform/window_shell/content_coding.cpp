/*
 * Decides from a response's headers whether libsoup's decoder would leave a body undecoded. A
 * missing header, a gzip file labelled as gzip, an unparsable list or any unknown coding each
 * count as sent. Only a list made up entirely of known codings counts as decoded.
 */
#include "platform/window_shell/content_coding.hpp"

#include <algorithm>
#include <memory>

namespace zek::window_shell {
namespace {

constexpr const char* kDecodedCodings[] = {"gzip", "x-gzip", "deflate", "br", "zstd"};

bool is_decoded(const char* coding) {
  return std::ranges::any_of(kDecodedCodings,
                             [&](const char* known) { return g_ascii_strcasecmp(coding, known) == 0; });
}

bool is_one_of(const char* text, const char* first, const char* second) {
  return text && (g_ascii_strcasecmp(text, first) == 0 || g_ascii_strcasecmp(text, second) == 0);
}

// Lets unique_ptr free the parsed list with libsoup's own list freer.
struct HeaderListFree {
  void operator()(GSList* list) const { soup_header_free_list(list); }
};

}  // namespace

bool body_written_as_sent(SoupMessageHeaders* headers) {
  const char* listed = headers ? soup_message_headers_get_list(headers, "Content-Encoding") : nullptr;
  if (!listed) return true;
  // Servers label .gz files so; the decoder leaves them as they are.
  if (is_one_of(listed, "gzip", "x-gzip") &&
      is_one_of(soup_message_headers_get_content_type(headers, nullptr), "application/gzip", "application/x-gzip"))
    return true;
  std::unique_ptr<GSList, HeaderListFree> codings(soup_header_parse_list(listed));
  if (!codings) return true;
  // A single unknown entry is enough: "gzip, identity" returns true because identity is not in
  // kDecodedCodings.
  for (GSList* coding = codings.get(); coding; coding = coding->next)
    if (!is_decoded(static_cast<const char*>(coding->data))) return true;
  return false;
}

}  // namespace zek::window_shell
