// Draws the application icon and writes the five icon files into the folder given:
// 32x32.png, 128x128.png, 128x128@2x.png, icon.ico (PNG entries) and icon.icns (PNG entries).
// Built only on demand (target zek_icons); its output is kept in icons/.
//
// The picture: a blue square with curved corners, fully transparent around it, carrying a
// white "Z" and a small orange dot near its lower right corner.

#include <cairo.h>

#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Coordinates are in 32ths of the icon's side.
void draw(cairo_t* cr, int size) {
  cairo_scale(cr, size / 32.0, size / 32.0);

  const double left = 2, top = 2, side = 28, radius = 7;
  cairo_new_sub_path(cr);
  cairo_arc(cr, left + side - radius, top + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, left + side - radius, top + side - radius, radius, 0, kPi / 2);
  cairo_arc(cr, left + radius, top + side - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, left + radius, top + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
  cairo_pattern_t* blue = cairo_pattern_create_linear(0, top, 0, top + side);
  cairo_pattern_add_color_stop_rgb(blue, 0, 0x3b / 255.0, 0x82 / 255.0, 0xf6 / 255.0);
  cairo_pattern_add_color_stop_rgb(blue, 1, 0x1d / 255.0, 0x4e / 255.0, 0xd8 / 255.0);
  cairo_set_source(cr, blue);
  cairo_fill(cr);
  cairo_pattern_destroy(blue);

  cairo_move_to(cr, 8.5, 9);
  cairo_line_to(cr, 20.5, 9);
  cairo_line_to(cr, 8.5, 21);
  cairo_line_to(cr, 20.5, 21);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 3.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);

  cairo_arc(cr, 24, 24, 2.5, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 0xf9 / 255.0, 0x73 / 255.0, 0x16 / 255.0);
  cairo_fill(cr);
}

cairo_status_t append_to_vector(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<std::uint8_t> png_of_icon(int size) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  Context cr(cairo_create(surface.get()));
  draw(cr.get(), size);
  cairo_surface_flush(surface.get());
  std::vector<std::uint8_t> png;
  if (cairo_surface_write_to_png_stream(surface.get(), append_to_vector, &png) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot encode a PNG of " + std::to_string(size) + " pixels");
  return png;
}

void put_le16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(value & 0xff);
  out.push_back((value >> 8) & 0xff);
}
void put_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_le16(out, value & 0xffff);
  put_le16(out, value >> 16);
}
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((value >> shift) & 0xff);
}

struct Entry {
  int size;
  std::vector<std::uint8_t> png;
};

// ICONDIR, one ICONDIRENTRY per picture (a side of 256 is written as 0), then the PNGs.
std::vector<std::uint8_t> ico_of(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> out;
  put_le16(out, 0);
  put_le16(out, 1);
  put_le16(out, entries.size());
  std::uint32_t offset = 6 + 16 * entries.size();
  for (const auto& entry : entries) {
    out.push_back(entry.size >= 256 ? 0 : entry.size);
    out.push_back(entry.size >= 256 ? 0 : entry.size);
    out.push_back(0);   // no palette
    out.push_back(0);   // reserved
    put_le16(out, 1);   // colour planes
    put_le16(out, 32);  // bits per pixel
    put_le32(out, entry.png.size());
    put_le32(out, offset);
    offset += entry.png.size();
  }
  for (const auto& entry : entries) out.insert(out.end(), entry.png.begin(), entry.png.end());
  return out;
}

// "icns" and the file length, then one element (type, length, PNG) per picture.
std::vector<std::uint8_t> icns_of(const std::vector<std::pair<std::string, const Entry*>>& elements) {
  std::vector<std::uint8_t> body;
  for (const auto& [type, entry] : elements) {
    body.insert(body.end(), type.begin(), type.end());
    put_be32(body, 8 + entry->png.size());
    body.insert(body.end(), entry->png.begin(), entry->png.end());
  }
  std::vector<std::uint8_t> out{'i', 'c', 'n', 's'};
  put_be32(out, 8 + body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Entry small{32, png_of_icon(32)};
    const Entry medium{128, png_of_icon(128)};
    const Entry large{256, png_of_icon(256)};
    write_file(folder / "32x32.png", small.png);
    write_file(folder / "128x128.png", medium.png);
    write_file(folder / "128x128@2x.png", large.png);
    write_file(folder / "icon.ico", ico_of({small, medium, large}));
    // icp5: 32 x 32, ic07: 128 x 128, ic08: 256 x 256.
    write_file(folder / "icon.icns", icns_of({{"icp5", &small}, {"ic07", &medium}, {"ic08", &large}}));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_icons: %s\n", error.what());
    return 1;
  }
  return 0;
}
