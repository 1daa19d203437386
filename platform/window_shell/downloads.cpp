#include "platform/window_shell/downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/os_error/os_error.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/content_coding.hpp"
#include "platform/window_shell/download_names.hpp"
#include "platform/window_shell/gtk_ptr.hpp"
#include "platform/window_shell/page_reports.hpp"

namespace zek::window_shell {
namespace {

// Far beyond any real folder; past it a download is refused rather than searched for longer.
constexpr int kMaxCandidates = 10000;

void report(const std::string& text) {
  std::string line = text + "\n";
  std::fputs(line.c_str(), stderr);
}

bool exists_beside(int folder, const std::string& name) {
  struct stat seen;
  return fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

std::expected<ReservedFile, std::string> reserve_download_file(const std::filesystem::path& folder,
                                                               std::string_view plain_name) {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed)
    return std::unexpected("cannot create the download folder " + folder.string() + ": " +
                           os_error::text(failed.value()));
  posix::UniqueFd directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory)
    return std::unexpected("cannot open the download folder " + folder.string() + ": " + os_error::text(errno));

  for (int number = 0; number < kMaxCandidates; ++number) {
    std::string name = numbered_name(plain_name, number);
    posix::UniqueFd file(
        openat(directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) {
      if (errno == EEXIST) continue;
      return std::unexpected("cannot create " + (folder / name).string() + ": " + os_error::text(errno));
    }
    if (exists_beside(directory.get(), name + ".wkdownload") || exists_beside(directory.get(), name + ".wkdownload~")) {
      unlinkat(directory.get(), name.c_str(), 0);
      continue;
    }
    struct stat made;
    fstat(file.get(), &made);
    return ReservedFile{folder / name, made.st_dev, made.st_ino};
  }
  return std::unexpected("no free name for " + std::string(plain_name) + " in " + folder.string());
}

namespace {

// Whether the path still names that very file, a regular one.
bool still_names(const ReservedFile& file, struct stat& seen) {
  return lstat(file.path.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) && seen.st_dev == file.device &&
         seen.st_ino == file.inode;
}

}  // namespace

void release_reserved_file(const ReservedFile& file) {
  struct stat seen;
  if (still_names(file, seen) && seen.st_size == 0) unlink(file.path.c_str());
}

namespace {

// The user's download folder (XDG), or the home folder when none is set.
std::filesystem::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return std::filesystem::absolute(folder && *folder ? folder : g_get_home_dir());
}

struct DownloadState {
  std::shared_ptr<WebViewState> webview;  // whose page offered it; null for one of no web view of ours
  std::optional<ReservedFile> reserved;
  std::optional<ReservedFile> written;  // the file the engine writes, which ends at the reserved path
  bool refused = false;                 // by us, already reported
  bool failed = false;
};

// A page decides how often its downloads fail, so their lines count among the lines it caused.
void report_failure(DownloadState& state, const std::string& line) {
  if (state.webview)
    report_from_page(*state.webview, PageReportKind::FailedDownload, line);
  else
    report(line);
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto& state = owned<DownloadState>(data);
  std::string name = plain_file_name(suggested ? suggested : "");
  auto reserved = reserve_download_file(download_folder(), name);
  if (!reserved) {
    report_failure(state, "download not saved: " + reserved.error());
    state.refused = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  GCharPtr uri(g_filename_to_uri(reserved->path.c_str(), nullptr, nullptr));
  // The file at that name is this download's own reservation, which the engine replaces. Without
  // overwriting, the engine would fail on it, and a failing engine deletes its destination.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  state.reserved = std::move(*reserved);
  return TRUE;
}

// The engine removes what it wrote; what is left to remove is a reservation it never took over.
void on_download_failed(WebKitDownload* download, GError* error, gpointer data) {
  auto& state = owned<DownloadState>(data);
  state.failed = true;
  if (state.reserved) release_reserved_file(*state.reserved);
  if (state.refused) return;
  const char* address = webkit_uri_request_get_uri(webkit_download_get_request(download));
  std::string what = state.reserved ? state.reserved->path.string() : address ? address : "";
  report_failure(state, "download " + what + " failed: " + (error ? error->message : "unknown error"));
}

// The engine writes into a side file of its own and renames it to the destination at the end
// (where it writes in place, the destination is that file).
void on_created_destination(WebKitDownload*, const char*, gpointer data) {
  auto& state = owned<DownloadState>(data);
  if (!state.reserved) return;
  struct stat seen;
  std::string side = state.reserved->path.string() + ".wkdownload";
  if (lstat(side.c_str(), &seen) == 0 || lstat(state.reserved->path.c_str(), &seen) == 0)
    state.written = ReservedFile{state.reserved->path, seen.st_dev, seen.st_ino};
}

// The length the response announced, when it can be held against the bytes received: the
// engine reports an unknown length as 0 or as -1 (all bits set), and a body it decodes is not of
// the length that was sent.
std::optional<guint64> announced_length(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return std::nullopt;
  guint64 length = webkit_uri_response_get_content_length(response);
  if (length == 0 || length == G_MAXUINT64) return std::nullopt;
  if (!body_written_as_sent(webkit_uri_response_get_http_headers(response))) return std::nullopt;
  return length;
}

// A body cut short by a clean close of the connection ends the download as a success in the
// engine's eyes, with the file at its final name. It is a failed download all the same. Of a body
// the engine decodes, it tells neither how many bytes came nor whether their stream was whole
// (its decoder takes a cut-off stream for a complete one), so such a download is kept as it came.
void on_download_finished(WebKitDownload* download, gpointer data) {
  auto& state = owned<DownloadState>(data);
  if (state.failed || !state.reserved) return;
  guint64 received = webkit_download_get_received_data_length(download);
  auto announced = announced_length(download);
  if (!announced || *announced <= received) return;
  struct stat seen;
  if (state.written && still_names(*state.written, seen)) unlink(state.written->path.c_str());
  report_failure(state, "download " + state.reserved->path.string() + " failed: the server sent " +
                            std::to_string(received) + " of the " + std::to_string(*announced) + " bytes it announced");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  auto state = std::make_shared<DownloadState>();
  state->webview = webview_state_of(webkit_download_get_web_view(download));
  connect_owned(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
  connect_owned(download, "created-destination", G_CALLBACK(on_created_destination), state);
  connect_owned(download, "failed", G_CALLBACK(on_download_failed), state);
  connect_owned(download, "finished", G_CALLBACK(on_download_finished), state);
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace zek::window_shell
