/*
 * Extracts a Zip archive from an open descriptor into a folder with libzip, then finds the
 * installer among the folder's top-level files. extract_zip opens the archive on a duplicate
 * descriptor and checks every entry name before it writes anything: an absolute path, a ".."
 * component or a Unix symbolic link refuses the whole archive. The entries are then extracted in
 * index order, with their folders created as needed. Errors are texts that begin "invalid Zip
 * archive", "unsupported Zip archive" or "i/o error".
 */
#include "platform/update_component/zip_package.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os_error/os_error.hpp"
#include "platform/update_component/new_file.hpp"

namespace zek::update_component {
namespace {

struct ArchiveCloser {
  // zip_discard closes without writing any changes, which fits an archive opened read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

std::string reader_text(zip_error_t* error) {
  // Features libzip cannot handle (compression, encryption, a password, an operation) are reported
  // as unsupported; every other code is reported as invalid.
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_OPNOTSUPP:
      return std::string("unsupported Zip archive: ") + zip_error_strerror(error);
    default:
      return std::string("invalid Zip archive: ") + zip_error_strerror(error);
  }
}

std::string io_error(int code) { return "i/o error: " + os_error::text(code); }

// Why an entry may not be extracted, or nothing.
std::optional<std::string> refusal(zip_t* archive, zip_uint64_t index, std::string_view name) {
  if (name.starts_with('/')) return "entry path is absolute: " + std::string(name);
  // Splits at each '/': "a/../b" gives "a", "..", "b" and is refused, while "a..b/c" passes
  // because only a whole component equal to ".." counts.
  for (std::string_view rest = name; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    if (rest.substr(0, slash) == "..") return "entry path holds a \"..\" component: " + std::string(name);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
  }
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // The upper 16 bits of Unix external attributes hold st_mode; entries from other systems, or
  // whose attributes cannot be read, are not checked for links.
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX &&
      S_ISLNK(attributes >> 16))
    return "entry is a symbolic link: " + std::string(name);
  return std::nullopt;
}

std::expected<void, std::string> make_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(io_error(error.value()));
  return {};
}

std::expected<void, std::string> extract_file(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target) {
  // EntryCloser closes the entry on every return path.
  Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) return std::unexpected(reader_text(zip_get_error(archive)));
  if (auto made = make_folders(target.parent_path()); !made) return made;
  // create_new_file's error is an errno value, turned into io_error text.
  auto out = create_new_file(target);
  if (!out) return std::unexpected(io_error(out.error()));
  // One 64 KiB buffer is reused for every read of the entry.
  std::vector<std::byte> buffer(1 << 16);
  for (;;) {
    zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (got < 0) return std::unexpected(reader_text(zip_file_get_error(entry.get())));
    if (got == 0) break;
    auto chunk = std::span(buffer).first(static_cast<std::size_t>(got));
    if (auto written = posix::write_all(out->get(), chunk); !written)
      return std::unexpected("i/o error: " + written.error());
  }
  // An error from closing the output fails the extraction too.
  if (int error = out->close()) return std::unexpected(io_error(error));
  return {};
}

// libzip reads the archive through a stream of its own, on a duplicate of the descriptor, so that
// closing the archive leaves the caller's descriptor open.
std::expected<Archive, std::string> open_archive(int fd) {
  // The duplicate is close-on-exec, so a started installer does not inherit it.
  const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return std::unexpected(io_error(errno));
  FILE* stream = ::fdopen(duplicate, "rb");
  if (!stream) {
    const int failure = errno;
    ::close(duplicate);
    return std::unexpected(io_error(failure));
  }
  zip_error_t error;
  zip_error_init(&error);
  // From the start to the end of the file, whatever the descriptor's offset.
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  // zip_open_from_source is called only when the source was created; otherwise archive stays empty
  // and the failure path below runs.
  Archive archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
  if (!archive) {
    // The archive owns the source only once it is open, and the source the stream.
    if (source)
      zip_source_free(source);
    else
      std::fclose(stream);
    // The text is taken before zip_error_fini releases the error's resources.
    std::string text = reader_text(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(text));
  }
  zip_error_fini(&error);
  return archive;
}

}  // namespace

std::expected<void, std::string> extract_zip(int archive_fd, const std::filesystem::path& folder) {
  auto opened = open_archive(archive_fd);
  if (!opened) return std::unexpected(std::move(opened.error()));
  Archive archive = std::move(*opened);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  std::vector<std::string> names;
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
    if (!name) return std::unexpected(reader_text(zip_get_error(archive.get())));
    if (auto reason = refusal(archive.get(), static_cast<zip_uint64_t>(index), name))
      return std::unexpected("invalid Zip archive: " + *reason);
    names.emplace_back(name);
  }

  // This second pass runs only after every name passed refusal, so a refused archive leaves
  // nothing written.
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::filesystem::path target = folder / names[index];
    // index matches the libzip index because names was filled for every entry in index order; a
    // name ending in '/' is a folder.
    auto extracted = names[index].ends_with('/') ? make_folders(target) : extract_file(archive.get(), index, target);
    if (!extracted) return extracted;
  }
  return {};
}

std::expected<FoundInstaller, std::string> find_installer(const std::filesystem::path& folder) {
  std::vector<std::string> candidates;
  std::error_code error;
  // Only the folder's own entries are listed, not subfolders; the overload with an error_code sets
  // error and ends the loop instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto extension = entry.path().extension();
    // symlink_status does not follow links, so only regular files count; the extension match is
    // case-sensitive, so ".EXE" is not found.
    if ((extension == ".exe" || extension == ".msi") &&
        entry.symlink_status(error).type() == std::filesystem::file_type::regular)
      candidates.push_back(entry.path().filename().string());
  }
  if (error) return std::unexpected(io_error(error.value()));
  if (candidates.empty()) return std::unexpected("binary for the current target not found in the archive");
  // std::string orders by unsigned bytes.
  const std::string& first = *std::ranges::min_element(candidates);
  const auto kind = first.ends_with(".msi") ? InstallerKind::WindowsInstaller : InstallerKind::Executable;
  return FoundInstaller{folder / first, kind};
}

}  // namespace zek::update_component
