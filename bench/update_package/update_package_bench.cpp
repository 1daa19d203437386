// Release package benchmark: verification of a large package in memory by the update component,
// beside `minisign -Vm` on the same file in the same run, for prehashed and legacy signatures.
//
//   update_package_bench [MEGABYTES]     (default 200)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/update_component/verify_package.hpp"
#include "tests/shell/scratch_folder.hpp"
#include "tests/support/process.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRuns = 3;

void minisign(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{ZEK_MINISIGN};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto done = zek::testing::run(argv, {}, 600s);
  if (done.timed_out || done.status.code != 0) {
    std::fprintf(stderr, "minisign failed: %s%s\n", done.out.c_str(), done.err.c_str());
    std::exit(1);
  }
}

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

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  zek::shell::testing::ScratchFolder scratch;
  const fs::path package_file = scratch.path() / "package";

  // Incompressible bytes, so that no layer profits from their shape.
  std::vector<std::uint8_t> package(megabytes << 20);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t i = 0; i < package.size(); i += 8) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&state), std::min<std::size_t>(8, package.size() - i),
                package.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::ofstream(package_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));

  const auto key = zek::testing::make_signing_key(scratch.path(), "release");

  std::printf("package: %zu MiB of pseudo-random bytes, %d runs each, median\n", megabytes, kRuns);
  std::printf("%-10s %-30s %10s %12s\n", "signature", "verifier", "seconds", "MiB/s");
  for (bool legacy : {false, true}) {
    const std::string signature = zek::testing::sign_file(
        key, package_file, legacy ? zek::testing::SignatureForm::Legacy : zek::testing::SignatureForm::Prehashed);
    const auto signature_file = package_file.string() + ".minisig";
    const char* form = legacy ? "legacy" : "prehashed";

    const double ours = median_seconds([&] {
      if (auto verified = zek::update_component::verify_package(key.pubkey, signature, package); !verified) {
        std::fprintf(stderr, "verification failed: %s\n", verified.error().c_str());
        std::exit(1);
      }
    });
    std::printf("%-10s %-30s %10.3f %12.1f\n", form, "verify_package (in memory)", ours,
                static_cast<double>(megabytes) / ours);
    const double theirs = median_seconds([&] {
      minisign({"-V", "-q", "-m", package_file.string(), "-x", signature_file, "-p", key.public_file.string()});
    });
    std::printf("%-10s %-30s %10.3f %12.1f\n", form, "minisign -Vm (file, process)", theirs,
                static_cast<double>(megabytes) / theirs);
  }
  return 0;
}
