#pragma once
// Small real files for the file cards: a one-page PDF drawn with cairo's PDF surface, an EPUB and
// an Android package built as ZIPs, a launcher icon and a WAV tone.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/application/core/chat/file_cards/zip_fixture.h"

namespace filecardfixtures {

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An A4 page with a heading bar, a title and grey text lines. Without the title no font is
// loaded (fontconfig keeps its caches to the end of the process, which the leak check reports).
inline void writePdf(const std::filesystem::path& path, bool withTitle = true) {
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), 595.28, 841.89);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.17, 0.42, 0.93);
  cairo_rectangle(cr, 0, 0, 595.28, 120);
  cairo_fill(cr);
  if (withTitle) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 40);
    cairo_move_to(cr, 40, 80);
    cairo_show_text(cr, "Quarterly report");
  }
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.65);
  for (int i = 0; i < 18; ++i) {
    cairo_rectangle(cr, 40, 170 + i * 34, i % 3 == 2 ? 300 : 515, 12);
    cairo_fill(cr);
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

inline std::string epubBytes(const std::string& title, const std::string& author) {
  const std::string opf = "<?xml version=\"1.0\"?><package><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                          "<dc:title>" + title + "</dc:title><dc:creator opf:role=\"aut\">" + author +
                          "</dc:creator></metadata></package>";
  return testsupport::makeZip({{"mimetype", "application/epub+zip"},
                               {"META-INF/container.xml",
                                "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
                               {"OEBPS/content.opf", opf}});
}

// A round green launcher icon as PNG bytes.
inline std::string iconPng(int size = 96) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.2, 0.66, 0.33);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_arc(cr, size / 2.0, size / 2.0, size / 4.0, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}

inline std::string apkBytes() {
  return testsupport::makeZip({{"AndroidManifest.xml", std::string(64, '\1')},
                               {"res/mipmap-hdpi/ic_launcher.png", iconPng(48)},
                               {"res/mipmap-xxxhdpi/ic_launcher.png", iconPng(96)},
                               {"classes.dex", std::string(256, '\7')}});
}

// A mono 16-bit 8 kHz tone.
inline std::string wavBytes(int ms) {
  const int rate = 8000, frames = rate * ms / 1000;
  std::string out;
  auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t data = static_cast<std::uint32_t>(frames * 2);
  out += "RIFF", u32(36 + data), out += "WAVEfmt ", u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out += "data", u32(data);
  for (int i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.2))));
  return out;
}

}  // namespace filecardfixtures
