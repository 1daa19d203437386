#include "platform/url/parser.hpp"

#include <cstddef>
#include <string>

#include "platform/url/code_points.hpp"
#include "platform/url/host.hpp"
#include "platform/url/parse_error.hpp"
#include "platform/url/percent_encoding.hpp"
#include "platform/url/utf8.hpp"

namespace zek::url {

namespace {

constexpr char32_t eof = 0xFFFFFFFF;

// https://url.spec.whatwg.org/#url-parsing, the states of the basic URL parser.
// NOTE: this parser never runs with a state override (it serves parsing, not the setters),
// so the hostname state and every step that applies only with a state override are left out.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

using StepResult = std::expected<void, std::string_view>;

// https://url.spec.whatwg.org/#windows-drive-letter
template <typename Text>
bool is_windows_drive_letter(const Text& text) {
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::u32string_view text) {
  return text.size() >= 2 && is_windows_drive_letter(text.substr(0, 2)) &&
         (text.size() == 2 || text[2] == U'/' || text[2] == U'\\' || text[2] == U'?' ||
          text[2] == U'#');
}

// https://infra.spec.whatwg.org/#ascii-case-insensitive, against a lower-case text
bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (to_ascii_lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i]))
      return false;
  }
  return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot_path_segment(std::string_view segment) {
  return segment == "." || equals_ascii_case_insensitive(segment, "%2e");
}

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot_path_segment(std::string_view segment) {
  return segment == ".." || equals_ascii_case_insensitive(segment, ".%2e") ||
         equals_ascii_case_insensitive(segment, "%2e.") ||
         equals_ascii_case_insensitive(segment, "%2e%2e");
}

// https://infra.spec.whatwg.org/#string-code-point-length of a UTF-8 text
std::size_t code_point_length(std::string_view utf8) {
  std::size_t length = 0;
  for (unsigned char byte : utf8) length += (byte & 0xC0) != 0x80;
  return length;
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void shorten_path(UrlRecord& url) {
  // 1. Assert: url does not have an opaque path.
  // 2. Let path be url's path.
  auto& path = std::get<std::vector<std::string>>(url.path);
  // 3. If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows
  // drive letter, then return.
  if (url.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
    return;
  // 4. Remove path's last item, if any.
  if (!path.empty()) path.pop_back();
}

// The path of a URL that has no opaque path.
std::vector<std::string>& path_segments(UrlRecord& url) {
  return std::get<std::vector<std::string>>(url.path);
}

class BasicUrlParser {
 public:
  BasicUrlParser(std::u32string input, const UrlRecord* base)
      : input_(std::move(input)), base_(base) {}

  std::expected<UrlRecord, std::string_view> run();

 private:
  StepResult scheme_start_state(char32_t c);
  StepResult scheme_state(char32_t c);
  StepResult no_scheme_state(char32_t c);
  StepResult special_relative_or_authority_state(char32_t c);
  StepResult path_or_authority_state(char32_t c);
  StepResult relative_state(char32_t c);
  StepResult relative_slash_state(char32_t c);
  StepResult special_authority_slashes_state(char32_t c);
  StepResult special_authority_ignore_slashes_state(char32_t c);
  StepResult authority_state(char32_t c);
  StepResult host_state(char32_t c);
  StepResult port_state(char32_t c);
  StepResult file_state(char32_t c);
  StepResult file_slash_state(char32_t c);
  StepResult file_host_state(char32_t c);
  StepResult path_start_state(char32_t c);
  StepResult path_state(char32_t c);
  StepResult opaque_path_state(char32_t c);
  StepResult query_state(char32_t c);
  StepResult fragment_state(char32_t c);

  StepResult run_state(char32_t c);

  bool url_is_special() const { return is_special_scheme(url_.scheme); }

  // Sets state and decreases pointer by 1, so that the next state reads c again.
  void reconsume_in(State next) {
    state_ = next;
    --pointer_;
  }

  // The two states before an authority: "//" leads to the special authority ignore
  // slashes state, anything else is read again in the state given.
  void skip_two_slashes_or_reconsume_in(char32_t c, State otherwise) {
    if (c == U'/' && remaining().starts_with(U'/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      reconsume_in(otherwise);
    }
  }

  // Sets url's query to the empty string and state to query state.
  void begin_query() {
    url_.query = std::string();
    state_ = State::query;
  }

  // Sets url's fragment to the empty string and state to fragment state.
  void begin_fragment() {
    url_.fragment = std::string();
    state_ = State::fragment;
  }

  // url's username, password, host and port become base's.
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // https://url.spec.whatwg.org/#remaining
  std::u32string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    if (next >= input_.size()) return {};
    return std::u32string_view(input_).substr(next);
  }

  // The code point substring from pointer to the end of the input.
  std::u32string_view from_pointer() const {
    const auto at = static_cast<std::size_t>(pointer_);
    if (at >= input_.size()) return {};
    return std::u32string_view(input_).substr(at);
  }

  std::u32string input_;
  const UrlRecord* base_;
  UrlRecord url_;
  State state_ = State::scheme_start;
  // Holds UTF-8: raw code points in the scheme, authority, host, port and query states,
  // percent-encoded text in the path state.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // May fall to -1 when a state steps back from the first code point.
  std::ptrdiff_t pointer_ = 0;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser
std::expected<UrlRecord, std::string_view> BasicUrlParser::run() {
  // 8. Keep running the following state machine by switching on state. If after a run
  // pointer points to the EOF code point, go to the next step. Otherwise, increase pointer
  // by 1 and continue with the state machine.
  const auto end = static_cast<std::ptrdiff_t>(input_.size());
  for (;;) {
    const char32_t c = pointer_ >= 0 && pointer_ < end ? input_[pointer_] : eof;
    StepResult step = run_state(c);
    if (!step) return std::unexpected(step.error());
    if (pointer_ >= end) break;
    ++pointer_;
  }
  // 9. Return url.
  return std::move(url_);
}

// https://url.spec.whatwg.org/#concept-basic-url-parser, step 8: switching on state
StepResult BasicUrlParser::run_state(char32_t c) {
  switch (state_) {
    case State::scheme_start: return scheme_start_state(c);
    case State::scheme: return scheme_state(c);
    case State::no_scheme: return no_scheme_state(c);
    case State::special_relative_or_authority: return special_relative_or_authority_state(c);
    case State::path_or_authority: return path_or_authority_state(c);
    case State::relative: return relative_state(c);
    case State::relative_slash: return relative_slash_state(c);
    case State::special_authority_slashes: return special_authority_slashes_state(c);
    case State::special_authority_ignore_slashes: return special_authority_ignore_slashes_state(c);
    case State::authority: return authority_state(c);
    case State::host: return host_state(c);
    case State::port: return port_state(c);
    case State::file: return file_state(c);
    case State::file_slash: return file_slash_state(c);
    case State::file_host: return file_host_state(c);
    case State::path_start: return path_start_state(c);
    case State::path: return path_state(c);
    case State::opaque_path: return opaque_path_state(c);
    case State::query: return query_state(c);
    case State::fragment: return fragment_state(c);
  }
  return {};
}

// https://url.spec.whatwg.org/#scheme-start-state
StepResult BasicUrlParser::scheme_start_state(char32_t c) {
  // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
  if (is_ascii_alpha(c)) {
    buffer_.push_back(static_cast<char>(to_ascii_lower(c)));
    state_ = State::scheme;
  }
  // 2. Otherwise, if state override is not given, set state to no scheme state and decrease
  // pointer by 1.
  else {
    reconsume_in(State::no_scheme);
  }
  return {};
}

// https://url.spec.whatwg.org/#scheme-state
StepResult BasicUrlParser::scheme_state(char32_t c) {
  // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
  // lowercased, to buffer.
  if (is_ascii_alphanumeric(c) || c == U'+' || c == U'-' || c == U'.') {
    buffer_.push_back(static_cast<char>(to_ascii_lower(c)));
    return {};
  }

  // 2. Otherwise, if c is U+003A (:), then:
  if (c == U':') {
    // 2. Set url's scheme to buffer.
    url_.scheme = std::move(buffer_);
    // 4. Set buffer to the empty string.
    buffer_.clear();

    // 5. If url's scheme is "file", then: if remaining does not start with "//",
    // special-scheme-missing-following-solidus validation error. Set state to file state.
    if (url_.scheme == "file") {
      state_ = State::file;
    }
    // 6. Otherwise, if url is special, base is non-null, and base's scheme is url's scheme:
    // assert base is special (and therefore does not have an opaque path), and set state to
    // special relative or authority state.
    else if (url_is_special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::special_relative_or_authority;
    }
    // 7. Otherwise, if url is special, set state to special authority slashes state.
    else if (url_is_special()) {
      state_ = State::special_authority_slashes;
    }
    // 8. Otherwise, if remaining starts with an U+002F (/), set state to path or authority
    // state and increase pointer by 1.
    else if (remaining().starts_with(U'/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    }
    // 9. Otherwise, set url's path to the empty string and set state to opaque path state.
    else {
      url_.path = std::string();
      state_ = State::opaque_path;
    }
    return {};
  }

  // 3. Otherwise, if state override is not given, set buffer to the empty string, state to
  // no scheme state, and start over (from the first code point in input).
  buffer_.clear();
  state_ = State::no_scheme;
  pointer_ = -1;
  return {};
}

// https://url.spec.whatwg.org/#no-scheme-state
StepResult BasicUrlParser::no_scheme_state(char32_t c) {
  // 1. If base is null, or base has an opaque path and c is not U+0023 (#),
  // missing-scheme-non-relative-URL validation error, return failure.
  if (base_ == nullptr) return std::unexpected(parse_error::relative_url_without_base);
  if (base_->has_opaque_path() && c != U'#') {
    return std::unexpected(parse_error::relative_url_with_cannot_be_a_base_base);
  }

  // 2. Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to base's
  // scheme, url's path to base's path, url's query to base's query, url's fragment to the
  // empty string, and set state to fragment state.
  if (base_->has_opaque_path()) {
    url_.scheme = base_->scheme;
    url_.path = base_->path;
    url_.query = base_->query;
    begin_fragment();
  }
  // 3. Otherwise, if base's scheme is not "file", set state to relative state and decrease
  // pointer by 1.
  else if (base_->scheme != "file") {
    reconsume_in(State::relative);
  }
  // 4. Otherwise, set state to file state and decrease pointer by 1.
  else {
    reconsume_in(State::file);
  }
  return {};
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
StepResult BasicUrlParser::special_relative_or_authority_state(char32_t c) {
  // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
  // authority ignore slashes state and increase pointer by 1.
  // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
  // relative state and decrease pointer by 1.
  skip_two_slashes_or_reconsume_in(c, State::relative);
  return {};
}

// https://url.spec.whatwg.org/#path-or-authority-state
StepResult BasicUrlParser::path_or_authority_state(char32_t c) {
  // 1. If c is U+002F (/), then set state to authority state.
  if (c == U'/') {
    state_ = State::authority;
  }
  // 2. Otherwise, set state to path state, and decrease pointer by 1.
  else {
    reconsume_in(State::path);
  }
  return {};
}

// https://url.spec.whatwg.org/#relative-state
StepResult BasicUrlParser::relative_state(char32_t c) {
  // 1. Assert: base's scheme is not "file".
  // 2. Set url's scheme to base's scheme.
  url_.scheme = base_->scheme;

  // 3. If c is U+002F (/), then set state to relative slash state.
  if (c == U'/') {
    state_ = State::relative_slash;
  }
  // 4. Otherwise, if url is special and c is U+005C (\), invalid-reverse-solidus validation
  // error, set state to relative slash state.
  else if (url_is_special() && c == U'\\') {
    state_ = State::relative_slash;
  }
  // 5. Otherwise:
  else {
    // 1. Set url's username to base's username, url's password to base's password, url's
    // host to base's host, url's port to base's port, url's path to a clone of base's path,
    // and url's query to base's query.
    copy_base_authority();
    url_.path = base_->path;
    url_.query = base_->query;

    // 2. If c is U+003F (?), then set url's query to the empty string, and state to query
    // state.
    if (c == U'?') {
      begin_query();
    }
    // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
    // fragment state.
    else if (c == U'#') {
      begin_fragment();
    }
    // 4. Otherwise, if c is not the EOF code point: set url's query to null, shorten url's
    // path, set state to path state and decrease pointer by 1.
    else if (c != eof) {
      url_.query.reset();
      shorten_path(url_);
      reconsume_in(State::path);
    }
  }
  return {};
}

// https://url.spec.whatwg.org/#relative-slash-state
StepResult BasicUrlParser::relative_slash_state(char32_t c) {
  // 1. If url is special and c is U+002F (/) or U+005C (\), then: if c is U+005C (\),
  // invalid-reverse-solidus validation error. Set state to special authority ignore slashes
  // state.
  if (url_is_special() && (c == U'/' || c == U'\\')) {
    state_ = State::special_authority_ignore_slashes;
  }
  // 2. Otherwise, if c is U+002F (/), then set state to authority state.
  else if (c == U'/') {
    state_ = State::authority;
  }
  // 3. Otherwise, set url's username to base's username, url's password to base's password,
  // url's host to base's host, url's port to base's port, state to path state, and then,
  // decrease pointer by 1.
  else {
    copy_base_authority();
    reconsume_in(State::path);
  }
  return {};
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
StepResult BasicUrlParser::special_authority_slashes_state(char32_t c) {
  // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
  // authority ignore slashes state and increase pointer by 1.
  // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
  // special authority ignore slashes state and decrease pointer by 1.
  skip_two_slashes_or_reconsume_in(c, State::special_authority_ignore_slashes);
  return {};
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
StepResult BasicUrlParser::special_authority_ignore_slashes_state(char32_t c) {
  // 1. If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
  // decrease pointer by 1.
  if (c != U'/' && c != U'\\') {
    reconsume_in(State::authority);
  }
  // 2. Otherwise, special-scheme-missing-following-solidus validation error.
  return {};
}

// https://url.spec.whatwg.org/#authority-state
StepResult BasicUrlParser::authority_state(char32_t c) {
  // 1. If c is U+0040 (@), then:
  if (c == U'@') {
    // 1. Invalid-credentials validation error.
    // 2. If atSignSeen is true, then prepend "%40" to buffer.
    if (at_sign_seen_) buffer_.insert(0, "%40");
    // 3. Set atSignSeen to true.
    at_sign_seen_ = true;
    // 4. For each codePoint in buffer:
    for (char32_t code_point : utf8_decode_without_bom(buffer_)) {
      // 1. If codePoint is U+003A (:) and passwordTokenSeen is false, then set
      // passwordTokenSeen to true and continue.
      if (code_point == U':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      // 2. Let encodedCodePoints be the result of running UTF-8 percent-encode codePoint
      // using the userinfo percent-encode set.
      // 3. If passwordTokenSeen is true, then append encodedCodePoints to url's password.
      // 4. Otherwise, append encodedCodePoints to url's username.
      append_utf8_percent_encoded(password_token_seen_ ? url_.password : url_.username,
                                  code_point, PercentEncodeSet::userinfo);
    }
    // 5. Set buffer to the empty string.
    buffer_.clear();
  }
  // 2. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
  // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then:
  else if (c == eof || c == U'/' || c == U'?' || c == U'#' || (url_is_special() && c == U'\\')) {
    // 1. If atSignSeen is true and buffer is the empty string, host-missing validation
    // error, return failure.
    if (at_sign_seen_ && buffer_.empty()) return std::unexpected(parse_error::empty_host);
    // 2. Decrease pointer by buffer's code point length + 1, set buffer to the empty
    // string, and set state to host state.
    pointer_ -= static_cast<std::ptrdiff_t>(code_point_length(buffer_)) + 1;
    buffer_.clear();
    state_ = State::host;
  }
  // 3. Otherwise, append c to buffer.
  else {
    append_utf8(buffer_, c);
  }
  return {};
}

// https://url.spec.whatwg.org/#host-state
StepResult BasicUrlParser::host_state(char32_t c) {
  const HostKind host_kind = url_is_special() ? HostKind::domain : HostKind::opaque;

  // 2. Otherwise, if c is U+003A (:) and insideBrackets is false, then:
  if (c == U':' && !inside_brackets_) {
    // 1. If buffer is the empty string, host-missing validation error, return failure.
    if (buffer_.empty()) return std::unexpected(parse_error::empty_host);
    // 3. Let host be the result of host parsing buffer with url is not special.
    auto host = parse_host(buffer_, host_kind);
    // 4. If host is failure, then return failure.
    if (!host) return std::unexpected(host.error());
    // 5. Set url's host to host, buffer to the empty string, and state to port state.
    url_.host = serialize_host(*host);
    buffer_.clear();
    state_ = State::port;
  }
  // 3. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
  // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then decrease pointer by
  // 1, and then:
  else if (c == eof || c == U'/' || c == U'?' || c == U'#' || (url_is_special() && c == U'\\')) {
    --pointer_;
    // 1. If url is special and buffer is the empty string, host-missing validation error,
    // return failure.
    if (url_is_special() && buffer_.empty()) return std::unexpected(parse_error::empty_host);
    // 3. Let host be the result of host parsing buffer with url is not special.
    auto host = parse_host(buffer_, host_kind);
    // 4. If host is failure, then return failure.
    if (!host) return std::unexpected(host.error());
    // 5. Set url's host to host, buffer to the empty string, and state to path start state.
    url_.host = serialize_host(*host);
    buffer_.clear();
    state_ = State::path_start;
  }
  // 4. Otherwise: if c is U+005B ([), then set insideBrackets to true; if c is U+005D (]),
  // then set insideBrackets to false. Append c to buffer.
  else {
    if (c == U'[') inside_brackets_ = true;
    if (c == U']') inside_brackets_ = false;
    append_utf8(buffer_, c);
  }
  return {};
}

// https://url.spec.whatwg.org/#port-state
StepResult BasicUrlParser::port_state(char32_t c) {
  // 1. If c is an ASCII digit, append c to buffer.
  if (is_ascii_digit(c)) {
    buffer_.push_back(static_cast<char>(c));
    return {};
  }

  // 2. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
  // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then:
  if (c == eof || c == U'/' || c == U'?' || c == U'#' || (url_is_special() && c == U'\\')) {
    // 1. If buffer is not the empty string:
    if (!buffer_.empty()) {
      // 1. Let port be the mathematical integer value that is represented by buffer in
      // radix-10 using ASCII digits for digits with values 0 through 9.
      // 2. If port is greater than 2^16 − 1, port-out-of-range validation error, return
      // failure.
      std::uint32_t port = 0;
      for (char digit : buffer_) {
        port = port * 10 + static_cast<std::uint32_t>(digit - '0');
        if (port > 0xFFFF) return std::unexpected(parse_error::invalid_port);
      }
      // 3. Set url's port to null, if port is url's scheme's default port; otherwise to port.
      if (default_port(url_.scheme) == port) {
        url_.port.reset();
      } else {
        url_.port = static_cast<std::uint16_t>(port);
      }
      // 4. Set buffer to the empty string.
      buffer_.clear();
    }
    // 3. Set state to path start state and decrease pointer by 1.
    reconsume_in(State::path_start);
    return {};
  }

  // 3. Otherwise, port-invalid validation error, return failure.
  return std::unexpected(parse_error::invalid_port);
}

// https://url.spec.whatwg.org/#file-state
StepResult BasicUrlParser::file_state(char32_t c) {
  // 1. Set url's scheme to "file".
  url_.scheme = "file";
  // 2. Set url's host to the empty string.
  url_.host = std::string();

  // 3. If c is U+002F (/) or U+005C (\), then: if c is U+005C (\), invalid-reverse-solidus
  // validation error. Set state to file slash state.
  if (c == U'/' || c == U'\\') {
    state_ = State::file_slash;
  }
  // 4. Otherwise, if base is non-null and base's scheme is "file":
  else if (base_ != nullptr && base_->scheme == "file") {
    // 1. Set url's host to base's host, url's path to a clone of base's path, and url's
    // query to base's query.
    url_.host = base_->host;
    url_.path = base_->path;
    url_.query = base_->query;
    // 2. If c is U+003F (?), then set url's query to the empty string and state to query
    // state.
    if (c == U'?') {
      begin_query();
    }
    // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
    // fragment state.
    else if (c == U'#') {
      begin_fragment();
    }
    // 4. Otherwise, if c is not the EOF code point:
    else if (c != eof) {
      // 1. Set url's query to null.
      url_.query.reset();
      // 2. If the code point substring from pointer to the end of input does not start with
      // a Windows drive letter, then shorten url's path.
      if (!starts_with_windows_drive_letter(from_pointer())) {
        shorten_path(url_);
      }
      // 3. Otherwise: file-invalid-Windows-drive-letter validation error; set url's path to
      // « ».
      else {
        url_.path = std::vector<std::string>();
      }
      // 4. Set state to path state and decrease pointer by 1.
      reconsume_in(State::path);
    }
  }
  // 5. Otherwise, set state to path state, and decrease pointer by 1.
  else {
    reconsume_in(State::path);
  }
  return {};
}

// https://url.spec.whatwg.org/#file-slash-state
StepResult BasicUrlParser::file_slash_state(char32_t c) {
  // 1. If c is U+002F (/) or U+005C (\), then: if c is U+005C (\), invalid-reverse-solidus
  // validation error. Set state to file host state.
  if (c == U'/' || c == U'\\') {
    state_ = State::file_host;
    return {};
  }

  // 2. Otherwise:
  // 1. If base is non-null and base's scheme is "file", then:
  if (base_ != nullptr && base_->scheme == "file") {
    // 1. Set url's host to base's host.
    url_.host = base_->host;
    // 2. If the code point substring from pointer to the end of input does not start with a
    // Windows drive letter and base's path[0] is a normalized Windows drive letter, then
    // append base's path[0] to url's path.
    const auto& base_path = std::get<std::vector<std::string>>(base_->path);
    if (!starts_with_windows_drive_letter(from_pointer()) && !base_path.empty() &&
        is_normalized_windows_drive_letter(base_path[0])) {
      path_segments(url_).push_back(base_path[0]);
    }
  }
  // 2. Set state to path state, and decrease pointer by 1.
  reconsume_in(State::path);
  return {};
}

// https://url.spec.whatwg.org/#file-host-state
StepResult BasicUrlParser::file_host_state(char32_t c) {
  // 1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then
  // decrease pointer by 1 and then:
  if (c == eof || c == U'/' || c == U'\\' || c == U'?' || c == U'#') {
    --pointer_;
    // 1. If state override is not given and buffer is a Windows drive letter,
    // file-invalid-Windows-drive-letter-host validation error, set state to path state.
    // This is a (platform-independent) Windows drive letter quirk. buffer is not reset here
    // and instead used in the path state.
    if (is_windows_drive_letter(buffer_)) {
      state_ = State::path;
    }
    // 2. Otherwise, if buffer is the empty string, then: set url's host to the empty string;
    // set state to path start state.
    else if (buffer_.empty()) {
      url_.host = std::string();
      state_ = State::path_start;
    }
    // 3. Otherwise, run these steps:
    else {
      // 1. Let host be the result of host parsing buffer with url is not special.
      auto host = parse_host(buffer_, url_is_special() ? HostKind::domain : HostKind::opaque);
      // 2. If host is failure, then return failure.
      if (!host) return std::unexpected(host.error());
      // 3. If host is "localhost", then set host to the empty string.
      if (auto* domain = std::get_if<std::string>(&*host); domain && *domain == "localhost") {
        domain->clear();
      }
      // 4. Set url's host to host.
      url_.host = serialize_host(*host);
      // 6. Set buffer to the empty string and state to path start state.
      buffer_.clear();
      state_ = State::path_start;
    }
  }
  // 2. Otherwise, append c to buffer.
  else {
    append_utf8(buffer_, c);
  }
  return {};
}

// https://url.spec.whatwg.org/#path-start-state
StepResult BasicUrlParser::path_start_state(char32_t c) {
  // 1. If url is special, then: if c is U+005C (\), invalid-reverse-solidus validation error.
  // Set state to path state. If c is neither U+002F (/) nor U+005C (\), then decrease
  // pointer by 1.
  if (url_is_special()) {
    state_ = State::path;
    if (c != U'/' && c != U'\\') --pointer_;
  }
  // 2. Otherwise, if state override is not given and c is U+003F (?), set url's query to the
  // empty string and state to query state.
  else if (c == U'?') {
    begin_query();
  }
  // 3. Otherwise, if state override is not given and c is U+0023 (#), set url's fragment to
  // the empty string and state to fragment state.
  else if (c == U'#') {
    begin_fragment();
  }
  // 4. Otherwise, if c is not the EOF code point: set state to path state; if c is not
  // U+002F (/), then decrease pointer by 1.
  else if (c != eof) {
    state_ = State::path;
    if (c != U'/') --pointer_;
  }
  return {};
}

// https://url.spec.whatwg.org/#path-state
StepResult BasicUrlParser::path_state(char32_t c) {
  const bool special = url_is_special();
  const bool slash = c == U'/' || (special && c == U'\\');

  // 1. If one of the following is true: c is the EOF code point or U+002F (/); url is
  // special and c is U+005C (\); state override is not given and c is U+003F (?) or
  // U+0023 (#); then:
  if (c == eof || slash || c == U'?' || c == U'#') {
    auto& path = path_segments(url_);
    // 1. If url is special and c is U+005C (\), invalid-reverse-solidus validation error.
    // 2. If buffer is a double-dot URL path segment, then:
    if (is_double_dot_path_segment(buffer_)) {
      // 1. Shorten url's path.
      shorten_path(url_);
      // 2. If neither c is U+002F (/), nor url is special and c is U+005C (\), append the
      // empty string to url's path.
      if (!slash) path.emplace_back();
    }
    // 3. Otherwise, if buffer is a single-dot URL path segment and if neither c is U+002F
    // (/), nor url is special and c is U+005C (\), append the empty string to url's path.
    else if (is_single_dot_path_segment(buffer_)) {
      if (!slash) path.emplace_back();
    }
    // 4. Otherwise, if buffer is not a single-dot URL path segment, then:
    else {
      // 1. If url's scheme is "file", url's path is empty, and buffer is a Windows drive
      // letter, then replace the second code point in buffer with U+003A (:).
      if (url_.scheme == "file" && path.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      // 2. Append buffer to url's path.
      path.push_back(std::move(buffer_));
    }
    // 5. Set buffer to the empty string.
    buffer_.clear();
    // 6. If c is U+003F (?), then set url's query to the empty string and state to query
    // state.
    if (c == U'?') {
      begin_query();
    }
    // 7. If c is U+0023 (#), then set url's fragment to the empty string and state to
    // fragment state.
    if (c == U'#') {
      begin_fragment();
    }
  }
  // 2. Otherwise: (validation errors for non-URL code points and stray "%" only), then
  // UTF-8 percent-encode c using the path percent-encode set and append the result to buffer.
  else {
    append_utf8_percent_encoded(buffer_, c, PercentEncodeSet::path);
  }
  return {};
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
StepResult BasicUrlParser::opaque_path_state(char32_t c) {
  auto& path = std::get<std::string>(url_.path);

  // 1. If c is U+003F (?), then set url's query to the empty string and state to query state.
  if (c == U'?') {
    begin_query();
  }
  // 2. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and state
  // to fragment state.
  else if (c == U'#') {
    begin_fragment();
  }
  // 3. Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#),
  // then append "%20" to url's path; otherwise, append U+0020 SPACE to url's path.
  else if (c == U' ') {
    const std::u32string_view rest = remaining();
    path += rest.starts_with(U'?') || rest.starts_with(U'#') ? "%20" : " ";
  }
  // 4. Otherwise, if c is not the EOF code point: (validation errors only), then UTF-8
  // percent-encode c using the C0 control percent-encode set and append the result to
  // url's path.
  else if (c != eof) {
    append_utf8_percent_encoded(path, c, PercentEncodeSet::c0_control);
  }
  return {};
}

// https://url.spec.whatwg.org/#query-state
StepResult BasicUrlParser::query_state(char32_t c) {
  // 1. If encoding is not UTF-8 and one of the following is true: url is not special; url's
  // scheme is "ws" or "wss"; then set encoding to UTF-8.
  // NOTE: the encoding is always UTF-8 here.

  // 2. If one of the following is true: state override is not given and c is U+0023 (#);
  // c is the EOF code point; then:
  if (c == U'#' || c == eof) {
    // 1. Let queryPercentEncodeSet be the special-query percent-encode set if url is
    // special; otherwise the query percent-encode set.
    const PercentEncodeSet set =
        url_is_special() ? PercentEncodeSet::special_query : PercentEncodeSet::query;
    // 2. Percent-encode after encoding, with encoding, buffer, and queryPercentEncodeSet,
    // and append the result to url's query.
    *url_.query += percent_encode_after_encoding(buffer_, set);
    // 3. Set buffer to the empty string.
    buffer_.clear();
    // 4. If c is U+0023 (#), then set url's fragment to the empty string and state to
    // fragment state.
    if (c == U'#') {
      begin_fragment();
    }
  }
  // 3. Otherwise, if c is not the EOF code point: (validation errors only), append c to
  // buffer.
  else if (c != eof) {
    append_utf8(buffer_, c);
  }
  return {};
}

// https://url.spec.whatwg.org/#fragment-state
StepResult BasicUrlParser::fragment_state(char32_t c) {
  // 1. If c is not the EOF code point: (validation errors only), UTF-8 percent-encode c
  // using the fragment percent-encode set and append the result to url's fragment.
  if (c != eof) append_utf8_percent_encoded(*url_.fragment, c, PercentEncodeSet::fragment);
  return {};
}

}  // namespace

// https://url.spec.whatwg.org/#concept-basic-url-parser
std::expected<UrlRecord, std::string_view> basic_url_parse(std::string_view input,
                                                           const UrlRecord* base) {
  // 1. If url is not given: set url to a new URL. If input contains any leading or trailing
  // C0 control or space, invalid-URL-unit validation error. Remove any leading and trailing
  // C0 control or space from input.
  // NOTE: done on the UTF-8 bytes, before decoding: these code points are single bytes and
  // no byte of a multi-byte sequence is one of them.
  std::size_t first = 0;
  std::size_t last = input.size();
  while (first < last && is_c0_control_or_space(static_cast<unsigned char>(input[first]))) ++first;
  while (last > first && is_c0_control_or_space(static_cast<unsigned char>(input[last - 1]))) --last;
  input = input.substr(first, last - first);

  // 2. If input contains any ASCII tab or newline, invalid-URL-unit validation error.
  // 3. Remove all ASCII tab or newline from input.
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char byte : input) {
    if (!is_ascii_tab_or_newline(static_cast<unsigned char>(byte))) cleaned.push_back(byte);
  }

  // 4.-7. state is scheme start state, encoding is UTF-8, buffer is the empty string,
  // atSignSeen, insideBrackets and passwordTokenSeen are false, pointer points at the first
  // code point.
  BasicUrlParser parser(utf8_decode_without_bom(cleaned), base);
  return parser.run();
}

}  // namespace zek::url
