// Build-time helper: png_to_rgba IN.png WIDTH HEIGHT OUT.rgba
// Writes the picture's pixels as RGBA, 8 bits each, not premultiplied, rows top to bottom, and
// fails unless the picture has exactly the size given.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <png.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s IN.png WIDTH HEIGHT OUT.rgba\n", argv[0]);
    return 2;
  }
  const unsigned long width = std::strtoul(argv[2], nullptr, 10);
  const unsigned long height = std::strtoul(argv[3], nullptr, 10);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
    return 1;
  }
  if (image.width != width || image.height != height) {
    std::fprintf(stderr, "%s: %ux%u pixels, expected %lux%lu\n", argv[1], image.width, image.height, width, height);
    png_image_free(&image);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
    return 1;
  }

  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[4]);
    return 1;
  }
  return 0;
}
