/*
 * Builds the private desktop inside a scratch folder. The constructor lays out the data and config
 * folders. With a recording handler it also writes the handler script, a desktop entry that runs
 * it, and a default-application list naming that entry. It then points both XDG variables at these
 * folders. opened, forget_opened and wait_for_opened all work on the one file the script appends
 * to.
 */
#include "tests/window_shell/test_desktop.hpp"

#include <stdlib.h>

#include <fstream>

#include "tests/support/files.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {

namespace fs = std::filesystem;

TestDesktop::TestDesktop(Handler handler) : folder_(scratch_.path()) {
  fs::create_directories(folder_ / "data/applications");
  fs::create_directories(folder_ / "config");
  if (handler == Handler::Recording) {
    auto script = folder_ / "handler.sh";
    // The script appends its first argument with printf '%s\n', so each address lands on a line of
    // its own; the file's path is single-quoted inside the script.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder_ / "opened").string() << "'\n";
    // owner_all makes the script executable, which it must be for the Exec line of the desktop
    // entry to run it.
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(folder_ / "data/applications/zek-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(folder_ / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=zek-test-browser.desktop\n"
           "x-scheme-handler/https=zek-test-browser.desktop\n";
  }
  // The user's defaults come before the system's.
  setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
}

std::vector<std::string> TestDesktop::opened() const {
  // Only whole lines: a run may be halfway through writing its own.
  return whole_lines(file_text(folder_ / "opened"));
}

// Removing a file that does not exist yet is not an error here; remove just returns false.
void TestDesktop::forget_opened() const { fs::remove(folder_ / "opened"); }

bool TestDesktop::wait_for_opened(std::size_t count, std::chrono::milliseconds limit) const {
  // opened() rereads the whole file on each poll, so a line written between polls is counted at
  // the next one.
  return spin_until([&] { return opened().size() >= count; }, limit);
}

}  // namespace zek::testing
