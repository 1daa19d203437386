/*
 * Serves the local scheme from the embedded files. A request path is percent-decoded, turned into
 * a path key and tried in up to four forms. The first file found goes back as an in-memory stream,
 * typed by its suffix or by GIO's guess. A request from a web view without shell state, or with no
 * matching file, ends in an error with code 404 in this scheme's own error domain.
 */
#include "platform/window_shell/local_scheme.hpp"

#include <gio/gio.h>

#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/gtk_ptr.hpp"
#include "platform/window_shell/page_origin.hpp"

// Defines zek_local_scheme_error_quark(), the error domain of the errors that requests of this
// scheme finish with.
G_DEFINE_QUARK(zek-local-scheme-error-quark, zek_local_scheme_error)

namespace zek::window_shell {
namespace {

enum LocalSchemeError { kNotFound = 404 };

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes, not text: "%FF" decodes to the byte 0xFF; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits are checked before decoding, so "%4G", or a "%" in the last two places, is
    // copied as it is. A decoded byte can be "/" or "\", which path_key then treats as a
    // separator.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// "/" in front, components joined by "/"; "/" and "\" both separate, empty and "." components
// name nothing.
std::string path_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The loop runs once past the end so that the last component is taken too: "a\./b//" gives
  // "/a/b", and an empty path gives "/".
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string mime_type_for(const std::string& key, const std::vector<std::uint8_t>& bytes) {
  // Suffixes are matched case-sensitively against the key. Anything else, such as ".png" or
  // ".HTML", goes to GIO's guess from the name and the bytes, and then to application/octet-stream
  // when no MIME type comes of it.
  if (key.ends_with(".html") || key.ends_with(".htm")) return "text/html; charset=utf-8";
  if (key.ends_with(".js") || key.ends_with(".mjs")) return "text/javascript; charset=utf-8";
  if (key.ends_with(".css")) return "text/css; charset=utf-8";
  if (key.ends_with(".json")) return "application/json";
  if (key.ends_with(".svg")) return "image/svg+xml";
  GCharPtr guessed(g_content_type_guess(key.c_str(), bytes.data(), bytes.size(), nullptr));
  GCharPtr mime(guessed ? g_content_type_get_mime_type(guessed.get()) : nullptr);
  return mime ? mime.get() : "application/octet-stream";
}

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
  GErrorPtr error(g_error_new(zek_local_scheme_error_quark(), kNotFound, "no embedded file for the path `%s`", path));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void on_local_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path) path = "";
  auto webview = webview_state_of(webkit_uri_scheme_request_get_web_view(request));
  // A web view without shell state is answered as a missing file.
  auto asset = webview ? find_embedded_asset(*webview->app->context.embedded_files, path) : std::nullopt;
  if (!asset) {
    finish_not_found(request, path);
    return;
  }
  // The bytes move to the heap, and the GBytes frees them with its last reference, so they are not
  // copied. The memory stream takes its own reference, so data can be released at once.
  auto* bytes = new std::vector<std::uint8_t>(std::move(asset->bytes));
  auto size = static_cast<gint64>(bytes->size());
  GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); },
                                            bytes);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
  g_bytes_unref(data);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), asset->mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::optional<EmbeddedAsset> find_embedded_asset(const EmbeddedFiles& files, std::string_view request_path) {
  std::string_view path = request_path;
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty())
    decoded = "index.html";
  else if (decoded.starts_with('/'))
    decoded.erase(0, 1);

  // With "docs/", the keys tried are /docs, /docs.html, /docs/index.html and /index.html. Any path
  // therefore falls back to the root index.html, and nothing is found only when that is missing
  // too.
  for (const std::string& candidate : {decoded, decoded + ".html", decoded + "/index.html", std::string("index.html")}) {
    std::string key = path_key(candidate);
    if (auto bytes = files.get(key)) {
      std::string mime = mime_type_for(key, *bytes);
      return EmbeddedAsset{std::move(key), std::move(*bytes), std::move(mime)};
    }
  }
  return std::nullopt;
}

void register_local_scheme(WebKitWebContext* context) {
  // The scheme name is copied into a string because a string_view need not end in a NUL.
  webkit_web_context_register_uri_scheme(context, std::string(kLocalScheme).c_str(), on_local_scheme_request, nullptr,
                                         nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        std::string(kLocalScheme).c_str());
}

}  // namespace zek::window_shell
