/*
 * Builds the text form of a semantic version: major, minor and patch joined by dots, then the
 * pre-release identifiers after "-" and the build metadata after "+", each list dot-joined and
 * omitted when empty, so 1.2.3 with ["alpha","1"] and ["b5"] gives "1.2.3-alpha.1+b5".
 */
#include "platform/semver/semver.hpp"

namespace zek::semver {
namespace {

void append_identifiers(std::string& out, char lead, const std::vector<std::string>& identifiers) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    out += i == 0 ? lead : '.';
    out += identifiers[i];
  }
}

}  // namespace

std::string Version::to_string() const {
  std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  append_identifiers(out, '-', pre_release);
  append_identifiers(out, '+', build_metadata);
  return out;
}

}  // namespace zek::semver
