#include "src/config/embedded_files.hpp"

#include <algorithm>
#include <memory>
#include <new>

#include <brotli/decode.h>

#include "embedded/embedded_index_html_br.hpp"

namespace zek::config {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// One whole Brotli stream, nothing before or after it; nothing when it does not decode.
std::optional<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> stored) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) throw std::bad_alloc();

  // The buffer starts at the stored length and grows while the stream still has output.
  std::vector<std::uint8_t> decoded(std::max<std::size_t>(stored.size(), 1));
  std::size_t written = 0;
  const std::uint8_t* next_in = stored.data();
  std::size_t available_in = stored.size();
  while (true) {
    std::uint8_t* next_out = decoded.data() + written;
    std::size_t available_out = decoded.size() - written;
    auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out,
                                                nullptr);
    written = decoded.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        decoded.resize(decoded.size() * 2);
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;  // bytes after the end of the stream
        decoded.resize(written);
        return decoded;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream is cut short
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EmbeddedFileTable::get(std::string_view key) const {
  auto file = std::find_if(files_.begin(), files_.end(), [key](const EmbeddedFile& f) { return f.key == key; });
  if (file == files_.end()) return std::nullopt;
  return decode(file->stored);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> EmbeddedFileTable::enumerate() const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> entries;
  entries.reserve(files_.size());
  for (const auto& file : files_) entries.emplace_back(file.key, file.stored);
  return entries;
}

std::vector<std::string> EmbeddedFileTable::page_hashes(std::string_view key) const {
  std::vector<std::string> hashes(all_pages_.begin(), all_pages_.end());
  auto page = std::find_if(by_page_.begin(), by_page_.end(), [key](const PageHashes& p) { return p.key == key; });
  if (page != by_page_.end()) hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  return hashes;
}

EmbeddedFileTable builtin_embedded_files() {
  static const EmbeddedFile files[] = {{"/index.html", embedded_index_html_br()}};
  // No content-security hash is allowed, for all pages or for any one page.
  return EmbeddedFileTable(files);
}

}  // namespace zek::config
