// Release package benchmark: what check_update costs for a large package, beside the minisign tool
// on the same file in the same run, everything as whole programs, for prehashed and legacy
// signatures: verifying the package file; downloading it from a loopback server until it is
// verified (beside `curl -o` followed by `minisign -Vm`), how long after its last byte the verdict
// comes; and the peak resident memory of download and verification above the idle client.
//
//   update_package_bench [MEGABYTES...]     (default: 200 1024)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/http.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/update_component/download.hpp"
#include "platform/update_component/file_mapping.hpp"
#include "platform/update_component/verify_package.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/resident_memory.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/update_install/minisign_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace uc = zek::update_component;
using Strings = std::vector<std::string>;

constexpr int kRuns = 3;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// Runs the command to its end, and exits when it fails; gives its standard output.
std::string run_or_exit(const Strings& argv) {
  auto done = zek::testing::run(argv, {}, 600s);
  if (done.timed_out || done.status.code != 0) {
    std::fprintf(stderr, "%s failed: %s%s\n", argv[0].c_str(), done.out.c_str(), done.err.c_str());
    std::exit(1);
  }
  return done.out;
}

// The median wall time of whole runs of the commands, one after the other.
double median_seconds(const std::vector<Strings>& commands) {
  std::vector<double> seconds;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    for (const auto& command : commands) run_or_exit(command);
    seconds.push_back(seconds_since(start));
  }
  return median(seconds);
}

// Child: the package file verified as check_update verifies a download: a prehashed signature's
// hash fed with the file's pieces as they are read, a legacy signature checked over a read-only
// mapping.
int verify_file(const char* file, const char* pubkey, const char* signature) {
  uc::PackageFile package{zek::posix::UniqueFd(::open(file, O_RDONLY | O_CLOEXEC)), fs::file_size(file)};
  uc::PackageCheck check(pubkey, signature);
  if (!check.needs_package()) {
    std::vector<std::uint8_t> piece(1 << 16);
    for (ssize_t got; (got = ::read(package.file.get(), piece.data(), piece.size())) > 0;)
      check.take(std::span(piece).first(static_cast<std::size_t>(got)));
  }
  auto verified = uc::verify_package_file(check, package);
  if (!verified) std::fprintf(stderr, "verification failed: %s\n", verified.error().c_str());
  return verified ? 0 : 1;
}

struct Verified {
  std::expected<void, std::string> verdict;
  Clock::time_point at;
  long mapped_kib = 0;  // resident pages of the package's mapping, for a legacy signature
};

// Child: downloads and verifies as check_update does, then prints the seconds from the request to
// the verdict, the milliseconds from the last byte to the verdict, the peak resident memory above
// the idle process and how much of it was the package's mapping (KiB).
int download_and_verify(const char* address, const char* pubkey, const char* signature) {
  auto url = zek::url::parse(address);
  auto warm_up = zek::url::parse(std::string(address) + "-warm-up");
  if (!url || !warm_up) return 2;
  // The HTTP loop, the run time and libcurl are up before the idle figure is read.
  zek::runtime::block_on_completion<zek::http::Result>([&](zek::runtime::Completion<zek::http::Result> done) {
    zek::http::fetch({.url = *warm_up}, std::move(done));
  });
  zek::testing::reset_peak_resident();
  const long idle_kib = zek::testing::status_kib("VmRSS");

  const auto start = Clock::now();
  auto check = std::make_shared<uc::PackageCheck>(pubkey, signature);
  std::atomic<Clock::time_point> last_byte{start};
  auto verified = zek::runtime::block_on_completion<Verified>([&](zek::runtime::Completion<Verified> done) {
    uc::download_release(
        uc::Updater{}, *url,
        [&](std::span<const std::uint8_t> bytes) {
          check->take(bytes);
          last_byte = Clock::now();
        },
        [&, done = std::move(done)](uc::DownloadResult package) mutable {
          if (!package) return done({std::unexpected(package.error()), Clock::now()});
          if (!check->needs_package()) return done({check->result(), Clock::now()});
          // verify_package_file's steps, to see the mapping's pages while it is there.
          const long file_kib_before = zek::testing::status_kib("RssFile");
          auto mapping = uc::FileMapping::map(package->file.get(), package->size);
          if (!mapping) return done({std::unexpected("cannot map the package"), Clock::now()});
          auto verdict = check->result(mapping->bytes());
          done({std::move(verdict), Clock::now(), zek::testing::status_kib("RssFile") - file_kib_before});
        });
  });
  if (!verified.verdict) {
    std::fprintf(stderr, "download and verification failed: %s\n", verified.verdict.error().c_str());
    return 1;
  }
  std::printf("%.6f %.6f %ld %ld\n", std::chrono::duration<double>(verified.at - start).count(),
              std::chrono::duration<double, std::milli>(verified.at - last_byte.load()).count(),
              zek::testing::status_kib("VmHWM") - idle_kib, verified.mapped_kib);
  return 0;
}

// Incompressible bytes, so that no layer profits from their shape; written in pieces, so that
// the benchmark itself holds none of it.
void write_package(const fs::path& file, std::size_t megabytes) {
  std::ofstream out(file, std::ios::binary);
  std::string piece(1 << 20, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t mib = 0; mib < megabytes; ++mib) {
    for (std::size_t i = 0; i < piece.size(); i += 8) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      std::copy_n(reinterpret_cast<const char*>(&state), 8, piece.begin() + static_cast<std::ptrdiff_t>(i));
    }
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

struct DownloadFigures {
  double seconds = 0;
  double after_last_byte_ms = 0;
  double peak_mib = 0;
  double mapped_mib = 0;
};

DownloadFigures measure_download(const char* self, const std::string& address, const std::string& pubkey,
                                 const std::string& signature) {
  std::vector<double> seconds, after_last_byte;
  DownloadFigures figures;
  for (int run = 0; run < kRuns; ++run) {
    const auto out = run_or_exit({self, "--download", address, pubkey, signature});
    double total = 0, after = 0;
    long peak_kib = 0, mapped_kib = 0;
    if (std::sscanf(out.c_str(), "%lf %lf %ld %ld", &total, &after, &peak_kib, &mapped_kib) != 4) {
      std::fprintf(stderr, "unexpected output of the download: %s\n", out.c_str());
      std::exit(1);
    }
    seconds.push_back(total);
    after_last_byte.push_back(after);
    figures.peak_mib = std::max(figures.peak_mib, static_cast<double>(peak_kib) / 1024);
    figures.mapped_mib = std::max(figures.mapped_mib, static_cast<double>(mapped_kib) / 1024);
  }
  figures.seconds = median(seconds);
  figures.after_last_byte_ms = median(after_last_byte);
  return figures;
}

void benchmark(const char* self, std::size_t megabytes, const zek::testing::SigningKey& key,
               const fs::path& scratch) {
  const fs::path package = scratch / "package";
  write_package(package, megabytes);
  zek::testing::LoopbackHttpServer server([&](const zek::testing::HttpRequest& request) {
    if (request.target.ends_with("-warm-up")) return zek::testing::HttpResponse{200, {}, "warm"};
    auto in = std::make_shared<std::ifstream>(package, std::ios::binary);
    zek::testing::HttpResponse response{
        200, {{"Content-Type", "application/octet-stream"}, {"Content-Length", std::to_string(megabytes << 20)}}, ""};
    response.more = [in] {
      std::string piece(1 << 20, '\0');
      in->read(piece.data(), static_cast<std::streamsize>(piece.size()));
      piece.resize(static_cast<std::size_t>(in->gcount()));
      return piece;
    };
    return response;
  });
  const std::string address = server.base_url() + "/package";
  const fs::path fetched = scratch / "fetched";

  std::printf("\npackage: %zu MiB of pseudo-random bytes; whole programs, median of %d runs\n", megabytes, kRuns);
  std::printf("%-58s %12s %12s\n", "", "prehashed", "legacy");
  struct Column {
    double minisign_verify, ours_verify, reference_download;
    DownloadFigures ours_download;
  } columns[2];
  for (int legacy = 0; legacy < 2; ++legacy) {
    const auto form = legacy ? zek::testing::SignatureForm::Legacy : zek::testing::SignatureForm::Prehashed;
    const std::string signature = zek::testing::sign_file(key, package, form);
    const std::string signature_file = package.string() + ".minisig";
    const Strings minisign_verify = {ZEK_MINISIGN,  "-V", "-q", "-m", package.string(), "-x", signature_file, "-p",
                                     key.public_file.string()};
    Column& column = columns[legacy];
    column.minisign_verify = median_seconds({minisign_verify});
    column.ours_verify = median_seconds({{self, "--verify", package.string(), key.pubkey, signature}});
    Strings verify_fetched = minisign_verify;
    verify_fetched[4] = fetched.string();
    column.reference_download = median_seconds({{ZEK_CURL, "-s", "-o", fetched.string(), address}, verify_fetched});
    fs::remove(fetched);
    column.ours_download = measure_download(self, address, key.pubkey, signature);
  }
  auto row = [&](const char* name, auto value, const char* format) {
    std::printf("%-58s", name);
    for (const auto& column : columns) std::printf(format, value(column));
    std::printf("\n");
  };
  row("verify the file: minisign -Vm (s)", [](const Column& c) { return c.minisign_verify; }, " %12.3f");
  row("verify the file: ours (s)", [](const Column& c) { return c.ours_verify; }, " %12.3f");
  row("  speed beside minisign -Vm (x)", [](const Column& c) { return c.minisign_verify / c.ours_verify; }, " %12.2f");
  row("download to verified: curl -o, then minisign -Vm (s)", [](const Column& c) { return c.reference_download; },
      " %12.3f");
  row("download to verified: ours (s)", [](const Column& c) { return c.ours_download.seconds; }, " %12.3f");
  row("  speed beside curl -o + minisign -Vm (x)",
      [](const Column& c) { return c.reference_download / c.ours_download.seconds; }, " %12.2f");
  row("  speed beside minisign -Vm alone (x)",
      [](const Column& c) { return c.minisign_verify / c.ours_download.seconds; }, " %12.2f");
  row("  verified after the last byte (ms)", [](const Column& c) { return c.ours_download.after_last_byte_ms; },
      " %12.3f");
  row("  peak resident memory above idle (MiB)", [](const Column& c) { return c.ours_download.peak_mib; }, " %12.1f");
  row("    of it the package's mapped file pages (MiB)", [](const Column& c) { return c.ours_download.mapped_mib; },
      " %12.1f");
  fs::remove(package);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--verify") return verify_file(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::string(argv[1]) == "--download") return download_and_verify(argv[2], argv[3], argv[4]);
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {200, 1024};

  zek::testing::ScratchFolder scratch;
  const auto key = zek::testing::make_signing_key(scratch.path(), "release");
  // The children put the downloaded package into the scratch folder too.
  setenv("TMPDIR", scratch.path().c_str(), 1);
  for (std::size_t megabytes : sizes) benchmark(argv[0], megabytes, key, scratch.path());
  return 0;
}
