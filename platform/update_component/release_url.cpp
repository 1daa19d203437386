#include "platform/update_component/updater.hpp"

namespace zek::update_component {
namespace {

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

// Control characters, "+", DEL and every byte beyond ASCII as %XX; so "0.2.0+1" is "0.2.0%2B1".
std::string percent_encoded_version(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == '+' || c >= 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::expected<url::Url, std::string> release_url(const url::Url& endpoint, const ProgramFacts& program) {
  const std::string version = percent_encoded_version(program.version.to_string());
  const std::string_view bundle_type = bundle_type_name(program.bundle_type);
  // The URL parser writes braces in a path as %7B and %7D, and leaves them in a query.
  const std::pair<std::string_view, std::string_view> replacements[] = {
      {"%7B%7Bcurrent_version%7D%7D", version}, {"%7B%7Btarget%7D%7D", program.target},
      {"%7B%7Barch%7D%7D", program.arch},       {"%7B%7Bbundle_type%7D%7D", bundle_type},
      {"{{current_version}}", version},         {"{{target}}", program.target},
      {"{{arch}}", program.arch},               {"{{bundle_type}}", bundle_type},
  };
  std::string text = endpoint.href();
  for (const auto& [placeholder, value] : replacements) replace_all(text, placeholder, value);
  return url::parse(text);
}

}  // namespace zek::update_component
