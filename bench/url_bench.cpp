// Parsing speed of zek::url::parse beside Node.js's WHATWG URL class (new URL), on the same
// input files: the client's own kind of addresses (url_bench_client_addresses.txt: server
// addresses, update endpoints, download addresses, pages) and the inputs of the WPT URL data
// that do not expect a failure, each with its base. Each parse takes an address and its base
// as texts and gives the href, on both sides: here parse(base), parse(input, &base), href();
// there new URL(input, base).href.
//
// Node runs url_bench.js as a child and measures in blocks that alternate with ours (which
// side goes first alternates too), so both see the same load; the ratio printed is the median
// of the paired ratios. Inputs that node refuses (its URL class follows a newer URL Standard
// than the WPT data here) are left out on both sides, so both parse the same inputs. Node is
// a peer for this figure only; without it the figures are ours alone.
//   url_bench [SECONDS_PER_BLOCK [PAIRS]]   (default 0.3 and 7)
// The WPT folder is tests/url/wpt, or ZEK_WPT_URL_DIR when set; ZEK_NODE names the node
// program (default: node on the PATH).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/url/url.hpp"

extern char** environ;

namespace {

struct Input {
  std::string text;
  std::optional<std::string> base;
};

struct InputSet {
  const char* name;  // as url_bench.js knows it
  const char* title;
  std::vector<Input> inputs;
  std::size_t left_out = 0;  // refused by node
};

// The environment variable when it is set and not empty, else the default.
const char* env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// One address a line; empty lines are skipped, every other line is taken as it stands.
std::vector<Input> client_inputs(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    std::exit(1);
  }
  std::vector<Input> inputs;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) inputs.push_back({line, std::nullopt});
  }
  return inputs;
}

// The cases of urltestdata.json that do not expect a failure, each with its base.
std::vector<Input> wpt_inputs(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "cannot read %s (set ZEK_WPT_URL_DIR)\n", file.c_str());
    std::exit(1);
  }
  std::vector<Input> inputs;
  for (const nlohmann::json& entry : nlohmann::json::parse(in)) {
    if (!entry.is_object() || entry.value("failure", false)) continue;
    Input input{entry.at("input").get<std::string>(), std::nullopt};
    if (entry.at("base").is_string()) input.base = entry.at("base").get<std::string>();
    inputs.push_back(std::move(input));
  }
  return inputs;
}

struct Block {
  double parses_per_second = 0;
  std::size_t href_length_per_pass = 0;
  std::size_t failed_per_pass = 0;  // by us; node's refusals are left out beforehand
};

struct Pass {
  std::size_t failed = 0;
  std::size_t href_length = 0;
};

Pass parse_all(const std::vector<Input>& inputs) {
  Pass pass;
  for (const Input& input : inputs) {
    std::optional<zek::url::Url> base;
    if (input.base) {
      auto parsed_base = zek::url::parse(*input.base);
      if (!parsed_base) {
        ++pass.failed;
        continue;
      }
      base = std::move(*parsed_base);
    }
    auto url = zek::url::parse(input.text, base ? &*base : nullptr);
    if (url) {
      pass.href_length += url->href().size();
    } else {
      ++pass.failed;
    }
  }
  return pass;
}

Block measure_ours(const std::vector<Input>& inputs, double seconds) {
  using clock = std::chrono::steady_clock;
  const Pass first = parse_all(inputs);
  std::size_t parses = 0;
  const auto start = clock::now();
  double elapsed = 0;
  do {
    parse_all(inputs);
    parses += inputs.size();
    elapsed = std::chrono::duration<double>(clock::now() - start).count();
  } while (elapsed < seconds);
  return {static_cast<double>(parses) / elapsed, first.href_length, first.failed};
}

// url_bench.js running as a child, spoken to through its standard input and output.
class NodePeer {
 public:
  static std::unique_ptr<NodePeer> start(const std::filesystem::path& client_file,
                                         const std::filesystem::path& wpt_file) {
    std::string node = env_or("ZEK_NODE", "node");
    std::string script = ZEK_URL_BENCH_DIR "/url_bench.js";
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0) return nullptr;
    if (pipe(from_child) != 0) {
      close(to_child[0]);
      close(to_child[1]);
      return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::string client = client_file.string();
    std::string wpt = wpt_file.string();
    char* argv[] = {node.data(), script.data(), client.data(), wpt.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, node.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    if (spawned != 0) {
      close(to_child[1]);
      close(from_child[0]);
      return nullptr;
    }
    auto peer = std::unique_ptr<NodePeer>(
        new NodePeer(pid, fdopen(to_child[1], "w"), fdopen(from_child[0], "r")));
    if (peer->to_ == nullptr || peer->from_ == nullptr) return nullptr;
    for (;;) {
      const std::string line = peer->read_line();
      if (line.starts_with("ready ")) {
        peer->version_ = line.substr(6);
        return peer;
      }
      if (!line.starts_with("skip ")) return nullptr;
      std::istringstream words(line.substr(5));
      std::string set;
      words >> set;
      for (std::size_t index; words >> index;) peer->refused_[set].push_back(index);
    }
  }

  ~NodePeer() {
    if (to_ != nullptr) std::fclose(to_);  // end of input ends the script
    if (from_ != nullptr) std::fclose(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  const std::string& version() const { return version_; }

  // The indices of the inputs of a set that node refuses.
  const std::vector<std::size_t>& refused(const std::string& set) { return refused_[set]; }

  std::optional<Block> measure(const char* set, double seconds) {
    std::fprintf(to_, "%s %.3f\n", set, seconds);
    std::fflush(to_);
    Block block;
    if (std::sscanf(read_line().c_str(), "%lf %zu", &block.parses_per_second,
                    &block.href_length_per_pass) != 2)
      return std::nullopt;
    return block;
  }

 private:
  NodePeer(pid_t pid, std::FILE* to, std::FILE* from) : pid_(pid), to_(to), from_(from) {}

  std::string read_line() {
    std::string line;
    if (from_ == nullptr) return line;
    for (int c = std::fgetc(from_); c != EOF && c != '\n'; c = std::fgetc(from_)) {
      line.push_back(static_cast<char>(c));
    }
    return line;
  }

  pid_t pid_;
  std::FILE* to_;
  std::FILE* from_;
  std::string version_;
  std::map<std::string, std::vector<std::size_t>> refused_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::filesystem::path wpt_file =
      std::filesystem::path(env_or("ZEK_WPT_URL_DIR", ZEK_WPT_URL_DIR)) / "urltestdata.json";
  const std::filesystem::path client_file = ZEK_URL_BENCH_DIR "/url_bench_client_addresses.txt";
  InputSet sets[] = {
      {"client", "client's addresses", client_inputs(client_file)},
      {"wpt", "valid WPT inputs", wpt_inputs(wpt_file)},
  };

  std::signal(SIGPIPE, SIG_IGN);  // a node that ends early gives no figure, not a crash
  std::unique_ptr<NodePeer> node = NodePeer::start(client_file, wpt_file);
  if (node) {
    std::printf("zek::url::parse beside node %s new URL, %d alternating pairs of %.2f s blocks\n",
                node->version().c_str(), pairs, seconds);
    for (InputSet& set : sets) {
      const std::vector<std::size_t>& refused = node->refused(set.name);
      for (auto index = refused.rbegin(); index != refused.rend(); ++index) {
        if (*index < set.inputs.size()) set.inputs.erase(set.inputs.begin() + *index);
      }
      set.left_out = refused.size();
    }
  } else {
    std::printf("node is not available (ZEK_NODE or node on the PATH): our figures alone\n");
  }
  for (const InputSet& set : sets) measure_ours(set.inputs, 0.5);  // warm-up

  for (const InputSet& set : sets) {
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    Block our_block;
    std::optional<Block> node_block;
    for (int pair = 0; pair < pairs; ++pair) {
      const bool ours_first = pair % 2 == 0;
      if (ours_first) our_block = measure_ours(set.inputs, seconds);
      if (node) node_block = node->measure(set.name, seconds);
      if (!ours_first) our_block = measure_ours(set.inputs, seconds);
      ours.push_back(our_block.parses_per_second);
      if (node_block) {
        theirs.push_back(node_block->parses_per_second);
        ratios.push_back(our_block.parses_per_second / node_block->parses_per_second);
      }
    }
    std::printf("%-20s %4zu inputs", set.title, set.inputs.size());
    if (set.left_out != 0) std::printf(" (%zu that node refuses left out)", set.left_out);
    std::printf(": %9.0f parses/s", median(ours));
    if (our_block.failed_per_pass != 0) std::printf(" (%zu failed)", our_block.failed_per_pass);
    if (node_block && ratios.size() == ours.size()) {
      std::printf(", node %9.0f parses/s: %.2f x node", median(theirs), median(ratios));
      if (node_block->href_length_per_pass != our_block.href_length_per_pass) {
        std::printf(" (the hrefs differ: %zu bytes here, %zu there)",
                    our_block.href_length_per_pass, node_block->href_length_per_pass);
      }
    } else if (node) {
      std::printf(", node gave no figure");
    }
    std::printf("\n");
  }
  return 0;
}
