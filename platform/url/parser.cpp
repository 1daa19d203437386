#include "platform/url/parser.hpp"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/url/code_points.hpp"
#include "platform/url/host.hpp"
#include "platform/url/parse_error.hpp"
#include "platform/url/percent_encoding.hpp"
#include "platform/url/utf8.hpp"

namespace zek::url {

namespace {

// NOTE: the parser reads the input's UTF-8 bytes, not its code points. Every state treats
// all non-ASCII code points alike (it appends them to the buffer or percent-encodes them),
// and each byte of their UTF-8 form is above U+007F, so reading such a code point byte by
// byte does what reading it whole does. So c is a byte, pointer counts bytes, and a code
// point is decoded only where a domain needs it (domain to ASCII).
constexpr int eof = -1;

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

// The bytes at which the runs that the states take end, as classes.
enum ByteClass : std::uint8_t {
  solidus = 1 << 0,
  reverse_solidus = 1 << 1,
  question_mark = 1 << 2,
  number_sign = 1 << 3,
  commercial_at = 1 << 4,
  colon = 1 << 5,
  square_bracket = 1 << 6,
  space = 1 << 7,
};

constexpr std::array<std::uint8_t, 256> byte_classes = [] {
  std::array<std::uint8_t, 256> classes{};
  classes['/'] = solidus;
  classes['\\'] = reverse_solidus;
  classes['?'] = question_mark;
  classes['#'] = number_sign;
  classes['@'] = commercial_at;
  classes[':'] = colon;
  classes['['] = classes[']'] = square_bracket;
  classes[' '] = space;
  return classes;
}();

// A run's end: a byte of one of the classes in mask.
constexpr auto ending_at(std::uint8_t mask) {
  return [mask](unsigned char byte) { return (byte_classes[byte] & mask) != 0; };
}

// What basic_url_parse needs to know of the input's bytes before it runs.
struct InputBytes {
  bool non_ascii = false;
  bool tab_or_newline = false;
};

// Eight bytes at a time: the OR of all bytes shows a non-ASCII one; a byte below U+000E is
// rare, and only then are the bytes looked at one by one for tabs and newlines.
InputBytes scan_input_bytes(std::string_view input) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t high_bits = 0x8080808080808080;
  std::uint64_t all = 0;
  std::uint64_t below_0e = 0;  // a high bit set where some byte is below 0x0E
  std::size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, input.data() + i, sizeof word);
    all |= word;
    below_0e |= (word - ones * 0x0E) & ~word;
  }
  for (; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    all |= byte;
    below_0e |= byte < 0x0E ? high_bits : 0;
  }
  InputBytes bytes;
  bytes.non_ascii = (all & high_bits) != 0;
  if ((below_0e & high_bits) != 0) {
    for (unsigned char byte : input) bytes.tab_or_newline |= is_ascii_tab_or_newline(byte);
  }
  return bytes;
}

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

// https://url.spec.whatwg.org/#normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view text) {
  return text.size() >= 2 && is_windows_drive_letter(text.substr(0, 2)) &&
         (text.size() == 2 || text[2] == '/' || text[2] == '\\' || text[2] == '?' ||
          text[2] == '#');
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

// The path of a URL record is held serialized, "/" before each segment.
std::string_view first_path_segment(std::string_view path) {
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

bool has_one_path_segment(std::string_view path) {
  return !path.empty() && path.find('/', 1) == std::string_view::npos;
}

class BasicUrlParser {
 public:
  BasicUrlParser(std::string_view input, const UrlRecord* base, UrlRecord& url)
      : input_(input), base_(base), url_(url) {}

  std::expected<void, std::string_view> run();

 private:
  StepResult scheme_start_state(int c);
  StepResult scheme_state(int c);
  StepResult no_scheme_state(int c);
  StepResult special_relative_or_authority_state(int c);
  StepResult path_or_authority_state(int c);
  StepResult relative_state(int c);
  StepResult relative_slash_state(int c);
  StepResult special_authority_slashes_state(int c);
  StepResult special_authority_ignore_slashes_state(int c);
  StepResult authority_state(int c);
  StepResult host_state(int c);
  StepResult port_state(int c);
  StepResult file_state(int c);
  StepResult file_slash_state(int c);
  StepResult file_host_state(int c);
  StepResult path_start_state(int c);
  StepResult path_state(int c);
  StepResult opaque_path_state(int c);
  StepResult query_state(int c);
  StepResult fragment_state(int c);

  // Special-ness is decided once, whenever url's scheme is set.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    scheme_kind_ = scheme_kind(url_.scheme);
  }
  bool url_is_special() const { return scheme_kind_ != SchemeKind::not_special; }
  bool url_is_file() const { return scheme_kind_ == SchemeKind::file; }
  // The bytes that separate path segments: U+002F (/), and U+005C (\) when url is special.
  std::uint8_t slashes() const { return url_is_special() ? solidus | reverse_solidus : solidus; }

  // The classes of the bytes that end the authority, host, port and path: U+002F (/),
  // U+003F (?), U+0023 (#), and U+005C (\) when url is special.
  std::uint8_t authority_end() const { return slashes() | question_mark | number_sign; }
  // c ends them: one of those, or the EOF code point.
  bool ends_authority(int c) const { return c == eof || ending_at(authority_end())(c); }

  // Sets state and decreases pointer by 1, so that the next state reads c again.
  void reconsume_in(State next) {
    state_ = next;
    --pointer_;
  }

  // The two states before an authority: "//" leads to the special authority ignore
  // slashes state, anything else is read again in the state given.
  void skip_two_slashes_or_reconsume_in(int c, State otherwise) {
    if (c == '/' && remaining().starts_with('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      reconsume_in(otherwise);
    }
  }

  // Sets url's query to the empty string and state to query state.
  void begin_query() {
    url_.query.emplace();
    state_ = State::query;
  }

  // Sets url's fragment to the empty string and state to fragment state.
  void begin_fragment() {
    url_.fragment.emplace();
    state_ = State::fragment;
  }

  // url's username, password, host and port become base's.
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // url's path becomes a clone of base's path.
  void copy_base_path() {
    url_.path = base_->path;
    url_.opaque_path = base_->opaque_path;
  }

  // https://url.spec.whatwg.org/#shorten-a-urls-path
  void shorten_path() {
    // 1. Assert: url does not have an opaque path.
    // 2. Let path be url's path.
    std::string& path = url_.path;
    // 3. If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows
    // drive letter, then return.
    if (url_is_file() && has_one_path_segment(path) &&
        is_normalized_windows_drive_letter(first_path_segment(path)))
      return;
    // 4. Remove path's last item, if any.
    if (!path.empty()) path.erase(path.rfind('/'));
  }

  // https://url.spec.whatwg.org/#remaining
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? input_.substr(next) : std::string_view();
  }

  // The code point substring from pointer to the end of the input.
  std::string_view from_pointer() const {
    const auto at = static_cast<std::size_t>(pointer_);
    return at < input_.size() ? input_.substr(at) : std::string_view();
  }

  // The standard's buffer. What the states append to it is always a run of consecutive
  // input, and it is emptied before any gap, so it is held as that stretch of the input.
  std::string_view buffer() const {
    return input_.substr(buffer_start_, buffer_end_ - buffer_start_);
  }
  bool buffer_is_empty() const { return buffer_start_ == buffer_end_; }
  void clear_buffer() { buffer_start_ = buffer_end_ = 0; }

  // Appends c to buffer, and with it the bytes after c up to the first for which ends_run
  // holds: the states that take them would append each of them in turn. pointer is left on
  // the last byte appended.
  template <typename EndsRun>
  void append_to_buffer(EndsRun ends_run) {
    const auto at = static_cast<std::size_t>(pointer_);
    assert(buffer_is_empty() || buffer_end_ == at);
    if (buffer_is_empty()) buffer_start_ = at;
    buffer_end_ = at + take_run(ends_run).size();
  }

  // The run of bytes from c up to the first for which ends_run holds; pointer is left on
  // its last byte.
  template <typename EndsRun>
  std::string_view take_run(EndsRun ends_run) {
    const auto at = static_cast<std::size_t>(pointer_);
    std::size_t end = at + 1;
    while (end < input_.size() && !ends_run(static_cast<unsigned char>(input_[end]))) ++end;
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return input_.substr(at, end - at);
  }

  // Host parsing buffer with url is not special, then setting url's host to the result.
  StepResult set_host_from_buffer() {
    auto host = parse_host(buffer(), url_is_special() ? HostKind::domain : HostKind::opaque);
    if (!host) return std::unexpected(host.error());
    url_.host = serialize_host(std::move(*host));
    return {};
  }

  std::string_view input_;
  const UrlRecord* base_;
  UrlRecord& url_;
  SchemeKind scheme_kind_ = SchemeKind::not_special;
  State state_ = State::scheme_start;
  std::size_t buffer_start_ = 0;
  std::size_t buffer_end_ = 0;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // May fall to -1 when a state steps back from the first byte.
  std::ptrdiff_t pointer_ = 0;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser
std::expected<void, std::string_view> BasicUrlParser::run() {
  // 8. Keep running the following state machine by switching on state. If after a run
  // pointer points to the EOF code point, go to the next step. Otherwise, increase pointer
  // by 1 and continue with the state machine.
  const auto end = static_cast<std::ptrdiff_t>(input_.size());
  for (;;) {
    const int c =
        pointer_ >= 0 && pointer_ < end ? static_cast<unsigned char>(input_[pointer_]) : eof;
    StepResult step;
    switch (state_) {
      case State::scheme_start: step = scheme_start_state(c); break;
      case State::scheme: step = scheme_state(c); break;
      case State::no_scheme: step = no_scheme_state(c); break;
      case State::special_relative_or_authority:
        step = special_relative_or_authority_state(c);
        break;
      case State::path_or_authority: step = path_or_authority_state(c); break;
      case State::relative: step = relative_state(c); break;
      case State::relative_slash: step = relative_slash_state(c); break;
      case State::special_authority_slashes: step = special_authority_slashes_state(c); break;
      case State::special_authority_ignore_slashes:
        step = special_authority_ignore_slashes_state(c);
        break;
      case State::authority: step = authority_state(c); break;
      case State::host: step = host_state(c); break;
      case State::port: step = port_state(c); break;
      case State::file: step = file_state(c); break;
      case State::file_slash: step = file_slash_state(c); break;
      case State::file_host: step = file_host_state(c); break;
      case State::path_start: step = path_start_state(c); break;
      case State::path: step = path_state(c); break;
      case State::opaque_path: step = opaque_path_state(c); break;
      case State::query: step = query_state(c); break;
      case State::fragment: step = fragment_state(c); break;
    }
    if (!step) return step;
    if (pointer_ >= end) break;
    ++pointer_;
  }
  // 9. Return url.
  return {};
}

// https://url.spec.whatwg.org/#scheme-start-state
StepResult BasicUrlParser::scheme_start_state(int c) {
  // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme state.
  // NOTE: buffer is lower-cased when it becomes url's scheme.
  if (is_ascii_alpha(c)) {
    append_to_buffer([](unsigned char) { return true; });  // c alone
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
StepResult BasicUrlParser::scheme_state(int c) {
  const auto is_scheme_code_point = [](int b) {
    return is_ascii_alphanumeric(b) || b == '+' || b == '-' || b == '.';
  };

  // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
  // lowercased, to buffer.
  if (is_scheme_code_point(c)) {
    append_to_buffer([&](unsigned char b) { return !is_scheme_code_point(b); });
    return {};
  }

  // 2. Otherwise, if c is U+003A (:), then:
  if (c == ':') {
    // 2. Set url's scheme to buffer.
    std::string scheme(buffer());
    ascii_lowercase(scheme);
    set_scheme(std::move(scheme));
    // 4. Set buffer to the empty string.
    clear_buffer();

    // 5. If url's scheme is "file", then: if remaining does not start with "//",
    // special-scheme-missing-following-solidus validation error. Set state to file state.
    if (url_is_file()) {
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
    else if (remaining().starts_with('/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    }
    // 9. Otherwise, set url's path to the empty string and set state to opaque path state.
    else {
      url_.path.clear();
      url_.opaque_path = true;
      state_ = State::opaque_path;
    }
    return {};
  }

  // 3. Otherwise, if state override is not given, set buffer to the empty string, state to
  // no scheme state, and start over (from the first code point in input).
  clear_buffer();
  state_ = State::no_scheme;
  pointer_ = -1;
  return {};
}

// https://url.spec.whatwg.org/#no-scheme-state
StepResult BasicUrlParser::no_scheme_state(int c) {
  // 1. If base is null, or base has an opaque path and c is not U+0023 (#),
  // missing-scheme-non-relative-URL validation error, return failure.
  if (base_ == nullptr) return std::unexpected(parse_error::relative_url_without_base);
  if (base_->has_opaque_path() && c != '#') {
    return std::unexpected(parse_error::relative_url_with_cannot_be_a_base_base);
  }

  // 2. Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to base's
  // scheme, url's path to base's path, url's query to base's query, url's fragment to the
  // empty string, and set state to fragment state.
  if (base_->has_opaque_path()) {
    set_scheme(base_->scheme);
    copy_base_path();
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
StepResult BasicUrlParser::special_relative_or_authority_state(int c) {
  // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
  // authority ignore slashes state and increase pointer by 1.
  // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
  // relative state and decrease pointer by 1.
  skip_two_slashes_or_reconsume_in(c, State::relative);
  return {};
}

// https://url.spec.whatwg.org/#path-or-authority-state
StepResult BasicUrlParser::path_or_authority_state(int c) {
  // 1. If c is U+002F (/), then set state to authority state.
  if (c == '/') {
    state_ = State::authority;
  }
  // 2. Otherwise, set state to path state, and decrease pointer by 1.
  else {
    reconsume_in(State::path);
  }
  return {};
}

// https://url.spec.whatwg.org/#relative-state
StepResult BasicUrlParser::relative_state(int c) {
  // 1. Assert: base's scheme is not "file".
  // 2. Set url's scheme to base's scheme.
  set_scheme(base_->scheme);

  // 3. If c is U+002F (/), then set state to relative slash state.
  if (c == '/') {
    state_ = State::relative_slash;
  }
  // 4. Otherwise, if url is special and c is U+005C (\), invalid-reverse-solidus validation
  // error, set state to relative slash state.
  else if (url_is_special() && c == '\\') {
    state_ = State::relative_slash;
  }
  // 5. Otherwise:
  else {
    // 1. Set url's username to base's username, url's password to base's password, url's
    // host to base's host, url's port to base's port, url's path to a clone of base's path,
    // and url's query to base's query.
    copy_base_authority();
    copy_base_path();
    url_.query = base_->query;

    // 2. If c is U+003F (?), then set url's query to the empty string, and state to query
    // state.
    if (c == '?') {
      begin_query();
    }
    // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
    // fragment state.
    else if (c == '#') {
      begin_fragment();
    }
    // 4. Otherwise, if c is not the EOF code point: set url's query to null, shorten url's
    // path, set state to path state and decrease pointer by 1.
    else if (c != eof) {
      url_.query.reset();
      shorten_path();
      reconsume_in(State::path);
    }
  }
  return {};
}

// https://url.spec.whatwg.org/#relative-slash-state
StepResult BasicUrlParser::relative_slash_state(int c) {
  // 1. If url is special and c is U+002F (/) or U+005C (\), then: if c is U+005C (\),
  // invalid-reverse-solidus validation error. Set state to special authority ignore slashes
  // state.
  if (url_is_special() && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  }
  // 2. Otherwise, if c is U+002F (/), then set state to authority state.
  else if (c == '/') {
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
StepResult BasicUrlParser::special_authority_slashes_state(int c) {
  // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
  // authority ignore slashes state and increase pointer by 1.
  // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
  // special authority ignore slashes state and decrease pointer by 1.
  skip_two_slashes_or_reconsume_in(c, State::special_authority_ignore_slashes);
  return {};
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
StepResult BasicUrlParser::special_authority_ignore_slashes_state(int c) {
  // 1. If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
  // decrease pointer by 1.
  if (c != '/' && c != '\\') {
    reconsume_in(State::authority);
  }
  // 2. Otherwise, special-scheme-missing-following-solidus validation error.
  return {};
}

// https://url.spec.whatwg.org/#authority-state
StepResult BasicUrlParser::authority_state(int c) {
  // 1. If c is U+0040 (@), then:
  if (c == '@') {
    // 1. Invalid-credentials validation error.
    // 2. If atSignSeen is true, then prepend "%40" to buffer.
    // NOTE: its first code point goes where the first code point of buffer would go.
    if (at_sign_seen_) (password_token_seen_ ? url_.password : url_.username) += "%40";
    // 3. Set atSignSeen to true.
    at_sign_seen_ = true;
    // 4. For each codePoint in buffer:
    // 1. If codePoint is U+003A (:) and passwordTokenSeen is false, then set
    // passwordTokenSeen to true and continue.
    // 2. Let encodedCodePoints be the result of running UTF-8 percent-encode codePoint
    // using the userinfo percent-encode set.
    // 3. If passwordTokenSeen is true, then append encodedCodePoints to url's password.
    // 4. Otherwise, append encodedCodePoints to url's username.
    std::string_view rest = buffer();
    if (!password_token_seen_) {
      const std::size_t colon = rest.find(':');
      append_percent_encoded(url_.username, rest.substr(0, colon), PercentEncodeSet::userinfo);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      password_token_seen_ = colon != std::string_view::npos;
    }
    append_percent_encoded(url_.password, rest, PercentEncodeSet::userinfo);
    // 5. Set buffer to the empty string.
    clear_buffer();
  }
  // 2. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
  // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then:
  else if (ends_authority(c)) {
    // 1. If atSignSeen is true and buffer is the empty string, host-missing validation
    // error, return failure.
    if (at_sign_seen_ && buffer_is_empty()) return std::unexpected(parse_error::empty_host);
    // 2. Decrease pointer by buffer's code point length + 1, set buffer to the empty
    // string, and set state to host state.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer().size()) + 1;
    clear_buffer();
    state_ = State::host;
  }
  // 3. Otherwise, append c to buffer.
  else {
    append_to_buffer(ending_at(commercial_at | authority_end()));
  }
  return {};
}

// https://url.spec.whatwg.org/#host-state
StepResult BasicUrlParser::host_state(int c) {
  // 2. Otherwise, if c is U+003A (:) and insideBrackets is false, then:
  if (c == ':' && !inside_brackets_) {
    // 1. If buffer is the empty string, host-missing validation error, return failure.
    if (buffer_is_empty()) return std::unexpected(parse_error::empty_host);
    // 3. Let host be the result of host parsing buffer with url is not special.
    // 4. If host is failure, then return failure.
    // 5. Set url's host to host, buffer to the empty string, and state to port state.
    if (auto set = set_host_from_buffer(); !set) return set;
    clear_buffer();
    state_ = State::port;
  }
  // 3. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
  // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then decrease pointer by
  // 1, and then:
  else if (ends_authority(c)) {
    --pointer_;
    // 1. If url is special and buffer is the empty string, host-missing validation error,
    // return failure.
    if (url_is_special() && buffer_is_empty()) return std::unexpected(parse_error::empty_host);
    // 3. Let host be the result of host parsing buffer with url is not special.
    // 4. If host is failure, then return failure.
    // 5. Set url's host to host, buffer to the empty string, and state to path start state.
    if (auto set = set_host_from_buffer(); !set) return set;
    clear_buffer();
    state_ = State::path_start;
  }
  // 4. Otherwise: if c is U+005B ([), then set insideBrackets to true; if c is U+005D (]),
  // then set insideBrackets to false. Append c to buffer.
  else {
    // NOTE: the run goes on past a bracket, and past U+003A (:) inside brackets.
    for (;;) {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      append_to_buffer(ending_at(colon | square_bracket | authority_end()));
      const std::string_view rest = remaining();
      c = rest.empty() ? eof : static_cast<unsigned char>(rest[0]);
      if (c != '[' && c != ']' && !(c == ':' && inside_brackets_)) break;
      ++pointer_;
    }
  }
  return {};
}

// https://url.spec.whatwg.org/#port-state
StepResult BasicUrlParser::port_state(int c) {
  // 1. If c is an ASCII digit, append c to buffer.
  if (is_ascii_digit(c)) {
    append_to_buffer([](unsigned char b) { return !is_ascii_digit(b); });
    return {};
  }

  // 2. Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
  // U+003F (?), or U+0023 (#); url is special and c is U+005C (\); then:
  if (ends_authority(c)) {
    // 1. If buffer is not the empty string:
    if (!buffer_is_empty()) {
      // 1. Let port be the mathematical integer value that is represented by buffer in
      // radix-10 using ASCII digits for digits with values 0 through 9.
      // 2. If port is greater than 2^16 − 1, port-out-of-range validation error, return
      // failure.
      std::uint32_t port = 0;
      for (char digit : buffer()) {
        port = port * 10 + static_cast<std::uint32_t>(digit - '0');
        if (port > 0xFFFF) return std::unexpected(parse_error::invalid_port);
      }
      // 3. Set url's port to null, if port is url's scheme's default port; otherwise to port.
      if (default_port(scheme_kind_) == port) {
        url_.port.reset();
      } else {
        url_.port = static_cast<std::uint16_t>(port);
      }
      // 4. Set buffer to the empty string.
      clear_buffer();
    }
    // 3. Set state to path start state and decrease pointer by 1.
    reconsume_in(State::path_start);
    return {};
  }

  // 3. Otherwise, port-invalid validation error, return failure.
  return std::unexpected(parse_error::invalid_port);
}

// https://url.spec.whatwg.org/#file-state
StepResult BasicUrlParser::file_state(int c) {
  // 1. Set url's scheme to "file".
  set_scheme("file");
  // 2. Set url's host to the empty string.
  url_.host.emplace();

  // 3. If c is U+002F (/) or U+005C (\), then: if c is U+005C (\), invalid-reverse-solidus
  // validation error. Set state to file slash state.
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
  }
  // 4. Otherwise, if base is non-null and base's scheme is "file":
  else if (base_ != nullptr && base_->scheme == "file") {
    // 1. Set url's host to base's host, url's path to a clone of base's path, and url's
    // query to base's query.
    url_.host = base_->host;
    copy_base_path();
    url_.query = base_->query;
    // 2. If c is U+003F (?), then set url's query to the empty string and state to query
    // state.
    if (c == '?') {
      begin_query();
    }
    // 3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
    // fragment state.
    else if (c == '#') {
      begin_fragment();
    }
    // 4. Otherwise, if c is not the EOF code point:
    else if (c != eof) {
      // 1. Set url's query to null.
      url_.query.reset();
      // 2. If the code point substring from pointer to the end of input does not start with
      // a Windows drive letter, then shorten url's path.
      if (!starts_with_windows_drive_letter(from_pointer())) {
        shorten_path();
      }
      // 3. Otherwise: file-invalid-Windows-drive-letter validation error; set url's path to
      // « ».
      else {
        url_.path.clear();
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
StepResult BasicUrlParser::file_slash_state(int c) {
  // 1. If c is U+002F (/) or U+005C (\), then: if c is U+005C (\), invalid-reverse-solidus
  // validation error. Set state to file host state.
  if (c == '/' || c == '\\') {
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
    const std::string_view base_path = base_->path;
    if (!starts_with_windows_drive_letter(from_pointer()) && !base_path.empty() &&
        is_normalized_windows_drive_letter(first_path_segment(base_path))) {
      url_.path.push_back('/');
      url_.path += first_path_segment(base_path);
    }
  }
  // 2. Set state to path state, and decrease pointer by 1.
  reconsume_in(State::path);
  return {};
}

// https://url.spec.whatwg.org/#file-host-state
StepResult BasicUrlParser::file_host_state(int c) {
  constexpr auto ends_file_host =
      ending_at(solidus | reverse_solidus | question_mark | number_sign);

  // 1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then
  // decrease pointer by 1 and then:
  if (c == eof || ends_file_host(c)) {
    --pointer_;
    // 1. If state override is not given and buffer is a Windows drive letter,
    // file-invalid-Windows-drive-letter-host validation error, set state to path state.
    // This is a (platform-independent) Windows drive letter quirk. buffer is not reset here
    // and instead used in the path state.
    if (is_windows_drive_letter(buffer())) {
      state_ = State::path;
    }
    // 2. Otherwise, if buffer is the empty string, then: set url's host to the empty string;
    // set state to path start state.
    else if (buffer_is_empty()) {
      url_.host.emplace();
      state_ = State::path_start;
    }
    // 3. Otherwise, run these steps:
    else {
      // 1. Let host be the result of host parsing buffer with url is not special.
      // 2. If host is failure, then return failure.
      // 4. Set url's host to host.
      if (auto set = set_host_from_buffer(); !set) return set;
      // 3. If host is "localhost", then set host to the empty string.
      if (url_.host == "localhost") url_.host->clear();
      // 6. Set buffer to the empty string and state to path start state.
      clear_buffer();
      state_ = State::path_start;
    }
  }
  // 2. Otherwise, append c to buffer.
  else {
    append_to_buffer(ends_file_host);
  }
  return {};
}

// https://url.spec.whatwg.org/#path-start-state
StepResult BasicUrlParser::path_start_state(int c) {
  // 1. If url is special, then: if c is U+005C (\), invalid-reverse-solidus validation error.
  // Set state to path state. If c is neither U+002F (/) nor U+005C (\), then decrease
  // pointer by 1.
  if (url_is_special()) {
    state_ = State::path;
    if (c != '/' && c != '\\') --pointer_;
  }
  // 2. Otherwise, if state override is not given and c is U+003F (?), set url's query to the
  // empty string and state to query state.
  else if (c == '?') {
    begin_query();
  }
  // 3. Otherwise, if state override is not given and c is U+0023 (#), set url's fragment to
  // the empty string and state to fragment state.
  else if (c == '#') {
    begin_fragment();
  }
  // 4. Otherwise, if c is not the EOF code point: set state to path state; if c is not
  // U+002F (/), then decrease pointer by 1.
  else if (c != eof) {
    state_ = State::path;
    if (c != '/') --pointer_;
  }
  return {};
}

// https://url.spec.whatwg.org/#path-state
StepResult BasicUrlParser::path_state(int c) {
  const auto is_slash = ending_at(slashes());

  // 1. If one of the following is true: c is the EOF code point or U+002F (/); url is
  // special and c is U+005C (\); state override is not given and c is U+003F (?) or
  // U+0023 (#); then:
  if (ends_authority(c)) {
    std::string& path = url_.path;
    // NOTE: buffer holds the segment's code points unencoded; they are encoded below as
    // they are appended to url's path. Whether buffer is a single-dot or double-dot segment
    // or a Windows drive letter is the same before encoding as after, since no code point
    // of those is encoded and any other makes them false.
    const std::string_view segment = buffer();
    // 1. If url is special and c is U+005C (\), invalid-reverse-solidus validation error.
    // 2. If buffer is a double-dot URL path segment, then:
    if (is_double_dot_path_segment(segment)) {
      // 1. Shorten url's path.
      shorten_path();
      // 2. If neither c is U+002F (/), nor url is special and c is U+005C (\), append the
      // empty string to url's path.
      if (!is_slash(c)) path.push_back('/');
    }
    // 3. Otherwise, if buffer is a single-dot URL path segment and if neither c is U+002F
    // (/), nor url is special and c is U+005C (\), append the empty string to url's path.
    else if (is_single_dot_path_segment(segment)) {
      if (!is_slash(c)) path.push_back('/');
    }
    // 4. Otherwise, if buffer is not a single-dot URL path segment, then:
    else {
      // 1. If url's scheme is "file", url's path is empty, and buffer is a Windows drive
      // letter, then replace the second code point in buffer with U+003A (:).
      const bool drive_letter = url_is_file() && path.empty() && is_windows_drive_letter(segment);
      // 2. Append buffer to url's path.
      // NOTE: room for the rest of the input, so that a path grows once, not per segment.
      if (path.capacity() < path.size() + segment.size() + 1) {
        path.reserve(path.size() + 1 + (input_.size() - buffer_start_));
      }
      path.push_back('/');
      if (drive_letter) {
        path.push_back(segment[0]);
        path.push_back(':');
      } else {
        append_percent_encoded(path, segment, PercentEncodeSet::path);
      }
    }
    // 5. Set buffer to the empty string.
    clear_buffer();
    // 6. If c is U+003F (?), then set url's query to the empty string and state to query
    // state.
    if (c == '?') {
      begin_query();
    }
    // 7. If c is U+0023 (#), then set url's fragment to the empty string and state to
    // fragment state.
    if (c == '#') {
      begin_fragment();
    }
  }
  // 2. Otherwise: (validation errors for non-URL code points and stray "%" only), then
  // UTF-8 percent-encode c using the path percent-encode set and append the result to buffer.
  else {
    append_to_buffer(ending_at(authority_end()));
  }
  return {};
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
StepResult BasicUrlParser::opaque_path_state(int c) {
  std::string& path = url_.path;

  // 1. If c is U+003F (?), then set url's query to the empty string and state to query state.
  if (c == '?') {
    begin_query();
  }
  // 2. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and state
  // to fragment state.
  else if (c == '#') {
    begin_fragment();
  }
  // 3. Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#),
  // then append "%20" to url's path; otherwise, append U+0020 SPACE to url's path.
  else if (c == ' ') {
    const std::string_view rest = remaining();
    path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
  }
  // 4. Otherwise, if c is not the EOF code point: (validation errors only), then UTF-8
  // percent-encode c using the C0 control percent-encode set and append the result to
  // url's path.
  else if (c != eof) {
    const std::string_view run = take_run(ending_at(question_mark | number_sign | space));
    append_percent_encoded(path, run, PercentEncodeSet::c0_control);
  }
  return {};
}

// https://url.spec.whatwg.org/#query-state
StepResult BasicUrlParser::query_state(int c) {
  // 1. If encoding is not UTF-8 and one of the following is true: url is not special; url's
  // scheme is "ws" or "wss"; then set encoding to UTF-8.
  // NOTE: the encoding is always UTF-8 here.

  // 2. If one of the following is true: state override is not given and c is U+0023 (#);
  // c is the EOF code point; then:
  if (c == '#' || c == eof) {
    // 1. Let queryPercentEncodeSet be the special-query percent-encode set if url is
    // special; otherwise the query percent-encode set.
    const PercentEncodeSet set =
        url_is_special() ? PercentEncodeSet::special_query : PercentEncodeSet::query;
    // 2. Percent-encode after encoding, with encoding, buffer, and queryPercentEncodeSet,
    // and append the result to url's query.
    append_percent_encoded(*url_.query, buffer(), set);
    // 3. Set buffer to the empty string.
    clear_buffer();
    // 4. If c is U+0023 (#), then set url's fragment to the empty string and state to
    // fragment state.
    if (c == '#') {
      begin_fragment();
    }
  }
  // 3. Otherwise, if c is not the EOF code point: (validation errors only), append c to
  // buffer.
  else if (c != eof) {
    append_to_buffer(ending_at(number_sign));
  }
  return {};
}

// https://url.spec.whatwg.org/#fragment-state
StepResult BasicUrlParser::fragment_state(int c) {
  // 1. If c is not the EOF code point: (validation errors only), UTF-8 percent-encode c
  // using the fragment percent-encode set and append the result to url's fragment.
  if (c != eof) {
    const std::string_view run = take_run([](unsigned char) { return false; });
    append_percent_encoded(*url_.fragment, run, PercentEncodeSet::fragment);
  }
  return {};
}

}  // namespace

// https://url.spec.whatwg.org/#concept-basic-url-parser
std::expected<void, std::string_view> basic_url_parse(std::string_view input,
                                                      const UrlRecord* base, UrlRecord& url) {
  // NOTE: input is UTF-8 that the URL Standard would have decoded first; ill-formed
  // sequences are replaced by U+FFFD here (before tabs and newlines go, which could
  // otherwise join bytes into a sequence), so the parser reads well-formed UTF-8.
  const InputBytes bytes = scan_input_bytes(input);
  std::string well_formed;
  if (bytes.non_ascii && !is_well_formed_utf8(input)) {
    well_formed = utf8_lossy(input);
    input = well_formed;
  }

  // 1. If url is not given: set url to a new URL. If input contains any leading or trailing
  // C0 control or space, invalid-URL-unit validation error. Remove any leading and trailing
  // C0 control or space from input.
  // NOTE: these code points are single bytes and no byte of a multi-byte sequence is one.
  const auto c0_control_or_space = [&](std::size_t at) {
    return is_c0_control_or_space(static_cast<unsigned char>(input[at]));
  };
  std::size_t first = 0;
  std::size_t last = input.size();
  while (first < last && c0_control_or_space(first)) ++first;
  while (last > first && c0_control_or_space(last - 1)) --last;
  input = input.substr(first, last - first);

  // 2. If input contains any ASCII tab or newline, invalid-URL-unit validation error.
  // 3. Remove all ASCII tab or newline from input.
  std::string cleaned;
  if (bytes.tab_or_newline) {
    cleaned.reserve(input.size());
    for (char byte : input) {
      if (!is_ascii_tab_or_newline(static_cast<unsigned char>(byte))) cleaned.push_back(byte);
    }
    input = cleaned;
  }

  // 4.-7. state is scheme start state, encoding is UTF-8, buffer is the empty string,
  // atSignSeen, insideBrackets and passwordTokenSeen are false, pointer points at the first
  // code point.
  BasicUrlParser parser(input, base, url);
  return parser.run();
}

}  // namespace zek::url
