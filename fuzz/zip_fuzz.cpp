// libFuzzer target for the extraction of ZIP release packages. Each input is extracted into a
// fresh scratch folder three levels below a folder of its own, as an installation extracts into
// its new update folder. Beyond crashes it checks that nothing lands beside the scratch folder at
// any of those levels; that the scratch folder holds only folders and regular files of mode 0700
// (no symbolic link, so nothing in it leads out); that an archive refused for one of its entries
// leaves the scratch folder empty; that an extracted archive offers a top-level installer or says
// that it has none; and that every failure carries one of the documented prefixes.
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "fuzz/support/check.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/update_component/zip_package.hpp"

namespace {

namespace fs = std::filesystem;
namespace update = zek::update_component;
using zek::fuzz::fail;
using zek::fuzz::require;

// The one place that knows how an installation hands the archive over: as an open file, which
// here is an anonymous one in memory.
std::expected<void, std::string> extract(std::span<const std::uint8_t> archive, const fs::path& folder) {
  zek::posix::UniqueFd file(memfd_create("zek-zip-fuzz", MFD_CLOEXEC));
  if (!file) fail("memfd_create failed", std::strerror(errno));
  if (auto written = zek::posix::write_all(file.get(), std::as_bytes(archive)); !written)
    fail("writing the archive failed", written.error());
  return update::extract_zip(file.get(), folder);
}

// Folders made once per process: root/outer/inner/scratch, the scratch folder new for each input.
class Folders {
 public:
  Folders() {
    std::string pattern = (fs::temp_directory_path() / "zek-zip-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("mkdtemp failed", pattern);
    root_ = pattern;
    fs::create_directories(root_ / "outer" / "inner");
    // An archive may claim any size; a file larger than this fails to write (EFBIG) instead of
    // filling the disk.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit file_size{16 << 20, 16 << 20};
    setrlimit(RLIMIT_FSIZE, &file_size);
  }
  ~Folders() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path scratch() const { return root_ / "outer" / "inner" / "scratch"; }

  // Each level holds the next one and nothing else.
  void check_levels() const {
    const fs::path levels[] = {root_, root_ / "outer", root_ / "outer" / "inner", scratch()};
    for (std::size_t i = 0; i + 1 < std::size(levels); ++i) {
      for (const auto& entry : fs::directory_iterator(levels[i]))
        require(entry.path() == levels[i + 1], "the archive wrote beside the scratch folder", entry.path().native());
      require(fs::is_directory(fs::symlink_status(levels[i + 1])), "a level lost its folder", levels[i + 1].native());
    }
  }

 private:
  fs::path root_;
};

void check_contents(const fs::path& scratch) {
  for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
    const auto status = entry.symlink_status();
    if (status.type() == fs::file_type::directory) continue;
    require(status.type() == fs::file_type::regular, "extraction made something other than a file or folder",
            entry.path().native());
    struct stat info {};
    require(lstat(entry.path().c_str(), &info) == 0 && (info.st_mode & 07777) == 0700, "a file's mode is not 0700",
            entry.path().native());
  }
}

void check_installer(const fs::path& scratch) {
  auto found = update::find_installer(scratch);
  if (!found) {
    require(found.error() == "binary for the current target not found in the archive", "undocumented error text",
            found.error());
    return;
  }
  const auto extension = found->path.extension();
  require(found->path.parent_path() == scratch && fs::is_regular_file(fs::symlink_status(found->path)),
          "the installer is not a top-level file", found->path.native());
  require((extension == ".exe" && found->kind == update::InstallerKind::Executable) ||
              (extension == ".msi" && found->kind == update::InstallerKind::WindowsInstaller),
          "the installer's kind does not match its name", found->path.native());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folders folders;
  const fs::path scratch = folders.scratch();
  fs::create_directory(scratch);

  auto extracted = extract(std::span(data, size), scratch);
  folders.check_levels();
  check_contents(scratch);
  if (extracted) {
    check_installer(scratch);
  } else {
    const std::string& error = extracted.error();
    require(error.starts_with("invalid Zip archive: ") || error.starts_with("unsupported Zip archive: ") ||
                error.starts_with("i/o error: "),
            "undocumented error text", error);
    if (error.starts_with("invalid Zip archive: entry "))
      require(fs::is_empty(scratch), "a refused archive left files behind", error);
  }
  fs::remove_all(scratch);
  return 0;
}
