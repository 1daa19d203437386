// Update check benchmark: the time of one whole check (request, manifest, comparison) against a
// loopback release server, as the median of many, beside `curl -s` fetching the same manifest
// from the same server in the same run (a process of its own each time, as a user would run it,
// and curl's own time of the transfer).
//
//   update_check_bench [RUNS]     (default 200)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/update_component/check.hpp"
#include "tests/support/http_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace zek;

double median(std::vector<double> values) {
  std::ranges::sort(values);
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// curl -s URL, waited for without polling; gives what it wrote (the body, then on a line of its
// own curl's own time of the transfer in seconds), or nothing when it failed.
std::optional<std::string> curl_fetch(const std::string& address) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {"/usr/bin/curl", "-s", "-w", "\n%{time_total}", address.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string body;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) body.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return body;
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::string manifest =
      R"({"version":"v0.3.0","notes":"修复了若干问题","pub_date":"2025-05-01T08:00:00+08:00",)"
      R"("platforms":{"linux-x86_64":{"url":"http://127.0.0.1/zek.deb","signature":"c2ln"}}})";
  testing::LoopbackHttpServer server([&](const testing::HttpRequest&) { return testing::HttpResponse::json(manifest); });
  const std::string endpoint = server.base_url() + "/releases/latest.json";

  update_component::UpdaterSettings settings;
  settings.endpoints.push_back(*url::parse(endpoint));
  auto updater = update_component::build_update_component(
      settings, {*semver::parse("0.2.0"), "Marlowbay 晴川", "linux", "x86_64", update_component::BundleType::Unknown});
  if (!updater) {
    std::fprintf(stderr, "%s\n", updater.error().c_str());
    return 1;
  }

  std::vector<double> checks, curls, curl_transfers;
  for (int i = 0; i < runs; ++i) {
    const auto started = Clock::now();
    auto outcome = runtime::block_on_completion<update_component::CheckOutcome>(
        [&](runtime::Completion<update_component::CheckOutcome> done) {
          update_component::check_for_release(*updater, std::move(done));
        });
    checks.push_back(milliseconds_since(started));
    if (!outcome || !*outcome) {
      std::fprintf(stderr, "check %d: %s\n", i, outcome ? "no newer release" : outcome.error().c_str());
      return 1;
    }

    const auto curl_started = Clock::now();
    auto fetched = curl_fetch(endpoint);
    curls.push_back(milliseconds_since(curl_started));
    const auto line_end = fetched ? fetched->rfind('\n') : std::string::npos;
    if (line_end == std::string::npos || fetched->substr(0, line_end) != manifest) {
      std::fprintf(stderr, "curl %d failed\n", i);
      return 1;
    }
    curl_transfers.push_back(std::strtod(fetched->c_str() + line_end + 1, nullptr) * 1000);
  }
  std::printf("%d runs against %s (%zu-byte manifest)\n", runs, endpoint.c_str(), manifest.size());
  std::printf("median time of one update check:        %7.3f ms (fastest %.3f ms)\n", median(checks),
              *std::ranges::min_element(checks));
  std::printf("median time of curl -s for the manifest: %7.3f ms (fastest %.3f ms), of which its transfer "
              "%.3f ms\n",
              median(curls), *std::ranges::min_element(curls), median(curl_transfers));
  return 0;
}
