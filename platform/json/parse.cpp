#include "platform/json/json.hpp"

#include <cstddef>

namespace zek::json {
namespace {

// Builds the value like nlohmann's own DOM parser, but also records the top-level member names.
class RecordingSax : public nlohmann::detail::json_sax_dom_parser<Value> {
 public:
  RecordingSax(Value& root, std::vector<std::string>& keys, std::optional<std::size_t> max_depth)
      : json_sax_dom_parser(root, /*allow_exceptions=*/false), keys_(keys), max_depth_(max_depth) {}

  bool start_object(std::size_t elements) {
    if (!enter()) return false;
    return json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    if (!enter()) return false;
    return json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  bool key(string_t& name) {
    if (depth_ == 1) keys_.push_back(name);
    return json_sax_dom_parser::key(name);
  }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    message_ = error.what();
    (void)position;
    (void)token;
    return false;
  }
  const std::string& message() const { return message_; }

 private:
  bool enter() {
    ++depth_;
    if (!max_depth_ || depth_ <= *max_depth_) return true;
    message_ = "JSON nested deeper than " + std::to_string(*max_depth_) + " levels";
    return false;
  }

  std::vector<std::string>& keys_;
  std::optional<std::size_t> max_depth_;
  std::size_t depth_ = 0;
  std::string message_;
};

// nlohmann's messages carry a "[json.exception.parse_error.101] " prefix that means nothing to
// the people who read ours.
std::string without_exception_tag(std::string message) {
  if (auto end = message.find("] "); message.starts_with("[json.exception.") && end != std::string::npos)
    message.erase(0, end + 2);
  return message;
}

}  // namespace

std::expected<Document, std::string> parse_document(std::string_view text, std::optional<std::size_t> max_depth) {
  // nlohmann skips a UTF-8 byte-order mark silently; RFC 8259 text must not start with one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected("byte-order mark before the JSON value");
  // nlohmann's lexer takes a NUL byte for the end of input and would accept what follows it;
  // no JSON text holds a raw NUL.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return std::unexpected("invalid character NUL at byte " + std::to_string(nul));

  Document document;
  RecordingSax sax(document.value, document.top_level_keys, max_depth);
  bool ok = Value::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                             /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) {
    auto message = sax.message().empty() ? std::string("invalid JSON") : sax.message();
    return std::unexpected(without_exception_tag(std::move(message)));
  }
  return document;
}

std::expected<Value, std::string> parse_strict(std::string_view text, std::optional<std::size_t> max_depth) {
  auto document = parse_document(text, max_depth);
  if (!document) return std::unexpected(std::move(document.error()));
  return std::move(document->value);
}

}  // namespace zek::json
