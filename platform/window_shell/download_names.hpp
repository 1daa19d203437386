#pragma once
// File names for downloads: what a server suggests, reduced to a plain name inside the download
// folder, and the numbered names tried when that one is taken.

#include <cstddef>
#include <string>
#include <string_view>

namespace zek::window_shell {

// The longest name a candidate may have: the engine writes beside it "NAME.wkdownload" and keeps
// "NAME.wkdownload~" as a backup, and both must fit into NAME_MAX (255 bytes).
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - std::string_view(".wkdownload~").size();

// The last component of the suggestion ("/" and "\" both separate), as valid UTF-8, without
// control and format characters and without leading dots or blanks and trailing dots or blanks;
// "download" when nothing is left. So it names a file in the folder itself, and not a hidden one.
std::string plain_file_name(std::string_view suggested);

// Candidate `number` of a plain name: the name itself for 0, then "report (1).pdf",
// "report (2).pdf", ... ("archive (1).tar.gz"); shortened at a character boundary, keeping the
// extension and the number, to at most kMaxDownloadNameBytes.
std::string numbered_name(std::string_view plain_name, int number);

}  // namespace zek::window_shell
