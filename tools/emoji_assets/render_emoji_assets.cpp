// Draws one animated-emoji pack from the installed colour emoji font: for every entry of the
// pack's manifest the still "stills/<id>.png" (the font's glyph, each of its pixels doubled,
// centred on a transparent square) and the Lottie animation "<file>" that plays that still with a
// short bounce and tilt and rests on it.
//
// usage: render_emoji_assets <font.ttf> <manifest.json> <out pack folder> <stamp file>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unordered_map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The players' still test wants a visible box of 96 x 96 px and 8,000 visible pixels: the font's
// 136 x 128 bitmaps, at twice their size, pass it for all but the thinnest glyphs. The square's
// margin keeps the box clear of the test's 24 px edge band.
constexpr int kScale = 2, kGlyphRoom = 272, kSide = 320;

std::vector<std::uint32_t> codePoints(const std::string& joined) {
  std::vector<std::uint32_t> out;
  std::stringstream in(joined);
  std::string part;
  while (std::getline(in, part, '_')) out.push_back(static_cast<std::uint32_t>(std::stoul(part, nullptr, 16)));
  if (out.empty()) throw std::runtime_error("empty code point list");
  return out;
}

struct Font {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  explicit Font(const std::string& path) {
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, path.c_str(), 0, &face))
      throw std::runtime_error("cannot open " + path);
    // Colour bitmap fonts have fixed sizes only; the first is the largest strike.
    if (face->num_fixed_sizes > 0) {
      FT_Select_Size(face, 0);
    } else {
      FT_Set_Pixel_Sizes(face, 0, 128);
    }
    hb = hb_ft_font_create_referenced(face);
  }
  ~Font() {
    hb_font_destroy(hb);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
};

// Paints the shaped sequence centred on the square. One glyph is the usual case; a font without
// the sequence's ligature gives its parts side by side, shrunk to fit, as text would show them.
// Returns the number of glyphs.
unsigned paintSequence(Font& font, const std::vector<std::uint32_t>& cps, cairo_surface_t* target) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, cps.data(), static_cast<int>(cps.size()), 0, static_cast<int>(cps.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.hb, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  struct Piece {
    cairo_surface_t* surface;
    std::vector<unsigned char> pixels;
  };
  std::vector<Piece> pieces;
  int totalWidth = 0, height = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (FT_Load_Glyph(font.face, infos[i].codepoint, FT_LOAD_COLOR)) continue;
    const FT_Bitmap& bm = font.face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) continue;
    // FreeType's BGRA is premultiplied, which is cairo's ARGB32 on a little-endian host.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(bm.width));
    Piece p{nullptr, std::vector<unsigned char>(static_cast<std::size_t>(stride) * bm.rows)};
    for (unsigned y = 0; y < bm.rows; ++y)
      std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, bm.width * 4, p.pixels.data() + y * stride);
    p.surface = cairo_image_surface_create_for_data(p.pixels.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(bm.width),
                                                    static_cast<int>(bm.rows), stride);
    totalWidth += static_cast<int>(bm.width);
    height = std::max(height, static_cast<int>(bm.rows));
    pieces.push_back(std::move(p));
  }
  hb_buffer_destroy(buffer);
  if (pieces.empty()) return 0;
  const double scale = std::min<double>(kScale, static_cast<double>(kGlyphRoom) / std::max(totalWidth, height));
  cairo_t* cr = cairo_create(target);
  // Whole pixels, each doubled: the still holds the font's own colours (a small palette image).
  double x = std::round((kSide - totalWidth * scale) / 2);
  const double y = std::round((kSide - height * scale) / 2);
  for (auto& p : pieces) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, p.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), scale == kScale ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
    x += cairo_image_surface_get_width(p.surface) * scale;
    cairo_surface_destroy(p.surface);
  }
  cairo_destroy(cr);
  return static_cast<unsigned>(pieces.size());
}

// Straight RGBA of a premultiplied ARGB32 surface.
std::vector<std::uint8_t> straightRgba(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t px = row[x];
      const unsigned a = px >> 24;
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * w + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const unsigned v = (px >> (16 - 8 * c)) & 0xFF;
        o[c] = static_cast<std::uint8_t>(a ? std::min(255u, (v * 255 + a / 2) / a) : 0);
      }
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

// Writes the pixels as a palette PNG when they hold at most 256 colours (the font's own glyphs
// do), else as RGBA; both lossless and at full compression.
void writePng(const fs::path& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
  std::unordered_map<std::uint32_t, int> palette;
  palette.reserve(512);
  for (std::size_t i = 0; i < rgba.size() && palette.size() <= 256; i += 4) {
    std::uint32_t key;
    std::copy_n(&rgba[i], 4, reinterpret_cast<std::uint8_t*>(&key));
    if (rgba[i + 3] == 0) key = 0;
    palette.emplace(key, 0);
  }
  const bool indexed = palette.size() <= 256;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("PNG error in " + path.string());
  }
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  std::vector<std::uint8_t> rows;
  if (indexed) {
    // Opaque entries last, so the transparency chunk can stop early.
    std::vector<std::uint32_t> order;
    for (const auto& [key, _] : palette) order.push_back(key);
    std::sort(order.begin(), order.end());  // the same file on every run
    std::stable_sort(order.begin(), order.end(), [](std::uint32_t a, std::uint32_t b) {
      return ((a >> 24) == 255) < ((b >> 24) == 255);
    });
    std::vector<png_color> colors;
    std::vector<png_byte> alpha;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto* c = reinterpret_cast<const std::uint8_t*>(&order[i]);
      colors.push_back({c[0], c[1], c[2]});
      if (c[3] != 255) alpha.push_back(c[3]);
      palette[order[i]] = static_cast<int>(i);
    }
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    rows.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::uint32_t key;
      std::copy_n(&rgba[i * 4], 4, reinterpret_cast<std::uint8_t*>(&key));
      if (rgba[i * 4 + 3] == 0) key = 0;
      rows[i] = static_cast<std::uint8_t>(palette[key]);
    }
  } else {
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    rows = rgba;
  }
  png_write_info(png, info);
  const std::size_t rowBytes = indexed ? static_cast<std::size_t>(w) : static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) png_write_row(png, &rows[y * rowBytes]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

json keyframe(int t, std::vector<double> value) {
  // Ease in and out between keys.
  return {{"t", t}, {"s", value}, {"i", {{"x", {0.4}}, {"y", {1}}}}, {"o", {{"x", {0.6}}, {"y", {0}}}}};
}

// A one-second bounce with a little tilt that ends exactly on the still (the rest frame is the
// last one: no "rest" marker).
json lottieFor(const std::string& id) {
  constexpr int kEnd = 30;
  constexpr double c = kSide / 2.0;
  json scale = json::array({keyframe(0, {100, 100, 100}), keyframe(8, {114, 114, 100}), keyframe(16, {94, 94, 100}),
                            keyframe(23, {104, 104, 100}), json{{"t", kEnd}, {"s", {100, 100, 100}}}});
  json tilt = json::array({keyframe(0, {0}), keyframe(8, {-7}), keyframe(16, {5}), keyframe(23, {-2}),
                           json{{"t", kEnd}, {"s", {0}}}});
  json layer = {{"ddd", 0}, {"ind", 1}, {"ty", 2}, {"nm", id}, {"refId", "still"}, {"sr", 1}, {"ao", 0},
                {"ip", 0}, {"op", kEnd}, {"st", 0}, {"bl", 0},
                {"ks", {{"o", {{"a", 0}, {"k", 100}}}, {"r", {{"a", 1}, {"k", tilt}}},
                        {"p", {{"a", 0}, {"k", {c, c, 0}}}}, {"a", {{"a", 0}, {"k", {c, c, 0}}}},
                        {"s", {{"a", 1}, {"k", scale}}}}}};
  // The picture is the still beside it, found through the folder the player loads from.
  json asset = {{"id", "still"}, {"w", kSide}, {"h", kSide}, {"u", "stills/"}, {"p", id + ".png"}, {"e", 0}};
  return {{"v", "5.7.4"}, {"fr", 30}, {"ip", 0}, {"op", kEnd}, {"w", kSide}, {"h", kSide}, {"nm", id}, {"ddd", 0},
          {"assets", json::array({asset})}, {"layers", json::array({layer})}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: render_emoji_assets <font.ttf> <manifest.json> <out pack folder> <stamp file>\n";
    return 2;
  }
  try {
    Font font(argv[1]);
    std::ifstream in(argv[2]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[2]);
    const json manifest = json::parse(in);
    const fs::path out = argv[3];
    fs::create_directories(out / "stills");
    int drawn = 0;
    for (const auto& e : manifest.at("emojis")) {
      const std::string id = e.at("id").get<std::string>();
      cairo_surface_t* still = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
      const unsigned glyphs = paintSequence(font, codePoints(e.at("codepoint").get<std::string>()), still);
      if (glyphs == 0) throw std::runtime_error(id + ": the font draws nothing");
      if (glyphs > 1) std::cerr << "render_emoji_assets: " << id << " is " << glyphs << " glyphs in this font\n";
      writePng(out / "stills" / (id + ".png"), straightRgba(still), kSide, kSide);
      cairo_surface_destroy(still);
      std::ofstream(out / e.at("file").get<std::string>()) << lottieFor(id).dump();
      ++drawn;
    }
    std::ofstream(argv[4]) << drawn << "\n";
  } catch (const std::exception& e) {
    std::cerr << "render_emoji_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
