// x_probe screenshot FILE.png: saves the whole screen (the root window) as PNG.
// x_probe clipboard: prints the text of the CLIPBOARD selection.
// x_probe pixel X Y: prints the colour of one screen pixel as six hexadecimal digits.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int screenshot(const char* path) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!pixels) {
    std::fprintf(stderr, "cannot read the screen\n");
    return 1;
  }
  GError* error = nullptr;
  bool saved = gdk_pixbuf_save(pixels, path, "png", &error, nullptr);
  g_object_unref(pixels);
  if (!saved) {
    std::fprintf(stderr, "cannot save %s: %s\n", path, error->message);
    g_error_free(error);
    return 1;
  }
  return 0;
}

int pixel(int x, int y) {
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!pixels) {
    std::fprintf(stderr, "cannot read the screen\n");
    return 1;
  }
  const guchar* rgb = gdk_pixbuf_read_pixels(pixels);
  std::printf("%02x%02x%02x\n", rgb[0], rgb[1], rgb[2]);
  g_object_unref(pixels);
  return 0;
}

int clipboard() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!text) return 1;
  std::fputs(text, stdout);
  g_free(text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  if (argc == 3 && std::strcmp(argv[1], "screenshot") == 0) return screenshot(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "clipboard") == 0) return clipboard();
  if (argc == 4 && std::strcmp(argv[1], "pixel") == 0) return pixel(std::atoi(argv[2]), std::atoi(argv[3]));
  std::fprintf(stderr, "usage: x_probe screenshot FILE.png | x_probe clipboard | x_probe pixel X Y\n");
  return 2;
}
