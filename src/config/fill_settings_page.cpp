// Build-time tool: copies the settings page with the placeholder of its address field (the input
// "url") set to the given text, every other byte unchanged (the page's lines end in CR LF).
//   fill_settings_page INPUT OUTPUT PLACEHOLDER
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kField = "<input id=\"url\"";
constexpr std::string_view kAttribute = " placeholder=\"";

int fail(const std::string& message) {
  std::fprintf(stderr, "fill_settings_page: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: fill_settings_page INPUT OUTPUT PLACEHOLDER");
  const std::string input = argv[1], output = argv[2];
  const std::string_view placeholder = argv[3];
  if (placeholder.find_first_of("\"<>&") != std::string_view::npos)
    return fail("the placeholder must not hold \", <, > or &");

  std::ifstream in(input, std::ios::binary);
  if (!in) return fail("cannot read " + input);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const auto field = page.find(kField);
  if (field == std::string::npos || page.find(kField, field + 1) != std::string::npos)
    return fail(input + " must hold exactly one " + std::string(kField) + ">");
  const auto field_end = page.find('>', field);
  const auto attribute = page.find(kAttribute, field);
  const auto value = attribute == std::string::npos ? attribute : attribute + kAttribute.size();
  const auto value_end = value == std::string::npos ? value : page.find('"', value);
  if (field_end == std::string::npos || value_end == std::string::npos || value_end > field_end)
    return fail("the address field of " + input + " has no placeholder");
  page.replace(value, value_end - value, placeholder);

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) return fail("cannot write " + output);
  return 0;
}
