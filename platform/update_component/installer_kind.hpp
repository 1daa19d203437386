#pragma once

namespace zek::update_component {

// How an installer is started: as a program of its own, or by the Windows Installer program.
enum class InstallerKind { Executable, WindowsInstaller };

}  // namespace zek::update_component
