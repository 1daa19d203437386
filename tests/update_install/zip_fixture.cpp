/*
 * Builds ZIP archives for tests by writing them with libzip to a file in a scratch folder and
 * reading the bytes back. Names ending in "/" become folders, and file entries are stored
 * uncompressed. An entry with a link target gets that target as its data, plus Unix attributes
 * marking it a symbolic link with mode 0777. A libzip failure throws, naming libzip's error when
 * an entry could not be added.
 */
#include "tests/update_install/zip_fixture.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>

#include "tests/support/scratch_folder.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace zek::testing {

std::string make_zip(const std::vector<ZipEntry>& entries) {
  // libzip writes no file for an archive without entries; this is its end record alone.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zek::testing::ScratchFolder scratch;
  const auto path = scratch.path() / "package.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& entry : entries) {
    zip_int64_t index;
    if (entry.name.ends_with('/')) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      const std::string& data = entry.link_target.empty() ? entry.content : entry.link_target;
      zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
      if (index >= 0 && !entry.link_target.empty())
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         (S_IFLNK | 0777u) << 16);
    }
    if (index < 0) throw std::runtime_error(std::string("zip: ") + zip_strerror(archive));
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  return read_file(path);
}

}  // namespace zek::testing
