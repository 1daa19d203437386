/*
 * Builds the platform keys looked up in a manifest's platforms map, most specific first, and the
 * error text used when none of them is found.
 */
#include "platform/update_component/updater.hpp"

namespace zek::update_component {

std::vector<std::string> platform_keys(const ProgramFacts& program) {
  const std::string os_arch = program.target + "-" + program.arch;
  if (program.bundle_type == BundleType::Unknown) return {os_arch};
  // With target linux and arch x86_64, a known bundle type gives linux-x86_64-<bundle type name>
  // followed by linux-x86_64.
  return {os_arch + "-" + std::string(bundle_type_name(program.bundle_type)), os_arch};
}

std::string fallback_platforms_text(const std::vector<std::string>& keys) {
  std::string list;
  for (const auto& key : keys) {
    if (!list.empty()) list += ", ";
    list += "\"" + key + "\"";
  }
  // Keys a and b are listed as `["a", "b"]`.
  return "None of the fallback platforms `[" + list + "]` were found in the response `platforms` object";
}

}  // namespace zek::update_component
