/*
 * Installs a downloaded package in two stages. On the caller's thread, the kind is read from the
 * package's first bytes and the installer is placed in a fresh update folder, either by extracting
 * a ZIP archive or by naming the bare package file. Then a serial queue runs the clean-up and
 * starts the installer, so hand-overs happen one at a time. Every failure reaches the failed
 * callback as text.
 */
#include "platform/update_component/install.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/os_error/os_error.hpp"
#include "platform/runtime/serial_queue.hpp"
#include "platform/update_component/installer_parameters.hpp"
#include "platform/update_component/installer_program.hpp"
#include "platform/update_component/new_file.hpp"
#include "platform/update_component/package_kind.hpp"
#include "platform/update_component/start_installer.hpp"
#include "platform/update_component/update_folder.hpp"
#include "platform/update_component/zip_package.hpp"

namespace zek::update_component {
namespace {

// One installation at a time gets past the clean-up before exit. Its turn ends only when its
// installer could not start; one that starts ends the process with the turn still held.
runtime::SerialQueue& installations() {
  // A function-local static, so the queue is built on first use and shared by every installation.
  static runtime::SerialQueue queue;
  return queue;
}

// The package's kind by its first bytes; the OS error text when they cannot be read.
std::expected<std::optional<PackageKind>, std::string> kind_of(const PackageFile& package) {
  std::array<std::uint8_t, 8> first{};
  std::size_t got = 0;
  while (got < first.size()) {
    // pread at an explicit offset leaves the descriptor's file position unchanged, and the loop
    // retries after EINTR and after short reads.
    const ssize_t n = ::pread(package.file.get(), first.data() + got, first.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(os_error::text(errno));
    // A file shorter than eight bytes gives only the bytes it has, and package_kind judges that
    // shorter prefix.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return package_kind(std::span(first).first(got));
}

struct PlacedInstaller {
  std::filesystem::path path;
  InstallerKind kind;
  bool bare = false;  // written from a bare package, so removed again when it cannot start
};

std::expected<PlacedInstaller, std::string> place(const InstallRequest& request, PackageKind kind,
                                                  const std::filesystem::path& folder) {
  if (kind == PackageKind::Zip) {
    if (auto extracted = extract_zip(request.package.file.get(), folder); !extracted)
      return std::unexpected(extracted.error());
    auto found = find_installer(folder);
    if (!found) return std::unexpected(std::move(found.error()));
    // bare stays false, so the extracted installer is kept even when it cannot start.
    return PlacedInstaller{std::move(found->path), found->kind};
  }
  // For product "App" and version "1.2.0", the name is "App-1.2.0" followed by the suffix of the
  // package's kind.
  auto path = folder / (request.product_name + "-" + request.version + std::string(installer_file_suffix(kind)));
  if (auto named = name_new_file(path, request.package.file.get()); !named) return std::unexpected(named.error());
  return PlacedInstaller{
      std::move(path),
      kind == PackageKind::WindowsInstaller ? InstallerKind::WindowsInstaller : InstallerKind::Executable, true};
}

// The clean-up before exit, then the installer; gives the reason it did not start.
std::string hand_over(const InstallRequest& request, const PlacedInstaller& installer) {
  // The clean-up runs before the program is even looked up, so it has run even when the Windows
  // installer program cannot be found.
  if (request.cleanup_before_exit) request.cleanup_before_exit();
  const std::string package_path = installer.path.string();
  std::string program = package_path;
  if (installer.kind == InstallerKind::WindowsInstaller) {
    // A Windows installer package is not started itself: a program found through SYSTEMROOT and
    // PATH runs it, and the package path goes in the arguments.
    auto found = windows_installer_program(std::getenv("SYSTEMROOT"), std::getenv("PATH"));
    if (!found) return std::move(found.error());
    program = std::move(*found);
  }
  const auto arguments = installer_arguments({.kind = installer.kind,
                                              .mode = request.mode,
                                              .installer_args = request.installer_args,
                                              .package_path = package_path,
                                              .program_arguments = request.program_arguments});
  // This returns only when the installer did not start; otherwise the process ends inside.
  return start_installer_or_exit(program, arguments);
}

}  // namespace

void install_package(InstallRequest request, std::move_only_function<void(std::string)> failed) {
  auto kind = kind_of(request.package);
  if (!kind) return failed(std::move(kind.error()));
  // Bytes that match no known kind end the installation before any folder is made.
  if (!*kind) return failed("invalid updater binary format");
  auto folder = create_update_folder(request.parent_folder.empty() ? temporary_folder() : request.parent_folder,
                                     request.product_name, request.version);
  if (!folder) return failed(std::move(folder.error()));
  auto installer = place(request, **kind, *folder);
  if (!installer) return failed(std::move(installer.error()));
  // The placed installer has its own path now, so the package's descriptor is released before the
  // wait for the turn.
  request.package.file.close();

  installations().push([request = std::move(request), installer = std::move(*installer),
                        failed = std::move(failed)]([[maybe_unused]] runtime::SerialQueue::Turn turn) mutable {
    std::string reason = hand_over(request, installer);
    // Reached only after a failed start, and only a bare package's file is removed.
    if (installer.bare) ::unlink(installer.path.c_str());
    failed(std::move(reason));
  });
}

}  // namespace zek::update_component
