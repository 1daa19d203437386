/*
 * Compresses a whole buffer in one call for each coding: Brotli through the Brotli encoder's
 * one-shot function, gzip through a GIO zlib converter. Neither returns an error; a failed call is
 * reported as a non-fatal gtest failure in the running test, and whatever output was produced is
 * still returned.
 */
#include "tests/support/compression.hpp"

#include <brotli/encode.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace zek::testing {

std::string brotli_compressed(std::string_view data) {
  // BrotliEncoderMaxCompressedSize bounds the output for any input of this size, so one call
  // always has room; `written` goes in as the room and comes back as the bytes used.
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t written = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const std::uint8_t*>(data.data()), &written,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  // Trims the zero padding to the length the encoder reports.
  out.resize(written);
  return out;
}

// A level of -1 asks zlib for its default compression level.
std::string gzip_compressed(std::string_view data) {
  std::unique_ptr<GZlibCompressor, decltype(&g_object_unref)> compressor(
      g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1), &g_object_unref);
  // Room for data that does not compress at all: stored blocks add a few bytes each.
  std::string out(data.size() + data.size() / 100 + 1024, '\0');
  gsize read = 0, written = 0;
  // One call with G_CONVERTER_INPUT_AT_END must take all the input and write the gzip trailer; if
  // the buffer is too small the result is not G_CONVERTER_FINISHED and the expectation below
  // fails.
  auto result = g_converter_convert(G_CONVERTER(compressor.get()), data.data(), data.size(), out.data(), out.size(),
                                    G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  EXPECT_EQ(result, G_CONVERTER_FINISHED);
  // Only the bytes the converter wrote are kept, so a short result still returns a prefix of the
  // stream.
  out.resize(written);
  return out;
}

}  // namespace zek::testing
