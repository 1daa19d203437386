// Runs the WPT URL tables (urltestdata.json, toascii.json) and our side table of
// regressions (same format as urltestdata.json) through zek::url::parse.
//
// The WPT folder is tests/url/wpt, or ZEK_WPT_URL_DIR when set. A missing folder fails the
// tests: conformance is never skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/url/url.hpp"

namespace {

using nlohmann::json;

std::filesystem::path wpt_url_dir() {
  if (const char* dir = std::getenv("ZEK_WPT_URL_DIR"); dir != nullptr && *dir != '\0') return dir;
  return ZEK_WPT_URL_DEFAULT_DIR;
}

// Reads a JSON table; on failure records why and gives null.
json read_table(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    ADD_FAILURE() << "cannot read " << file
                  << " (set ZEK_WPT_URL_DIR to the folder of the WPT URL test data)";
    return nullptr;
  }
  json table = json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!table.is_array()) {
    ADD_FAILURE() << file << " is not a JSON array";
    return nullptr;
  }
  return table;
}

std::string bytes_from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The input of a case: "input", or "inputHex" for byte sequences that JSON text cannot
// hold (ill-formed UTF-8).
std::string case_input(const json& entry) {
  if (entry.contains("inputHex")) return bytes_from_hex(entry.at("inputHex").get<std::string>());
  return entry.at("input").get<std::string>();
}

// Checks one urltestdata-style case; returns what differs, empty when it passes.
std::vector<std::string> check_url_case(const json& entry) {
  std::vector<std::string> differences;
  const std::string input = case_input(entry);

  std::optional<zek::url::Url> base;
  bool base_failed = false;
  if (entry.contains("base") && entry.at("base").is_string()) {
    auto parsed_base = zek::url::parse(entry.at("base").get<std::string>());
    if (parsed_base) {
      base = std::move(*parsed_base);
    } else {
      base_failed = true;
    }
  }

  const bool expect_failure = entry.value("failure", false);
  if (base_failed) {
    if (!expect_failure) differences.push_back("base does not parse");
    return differences;
  }

  auto url = zek::url::parse(input, base ? &*base : nullptr);
  if (expect_failure) {
    if (url) {
      differences.push_back("parsed as " + url->href() + " but should fail");
    } else if (entry.contains("error") && entry.at("error").get<std::string>() != url.error()) {
      differences.push_back("error text \"" + url.error() + "\", expected \"" +
                            entry.at("error").get<std::string>() + "\"");
    }
    return differences;
  }
  if (!url) {
    differences.push_back("fails with \"" + url.error() + "\"");
    return differences;
  }

  const std::pair<const char*, std::string> components[] = {
      {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
      {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
      {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},         {"origin", url->origin()},
  };
  for (const auto& [name, actual] : components) {
    if (!entry.contains(name)) continue;
    const std::string expected = entry.at(name).get<std::string>();
    if (actual != expected) {
      differences.push_back(std::string(name) + " is \"" + actual + "\", expected \"" + expected +
                            "\"");
    }
  }
  return differences;
}

// Checks one toascii.json case the way the WPT harness does: "https://" + input + "/x"
// must fail for a null output and otherwise have the output as host.
std::vector<std::string> check_toascii_case(const json& entry) {
  std::vector<std::string> differences;
  const std::string input = entry.at("input").get<std::string>();
  auto url = zek::url::parse("https://" + input + "/x");
  if (entry.at("output").is_null()) {
    if (url) differences.push_back("parsed with host " + url->host() + " but should fail");
    return differences;
  }
  const std::string output = entry.at("output").get<std::string>();
  if (!url) {
    differences.push_back("fails with \"" + url.error() + "\"");
    return differences;
  }
  if (url->host() != output) differences.push_back("host is \"" + url->host() + "\"");
  if (url->hostname() != output) differences.push_back("hostname is \"" + url->hostname() + "\"");
  if (url->pathname() != "/x") differences.push_back("pathname is \"" + url->pathname() + "\"");
  if (url->href() != "https://" + output + "/x") {
    differences.push_back("href is \"" + url->href() + "\"");
  }
  return differences;
}

template <typename Check>
void run_table(const std::filesystem::path& file, Check check) {
  const json table = read_table(file);
  if (table.is_null()) return;
  int cases = 0;
  for (const json& entry : table) {
    if (entry.is_string()) continue;  // comments
    ++cases;
    const std::vector<std::string> differences = check(entry);
    if (differences.empty()) continue;
    std::string report;
    for (const std::string& difference : differences) report += "\n  " + difference;
    ADD_FAILURE() << "case " << entry.dump() << report;
  }
  EXPECT_GT(cases, 0) << file << " holds no cases";
}

TEST(WptUrlTestData, EveryCasePasses) {
  run_table(wpt_url_dir() / "urltestdata.json", check_url_case);
}

TEST(WptToAscii, EveryCasePasses) {
  run_table(wpt_url_dir() / "toascii.json", check_toascii_case);
}

TEST(UrlRegressions, EveryCasePasses) {
  run_table(ZEK_URL_REGRESSIONS_FILE, check_url_case);
}

}  // namespace
