// Release package benchmark: verification of a large package in memory by the update component,
// beside `minisign -Vm` on the same file in the same run, for prehashed and legacy signatures;
// then the peak resident memory of a process that downloads the package from a loopback server
// and verifies it, as check_update does.
//
//   update_package_bench [MEGABYTES]     (default 200)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/runtime.hpp"
#include "platform/update_component/byte_span.hpp"
#include "platform/update_component/download.hpp"
#include "platform/update_component/verify_package.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRuns = 3;

template <class Work>
double median_seconds(Work work) {
  std::vector<double> seconds;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    work();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::ranges::sort(seconds);
  return seconds[kRuns / 2];
}

void verify_or_exit(const std::string& pubkey, const std::string& signature, const std::string& package) {
  if (auto verified =
          zek::update_component::verify_package(pubkey, signature, zek::update_component::byte_span(package));
      !verified) {
    std::fprintf(stderr, "verification failed: %s\n", verified.error().c_str());
    std::exit(1);
  }
}

// The child: downloads and verifies, then prints the seconds of each and its peak resident memory.
int download_and_verify(const char* address, const std::string& pubkey, const std::string& signature) {
  auto url = zek::url::parse(address);
  if (!url) return 2;
  const auto start = Clock::now();
  auto package = zek::runtime::block_on_completion<zek::update_component::DownloadResult>(
      [&](zek::runtime::Completion<zek::update_component::DownloadResult> done) {
        zek::update_component::download_release(zek::update_component::Updater{}, *url, std::move(done));
      });
  if (!package) {
    std::fprintf(stderr, "download failed: %s\n", package.error().c_str());
    return 1;
  }
  const auto downloaded = Clock::now();
  verify_or_exit(pubkey, signature, *package);
  const auto verified = Clock::now();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %.3f %ld\n", std::chrono::duration<double>(downloaded - start).count(),
              std::chrono::duration<double>(verified - downloaded).count(), usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--download") return download_and_verify(argv[2], argv[3], argv[4]);
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  zek::testing::ScratchFolder scratch;
  const fs::path package_file = scratch.path() / "package";

  // Incompressible bytes, so that no layer profits from their shape.
  std::string package(megabytes << 20, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t i = 0; i < package.size(); i += 8) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    std::copy_n(reinterpret_cast<const char*>(&state), std::min<std::size_t>(8, package.size() - i),
                package.begin() + static_cast<std::ptrdiff_t>(i));
  }
  zek::testing::write_file(package_file, package);

  const auto key = zek::testing::make_signing_key(scratch.path(), "release");

  std::printf("package: %zu MiB of pseudo-random bytes, %d runs each, median\n", megabytes, kRuns);
  std::printf("%-10s %-30s %10s %12s\n", "signature", "verifier", "seconds", "MiB/s");
  std::string prehashed_signature;  // for the download below
  for (bool legacy : {false, true}) {
    const std::string signature = zek::testing::sign_file(
        key, package_file, legacy ? zek::testing::SignatureForm::Legacy : zek::testing::SignatureForm::Prehashed);
    if (!legacy) prehashed_signature = signature;
    const auto signature_file = package_file.string() + ".minisig";
    const char* form = legacy ? "legacy" : "prehashed";

    const double ours = median_seconds([&] { verify_or_exit(key.pubkey, signature, package); });
    std::printf("%-10s %-30s %10.3f %12.1f\n", form, "verify_package (in memory)", ours,
                static_cast<double>(megabytes) / ours);
    const double theirs = median_seconds([&] {
      zek::testing::run_minisign(
          {"-V", "-q", "-m", package_file.string(), "-x", signature_file, "-p", key.public_file.string()}, 600s);
    });
    std::printf("%-10s %-30s %10.3f %12.1f\n", form, "minisign -Vm (file, process)", theirs,
                static_cast<double>(megabytes) / theirs);
  }

  // Download and verification in a process of their own, so that its peak memory is theirs.
  zek::testing::LoopbackHttpServer server([&](const zek::testing::HttpRequest&) {
    return zek::testing::HttpResponse{200, {{"Content-Type", "application/octet-stream"}}, package};
  });
  auto done = zek::testing::run(
      {argv[0], "--download", server.base_url() + "/package", key.pubkey, prehashed_signature}, {}, 600s);
  double download_seconds = 0, verify_seconds = 0;
  long peak_kib = 0;
  if (done.timed_out || done.status.code != 0 ||
      std::sscanf(done.out.c_str(), "%lf %lf %ld", &download_seconds, &verify_seconds, &peak_kib) != 3) {
    std::fprintf(stderr, "the download process failed: %s%s\n", done.out.c_str(), done.err.c_str());
    return 1;
  }
  std::printf(
      "download from loopback %.3f s, verification %.3f s, peak resident memory %.1f MiB (%.2f x the package)\n",
      download_seconds, verify_seconds, static_cast<double>(peak_kib) / 1024,
      static_cast<double>(peak_kib) / 1024 / static_cast<double>(megabytes));
  return 0;
}
