// Parsing speed of zek::url::parse: the inputs of the WPT URL data (each with its base, if
// any) and generated addresses of the kinds the client parses (server addresses, update
// endpoints and download addresses). Prints addresses per second for each set.
//   url_bench [SECONDS_PER_SET]   (default 1)
// The WPT folder is tests/url/wpt, or ZEK_WPT_URL_DIR when set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/url/url.hpp"

namespace {

struct Input {
  std::string text;
  std::optional<zek::url::Url> base;
};

std::vector<Input> wpt_inputs() {
  const char* dir = std::getenv("ZEK_WPT_URL_DIR");
  const std::filesystem::path folder = dir != nullptr && *dir != '\0' ? dir : ZEK_WPT_URL_DIR;
  std::ifstream in(folder / "urltestdata.json");
  if (!in) {
    std::fprintf(stderr, "cannot read %s/urltestdata.json (set ZEK_WPT_URL_DIR)\n", folder.c_str());
    std::exit(1);
  }
  std::vector<Input> inputs;
  for (const nlohmann::json& entry : nlohmann::json::parse(in)) {
    if (!entry.is_object()) continue;
    Input input{entry.at("input").get<std::string>(), std::nullopt};
    if (entry.at("base").is_string()) {
      auto base = zek::url::parse(entry.at("base").get<std::string>());
      if (!base) continue;  // the case tests a failing base, not the input
      input.base = std::move(*base);
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::vector<Input> typical_inputs(int count) {
  std::vector<Input> inputs;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 6) {
      case 0: inputs.push_back({"http://127.100.100.1/releases/latest.json", {}}); break;
      case 1: inputs.push_back({"https://updates" + n + ".example.com/releases/{{target}}/{{arch}}/{{current_version}}?bundle={{bundle_type}}", {}}); break;
      case 2: inputs.push_back({"https://cdn.example.net/zek/0.3." + n + "/zek-desktop_0.3." + n + "_x86_64-setup.nsis.zip", {}}); break;
      case 3: inputs.push_back({"  HTTP://App.Example.COM:80/index.html?user=" + n + "#top ", {}}); break;
      case 4: inputs.push_back({"http://10.0.0." + std::to_string(i % 256) + ":8080/api/v1/items/" + n + "/../detail", {}}); break;
      default: inputs.push_back({"https://b\xC3\xBC" "cher" + n + ".example/Stra\xC3\x9F" "e?q=caf\xC3\xA9", {}}); break;
    }
  }
  return inputs;
}

void measure(const char* name, const std::vector<Input>& inputs, double seconds) {
  using clock = std::chrono::steady_clock;
  std::size_t parsed = 0;
  std::size_t failed = 0;
  const auto start = clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(clock::now() - start).count(); };
  while (elapsed() < seconds) {
    for (const Input& input : inputs) {
      auto url = zek::url::parse(input.text, input.base ? &*input.base : nullptr);
      if (!url) ++failed;
      ++parsed;
    }
  }
  const double total = elapsed();
  std::printf("%-28s %6zu addresses, %9zu parses in %.2f s: %10.0f addresses per second (%zu failed)\n",
              name, inputs.size(), parsed, total, static_cast<double>(parsed) / total, failed);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const std::vector<Input> wpt = wpt_inputs();
  const std::vector<Input> typical = typical_inputs(3000);
  std::vector<Input> mixed = typical;
  mixed.insert(mixed.end(), wpt.begin(), wpt.end());

  measure("WPT inputs", wpt, seconds);
  measure("typical client addresses", typical, seconds);
  measure("mixed", mixed, seconds);
  return 0;
}
