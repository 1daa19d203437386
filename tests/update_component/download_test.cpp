// Downloading a package against a loopback server: the body goes into an unnamed file and past
// the observer as it arrives, and failures read as the HTTP client's, the status's or the
// system's text, in that order.
#include "platform/update_component/download.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/http_server.hpp"
#include "tests/support/scratch_folder.hpp"

namespace zek::update_component {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

// A body of 300,010 bytes, 10 for the first line and 300,000 of filler, large enough to arrive in
// more than one piece; its content matters only as bytes to compare.
const std::string kPackage = "#!/bin/sh\n" + std::string(300000, 'p');

struct Downloaded {
  DownloadResult result;
  std::string observed;
};

// Blocks until download_release finishes and gathers every piece the observer is given; observed
// is captured by reference, so it must not be touched by a callback after block_on_completion
// returns.
Downloaded download(const std::string& address) {
  std::string observed;
  auto result = runtime::block_on_completion<DownloadResult>([&](runtime::Completion<DownloadResult> done) {
    download_release(
        Updater{}, *url::parse(address),
        [&](std::span<const std::uint8_t> bytes) { observed.append(bytes.begin(), bytes.end()); }, std::move(done));
  });
  return {std::move(result), std::move(observed)};
}

// Reads the whole file back from offset 0 with pread, which leaves the descriptor's position
// alone; a short read fails the expectation and leaves zero bytes at the end of the result.
std::string contents(const PackageFile& package) {
  std::string bytes(package.size, '\0');
  EXPECT_EQ(pread(package.file.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

class Download : public ::testing::Test {
 protected:
  // Any target other than /empty and /404 gets the package.
  LoopbackHttpServer server_{[](const HttpRequest& request) {
    if (request.target == "/empty") return HttpResponse{200, {}, ""};
    if (request.target == "/404") return HttpResponse{404, {}, "not here"};
    return HttpResponse{200, {}, kPackage};
  }};
  testing::ScratchFolder temporary_;
  // Declared after temporary_ so the folder exists first; downloads then make their files in that
  // folder, which lets the test see whether a named file is left.
  testing::ScopedEnv tmpdir_{"TMPDIR", temporary_.path().string()};
};

TEST_F(Download, TheBodyGoesIntoAnUnnamedFileAndPastTheObserverAsItArrives) {
  // Once with the package and once with an empty body, which must still give a file, of size 0.
  for (const std::string& body : {kPackage, std::string()}) {
    auto downloaded = download(server_.base_url() + (body.empty() ? "/empty" : "/package"));
    ASSERT_TRUE(downloaded.result) << downloaded.result.error();
    EXPECT_EQ(downloaded.result->size, body.size());
    EXPECT_EQ(contents(*downloaded.result), body);
    EXPECT_EQ(downloaded.observed, body);
    struct stat status {};
    ASSERT_EQ(fstat(downloaded.result->file.get(), &status), 0);
    // No links: the file has no name in any folder.
    EXPECT_EQ(status.st_nlink, 0u);
    // Only the permission bits are compared, so 0600 means read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(std::filesystem::is_empty(temporary_.path()));
  }
}

TEST_F(Download, AFileThatCannotBeMadeFailsWithTheSystemsTextAfterTheStatus) {
  // A TMPDIR that does not exist makes the file impossible to create.
  testing::ScopedEnv missing("TMPDIR", (temporary_.path() / "missing").string());
  // An empty body still fails on the file, so the file is made whatever the body; a 404 gives the
  // status text instead, so the status is checked before the file is made.
  const std::pair<std::string, std::string> cases[] = {
      {"/package", "No such file or directory (os error 2)"},
      {"/empty", "No such file or directory (os error 2)"},
      {"/404", "`Download request failed with status: 404 Not Found`"},
  };
  for (const auto& [target, text] : cases) {
    auto downloaded = download(server_.base_url() + target);
    ASSERT_FALSE(downloaded.result) << target;
    EXPECT_EQ(downloaded.result.error(), text) << target;
    // No case hands anything to the observer.
    EXPECT_EQ(downloaded.observed, "") << target;
  }
}

}  // namespace
}  // namespace zek::update_component
