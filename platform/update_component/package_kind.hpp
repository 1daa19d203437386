#pragma once
// What a release package is, told by its first bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zek::update_component {

enum class PackageKind {
  Zip,               // extracted; the installer is picked from it
  SetupProgram,      // a Windows executable ("MZ"), written as "-installer.exe"
  WindowsInstaller,  // a compound file, written as "-installer.msi"
  NativeExecutable,  // this platform's executable (ELF or a "#!" script), also written as "-installer.exe"
};

// None for anything else ("invalid updater binary format").
std::optional<PackageKind> package_kind(std::span<const std::uint8_t> package);

// What the installer file's name gets after product name and version.
std::string_view installer_file_suffix(PackageKind kind);

}  // namespace zek::update_component
