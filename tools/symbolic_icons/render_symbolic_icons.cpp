// Draws the theme's symbolic SVG icons at given sizes into GTK's symbolic PNG form
// (<name>.symbolic.png), which GTK colours from the style as it does the theme's own PNGs.
// Usage: render_symbolic_icons THEME_DIR ICON_LIST OUT_DIR STAMP
// The list holds "name size" lines; each icon is read from THEME_DIR/scalable/<context>/<name>.svg
// and written to OUT_DIR/<size>/<name>.symbolic.png.
//
// The form: alpha is the icon's own; red, green and blue are the shares of its success, warning
// and error colours, the rest being the foreground. Each share is found by drawing the SVG once
// with that colour red and every other one green.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

GdkPixbuf* drawWith(const std::string& svg, int width, int height, int size, const char* success, const char* warning,
                    const char* error) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(svg.data()), svg.size());
  std::ostringstream doc;
  // The icon at its own size, inside a document whose style paints it; the size asked scales it.
  doc << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      << "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xi=\"http://www.w3.org/2001/XInclude\""
      << " width=\"" << width << "\" height=\"" << height << "\">\n"
      << "  <style type=\"text/css\">\n"
      << "    rect,circle,path { fill: rgb(0,255,0) !important; }\n"
      << "    .warning { fill: " << warning << " !important; }\n"
      << "    .error { fill: " << error << " !important; }\n"
      << "    .success { fill: " << success << " !important; }\n"
      << "  </style>\n"
      << "  <xi:include href=\"data:text/xml;base64," << encoded << "\"/>\n"
      << "</svg>";
  g_free(encoded);
  const std::string text = doc.str();
  GInputStream* stream = g_memory_input_stream_new_from_data(text.data(), static_cast<gssize>(text.size()), nullptr);
  GError* err = nullptr;
  GdkPixbuf* out = gdk_pixbuf_new_from_stream_at_scale(stream, size, size, TRUE, nullptr, &err);
  g_object_unref(stream);
  if (!out) {
    std::fprintf(stderr, "render_symbolic_icons: %s\n", err ? err->message : "cannot draw");
    g_clear_error(&err);
  }
  return out;
}

// The natural size of the icon (the theme's symbolic icons are 16 × 16).
bool naturalSize(const std::string& svg, int& width, int& height) {
  GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
  GdkPixbuf* p = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  if (!p) return false;
  width = gdk_pixbuf_get_width(p);
  height = gdk_pixbuf_get_height(p);
  g_object_unref(p);
  return true;
}

bool render(const fs::path& themeDir, const std::string& name, int size, const fs::path& outDir) {
  fs::path source;
  for (const auto& context : fs::directory_iterator(themeDir / "scalable")) {
    if (fs::exists(context.path() / (name + ".svg"))) {
      source = context.path() / (name + ".svg");
      break;
    }
  }
  if (source.empty()) {
    std::fprintf(stderr, "render_symbolic_icons: no %s.svg under %s/scalable\n", name.c_str(), themeDir.c_str());
    return false;
  }
  std::ifstream in(source, std::ios::binary);
  std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int width = 16, height = 16;
  if (!naturalSize(svg, width, height)) return false;
  GdkPixbuf* symbolic = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  gdk_pixbuf_fill(symbolic, 0);
  static const char* const kRed = "rgb(255,0,0)";
  static const char* const kGreen = "rgb(0,255,0)";
  for (int plane = 0; plane < 3; ++plane) {
    GdkPixbuf* drawn = drawWith(svg, width, height, size, plane == 0 ? kRed : kGreen, plane == 1 ? kRed : kGreen,
                                plane == 2 ? kRed : kGreen);
    if (!drawn) {
      g_object_unref(symbolic);
      return false;
    }
    const int w = std::min(gdk_pixbuf_get_width(drawn), size), h = std::min(gdk_pixbuf_get_height(drawn), size);
    const int srcStride = gdk_pixbuf_get_rowstride(drawn), dstStride = gdk_pixbuf_get_rowstride(symbolic);
    const guchar* src = gdk_pixbuf_read_pixels(drawn);
    guchar* dst = gdk_pixbuf_get_pixels(symbolic);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const guchar* s = src + y * srcStride + x * 4;
        guchar* d = dst + y * dstStride + x * 4;
        if (plane == 0) d[3] = s[3];
        d[plane] = s[0];
      }
    g_object_unref(drawn);
  }
  const fs::path target = outDir / std::to_string(size) / (name + ".symbolic.png");
  fs::create_directories(target.parent_path());
  GError* err = nullptr;
  const bool saved = gdk_pixbuf_save(symbolic, target.c_str(), "png", &err, nullptr);
  if (!saved) {
    std::fprintf(stderr, "render_symbolic_icons: %s: %s\n", target.c_str(), err ? err->message : "not saved");
    g_clear_error(&err);
  }
  g_object_unref(symbolic);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: render_symbolic_icons THEME_DIR ICON_LIST OUT_DIR STAMP\n");
    return 2;
  }
  std::ifstream list(argv[2]);
  if (!list) {
    std::fprintf(stderr, "render_symbolic_icons: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string line;
  int drawn = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int size = 0;
    if (!(fields >> name >> size) || size <= 0 || size > 512) {
      std::fprintf(stderr, "render_symbolic_icons: bad line: %s\n", line.c_str());
      return 1;
    }
    if (!render(argv[1], name, size, argv[3])) return 1;
    ++drawn;
  }
  std::ofstream(argv[4]) << drawn << " icons\n";
  return 0;
}
