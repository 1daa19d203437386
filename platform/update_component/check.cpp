/*
 * Asks the configured endpoints one after another for a release manifest, with a shared CheckRun
 * carrying the updater, the last remembered error and the completion from one request's callback
 * to the next. take_response ends the run or calls ask_endpoint with the next index, so the
 * endpoints are tried strictly in order and done is reached on exactly one path. A manifest that
 * reads is judged by decide_release.
 */
#include "platform/update_component/check.hpp"

#include <memory>

namespace zek::update_component {
namespace {

constexpr std::string_view kDecodeError = "error decoding response body";

// One check in progress, shared by the completions of its requests.
struct CheckRun {
  Updater updater;
  std::optional<std::string> last_error;
  runtime::Completion<CheckOutcome> done;
};

void ask_endpoint(std::shared_ptr<CheckRun> run, std::size_t index);

void take_response(std::shared_ptr<CheckRun> run, std::size_t index, const url::Url& asked, http::Result result) {
  if (!result) {
    const auto kind = result.error().kind;
    // Failures building the request or reading its body end the whole check instead of moving to
    // the next endpoint.
    if (kind == http::FailureKind::Builder || kind == http::FailureKind::Body)
      return run->done(std::unexpected(std::move(result.error().text)));
    run->last_error = std::move(result.error().text);
    return ask_endpoint(std::move(run), index + 1);
  }
  if (result->status == 204) return run->done(std::nullopt);
  // Other statuses move on without touching last_error, so an earlier endpoint's error can still
  // be the one reported.
  if (!http::is_success(result->status)) return ask_endpoint(std::move(run), index + 1);

  auto body = json::parse_strict(result->body, kManifestMaxDepth);
  // Unlike an unreadable manifest, a body that is not JSON ends the check at once.
  if (!body) return run->done(std::unexpected(http::failure_text(kDecodeError, asked)));
  auto manifest = read_release_manifest(*body);
  if (!manifest) {
    run->last_error = std::move(manifest.error());
    return ask_endpoint(std::move(run), index + 1);
  }
  CheckOutcome outcome = decide_release(run->updater, std::move(*manifest), std::move(*body));
  run->done(std::move(outcome));
}

void ask_endpoint(std::shared_ptr<CheckRun> run, std::size_t index) {
  // With no endpoints at all, index 0 already equals the size and the generic text is given.
  if (index == run->updater.endpoints.size()) {
    if (run->last_error) return run->done(std::unexpected(std::move(*run->last_error)));
    return run->done(std::unexpected("Could not fetch a valid release JSON from the remote"));
  }
  auto address = release_url(run->updater.endpoints[index], run->updater.program);
  if (!address) return run->done(std::unexpected(std::move(address.error())));

  http::Request request = component_request(run->updater, *address, "application/json");
  request.max_body_size = kManifestMaxBytes;
  request.body_error = std::string(kDecodeError);
  // The address is moved into the callback, because the request that holds its copy is moved into
  // fetch.
  http::fetch(std::move(request), [run = std::move(run), index, asked = std::move(*address)](http::Result result) mutable {
    take_response(std::move(run), index, asked, std::move(result));
  });
}

}  // namespace

CheckOutcome decide_release(const Updater& updater, ReleaseManifest manifest, json::Value raw) {
  const bool newer = manifest.version > updater.program.version;

  std::optional<PlatformEntry> entry;
  if (manifest.platforms) {
    // The keys are tried in their order, and the first one present in the manifest wins.
    const auto keys = platform_keys(updater.program);
    for (const auto& key : keys) {
      if (auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
        entry = std::move(found->second);
        break;
      }
    }
    if (!entry) return std::unexpected(fallback_platforms_text(keys));
  } else {
    // Without a platform table, the top-level url and signature are taken.
    entry = PlatformEntry{std::move(*manifest.url), std::move(*manifest.signature)};
  }
  // For a manifest at 1.0.0 and a running 1.0.0, the entry lookup above still runs and can fail,
  // and only then does this give nothing.
  if (!newer) return std::nullopt;

  return AvailableUpdate{
      .version = manifest.version.to_string(),
      .current_version = updater.program.version.to_string(),
      .notes = std::move(manifest.notes),
      .pub_date = manifest.pub_date,
      .download_url = std::move(entry->url),
      .signature = std::move(entry->signature),
      .manifest = std::move(raw),
      .product_name = updater.program.product_name,
      .pubkey = updater.pubkey,
  };
}

void check_for_release(Updater updater, runtime::Completion<CheckOutcome> done) {
  ask_endpoint(std::make_shared<CheckRun>(CheckRun{std::move(updater), std::nullopt, std::move(done)}), 0);
}

}  // namespace zek::update_component
