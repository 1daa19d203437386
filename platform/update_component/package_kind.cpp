/*
 * Tells a release package's kind from its leading magic bytes. It also maps each installable kind
 * to the suffix of the file it is written to. The checks run in order and the first match wins;
 * anything unmatched gives no kind.
 */
#include "platform/update_component/package_kind.hpp"

#include <algorithm>
#include <stdexcept>

namespace zek::update_component {
namespace {

// Input shorter than the prefix never matches, so an empty package gets no kind.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

}  // namespace

std::optional<PackageKind> package_kind(std::span<const std::uint8_t> package) {
  using namespace std::string_view_literals;
  // A local file header, an empty archive's end record, a spanning marker, or a spanned archive.
  for (auto zip : {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv, "PK00PK\x03\x04"sv})
    if (starts_with(package, zip)) return PackageKind::Zip;
  if (starts_with(package, "MZ")) return PackageKind::SetupProgram;
  if (starts_with(package, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PackageKind::WindowsInstaller;
  // ELF binaries and "#!" scripts both count as native executables.
  if (starts_with(package, "\177ELF"sv) || starts_with(package, "#!")) return PackageKind::NativeExecutable;
  return std::nullopt;
}

std::string_view installer_file_suffix(PackageKind kind) {
  switch (kind) {
    case PackageKind::SetupProgram:
    case PackageKind::NativeExecutable:
      return "-installer.exe";
    case PackageKind::WindowsInstaller:
      return "-installer.msi";
    case PackageKind::Zip:
      break;
  }
  // Only Zip reaches this, since every other case returns inside the switch.
  throw std::logic_error("a ZIP package is extracted, not written as one installer file");
}

}  // namespace zek::update_component
