#pragma once
// Downloads as a browser makes them: into the user's download folder under a name that is free.
// A download never replaces or deletes a file that it did not create itself.

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zek::window_shell {

// The empty file made for one download, which the engine then replaces with the download.
struct ReservedFile {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
};

// Creates the first free candidate of the plain name (see numbered_name) in the folder, making
// the folder when it is missing. O_EXCL makes the name this download's own, also against a
// download of the same name at the same moment; a candidate beside which the engine's side files
// exist is passed over, since the engine would replace them.
std::expected<ReservedFile, std::string> reserve_download_file(const std::filesystem::path& folder,
                                                               std::string_view plain_name);

// Removes the file when it is still the empty one reserved, untouched by the engine; nothing else.
void release_reserved_file(const ReservedFile& file);

// Every download of the context goes this way.
void handle_downloads(WebKitWebContext* context);

}  // namespace zek::window_shell
