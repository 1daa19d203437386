#pragma once
// Whether the engine writes a response body to a download's file as it was sent, or decodes it
// first. Only of a body written as sent can the bytes received be held against the length its
// response announced.

#include <libsoup/soup.h>

namespace zek::window_shell {

// True unless the engine's network library (libsoup's content decoder) decodes the body: it does
// so only when it knows every coding that Content-Encoding lists, and never for a gzip file that
// names its own coding (Content-Encoding gzip with the type application/gzip). Codings are matched
// regardless of case, and "zstd" counts as decoded although this libsoup does not decode it: a
// decoded body taken for one written as sent could be removed as short when it is whole.
bool body_written_as_sent(SoupMessageHeaders* headers);

}  // namespace zek::window_shell
