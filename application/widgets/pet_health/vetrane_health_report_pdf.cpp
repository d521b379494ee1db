/*
 * Builds the whole report in memory: ReportWriter wraps a cairo PDF surface whose bytes land in a
 * string, and generateVetraneHealthReportPdfBytes feeds it section after section. ReportWriter
 * owns the vertical position, so a block is first measured, then given room with ensure(), then
 * drawn at y(), and last stepped over with gap(); reading y() before ensure() would give a place
 * on the page just left. Helpers that draw directly share the writer's one cairo context and must
 * leave its transform and clip as they found them. finish() has to run before the string is a
 * complete PDF.
 */
#include "application/widgets/pet_health/vetrane_health_report_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include <cairo-pdf.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include "application/widgets/pet_health/vetrane_report_charts.h"

namespace vantrel {

namespace {

// Lengths are PDF points with y growing downward. The content width comes to 595.28 - 28 - 28 =
// 539.28, the figure behind the column sums below.
constexpr double kPageW = 595.28, kPageH = 841.89;
constexpr double kLeft = 28, kTop = 28, kRight = 28, kBottom = 36;
constexpr double kContentW = kPageW - kLeft - kRight;
constexpr double kFooterH = 26;

// Colours are 0xAARRGGBB, the order in which colour() unpacks them.
constexpr std::uint32_t kInk = 0xFF111827, kMuted = 0xFF6B7280, kLine = 0xFFE5E7EB, kZebra = 0xFFFAFAFA,
                        kRed = 0xFFEF4444, kGreen = 0xFF10B981, kCyan = 0xFF06B6D4, kBlue = 0xFF3B82F6,
                        kAmber = 0xFFF59E0B, kPurple = 0xFFA855F7, kMintLight = 0xFFD1FAE5, kVaccineA = 0xFFECFDF5,
                        kRoseLight = 0xFFFEE2E2, kCyanLight = 0xFFCFFAFE, kVitalsRow = 0xFFF0FDFA,
                        kNoteBg = 0xFFF5F3FF, kLowBg = 0xFFEFF6FF, kAbnormalBg = 0xFFFFF1F2, kGain = 0xFF059669,
                        kWhite = 0xFFFFFFFF;

// Moves each channel 35% of the way to white, so 0x00 becomes 89 while 0xFF stays. The input's
// alpha is dropped and the result is opaque.
std::uint32_t lightAccent(std::uint32_t c) {
  const auto ch = [&](int shift) {
    const double v = ((c >> shift) & 0xFF) / 255.0;
    return static_cast<std::uint32_t>(std::lround((v + (1 - v) * 0.35) * 255)) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Adds a flat 0.31 to each channel instead of a share of the distance, so 0x00 becomes 79 and
// channels of 176 or more end at 255. The clamp keeps a bright channel from spilling into its
// neighbour's bits.
std::uint32_t paleAccent(std::uint32_t c) {
  const auto ch = [&](int shift) {
    const double v = std::min(1.0, ((c >> shift) & 0xFF) / 255.0 + 0.31);
    return static_cast<std::uint32_t>(std::lround(v * 255)) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// `alpha` multiplies the alpha held in the colour itself, so a translucent colour stays
// translucent at the default of 1.
void colour(cairo_t* cr, std::uint32_t c, double alpha = 1) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0 * alpha);
}

// Leaves a closed path for the caller to fill, stroke or clip; `rl` rounds the two left corners
// and `rr` the two right ones.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double rl, double rr) {
  // Without a new sub-path cairo would join the current point, such as the end of the last text,
  // to the first arc with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - rr, y + rr, rr, -M_PI / 2, 0);
  cairo_arc(cr, x + w - rr, y + h - rr, rr, 0, M_PI / 2);
  cairo_arc(cr, x + rl, y + h - rl, rl, M_PI / 2, M_PI);
  cairo_arc(cr, x + rl, y + rl, rl, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The shortest form that reads back as the same number, ".0" for whole numbers.
std::string shortestNumber(double v) {
  char buf[64];
  // Whole numbers below 1e15 are exact in a double, so they print in full: 5 gives "5.0". Larger
  // ones go to the search below.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f.0", v);
    return buf;
  }
  // Tries one more significant digit each time until the text parses back to `v`. 0.1 stops at the
  // first try, and 17 digits are enough for any finite double.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string s = buf;
  // A large whole number can come out with neither point nor exponent: 1234567890123456 matches at
  // 16 digits and gets its ".0" here, while 1e15 prints as "1e+15" and is left alone.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// One flowing document: text through pango in DejaVu Sans, blocks placed top to bottom and moved
// to a new page whole when they do not fit.
class ReportWriter {
 public:
  // `out` is borrowed and must outlive the writer. Cairo keeps `this` as the stream closure, so
  // the object must stay at its address while the surface lives.
  ReportWriter(std::string* out, std::uint32_t accent, std::string footerDate, bool hu)
      : out_(out), accent_(accent), footerDate_(std::move(footerDate)), hu_(hu) {
    surface_ = cairo_pdf_surface_create_for_stream(&ReportWriter::write, this, kPageW, kPageH);
    cr_ = cairo_create(surface_);
    // The first page is opened here, so callers can draw at once; it needs cr_, hence the order.
    startPage();
  }
  // Does the releasing only when finish() was not reached, for example when a picture threw
  // halfway through the report.
  ~ReportWriter() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  // Call it once, after the last drawing, since cr_ is null afterwards. It needs no
  // cairo_show_page, because finishing the surface emits the page still open.
  void finish() {
    endPage();
    cairo_destroy(cr_);
    cr_ = nullptr;
    // Finishing writes out the rest of the PDF through write(), so the status is read after it,
    // and before the surface that holds it is destroyed.
    cairo_surface_finish(surface_);
    const auto status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    // Cleared before the throw below, so the destructor does not release the surface a second
    // time.
    surface_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
  }

  // The same context serves all pages, so a caller may keep the pointer across page breaks, up to
  // finish().
  cairo_t* cr() const { return cr_; }
  double y() const { return y_; }
  void gap(double h) { y_ += h; }
  // Room for a block of `h` points, on a new page when this one is full.
  void ensure(double h) {
    if (y_ + h <= kPageH - kBottom - kFooterH || y_ <= kTop + 8) return;
    // The footer goes on first, since cairo_show_page emits the page and later drawing lands on
    // the next one. One call breaks at most once, so a block taller than a page runs past the
    // bottom.
    endPage();
    cairo_show_page(cr_);
    startPage();
  }

  // Gives a layout that the caller must release with g_object_unref. Measuring and drawing both
  // come through here, so equal arguments give equal line breaks.
  PangoLayout* layout(const std::string& text, double pt, bool bold, double width = -1, int maxLines = 0) {
    PangoLayout* l = pango_cairo_create_layout(cr_);
    // At 72 dots per inch a font point equals one unit of the page; pango's usual 96 would make
    // the text a third larger. The layout is then told that its context changed, so it drops
    // anything worked out before.
    pango_cairo_context_set_resolution(pango_layout_get_context(l), 72);
    pango_layout_context_changed(l);
    PangoFontDescription* f = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_size(f, static_cast<int>(pt * PANGO_SCALE));
    pango_font_description_set_weight(f, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(l, f);
    pango_font_description_free(f);
    // Without a width the text runs on one line per paragraph. With one it wraps at words, and
    // inside a word too long for the line.
    if (width > 0) {
      pango_layout_set_width(l, static_cast<int>(width * PANGO_SCALE));
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    }
    if (maxLines > 0) {
      // A negative height is a number of lines per paragraph to pango, not a length. It works only
      // together with a width and an ellipsize mode, so `maxLines` has no effect without `width`.
      pango_layout_set_height(l, -maxLines);
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_text(l, text.c_str(), -1);
    return l;
  }
  // For a height that matches the later text() call, pass the same size, weight, width and line
  // limit. Pango counts in 1/1024 units, hence the division.
  double textHeight(const std::string& text, double pt, bool bold, double width = -1, int maxLines = 0) {
    PangoLayout* l = layout(text, pt, bold, width, maxLines);
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    g_object_unref(l);
    return h / static_cast<double>(PANGO_SCALE);
  }
  // Measures the natural width, with no wrapping or shortening.
  double textWidth(const std::string& text, double pt, bool bold) {
    PangoLayout* l = layout(text, pt, bold);
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    g_object_unref(l);
    return w / static_cast<double>(PANGO_SCALE);
  }
  // Draws at (x, y); gives the height used.
  double text(double x, double y, const std::string& s, double pt, bool bold, std::uint32_t c, double width = -1,
              int maxLines = 0, PangoAlignment align = PANGO_ALIGN_LEFT) {
    PangoLayout* l = layout(s, pt, bold, width, maxLines);
    // With a width, the text is aligned inside the span from x to x + width; without one, x is
    // simply its left edge.
    if (width > 0) pango_layout_set_alignment(l, align);
    int w = 0, h = 0;
    pango_layout_get_size(l, &w, &h);
    colour(cr_, c);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, l);
    g_object_unref(l);
    return h / static_cast<double>(PANGO_SCALE);
  }

  // The title bar of a section: a coloured bar with a letter square and the title.
  void sectionTitle(const std::string& title, std::uint32_t c, const std::string& letter) {
    // The bar is 22 high. Asking for 22 + 5 + 20 = 47 keeps some room below it, so a title is not
    // left alone at the foot of a page; a taller first block can still move on by itself.
    const double h = 12 + 10;
    ensure(h + 5 + 20);
    colour(cr_, c);
    roundedRect(cr_, kLeft, y_, kContentW, h, 5, 5);
    cairo_fill(cr_);
    colour(cr_, kWhite);
    roundedRect(cr_, kLeft + 8, y_ + 5, 12, 12, 3, 3);
    cairo_fill(cr_);
    text(kLeft + 8, y_ + 5 + 1.5, letter, 7, true, c, 12, 0, PANGO_ALIGN_CENTER);
    text(kLeft + 8 + 12 + 6, y_ + 5 + 0.5, title, 9, true, kWhite, kContentW - 40, 1);
    y_ += h + 5;
  }

  // `indent` moves the text right within its column, and `marker` is a short sign drawn in grey
  // ahead of it; blood sub-parameters use both.
  struct Cell {
    std::string text;
    bool bold = false;
    std::uint32_t colour = kInk;
    double indent = 0;
    std::string marker;
  };
  // One table row, never split; widths are relative; `rule` draws a 0.3 pt line beneath.
  void row(const std::vector<Cell>& cells, const std::vector<double>& weights, std::optional<std::uint32_t> bg,
           bool rule = false) {
    // `weights` needs an entry for each cell. With 3, 2, 1, 2 the total is 8, and the first column
    // gets 539.28 * 3 / 8 = 202.23 points.
    double total = 0;
    for (double w : weights) total += w;
    double h = 0;
    // The tallest cell sets the height of the row. The 6 taken off the column is 3 points of
    // padding on either side.
    for (std::size_t i = 0; i < cells.size(); ++i)
      h = std::max(h, textHeight(cells[i].text, 7, cells[i].bold, kContentW * weights[i] / total - 6 - cells[i].indent));
    h += 4;
    // The height has to be known before this call, and y_ is read only after it, because a page
    // break resets y_.
    ensure(h);
    if (bg) {
      colour(cr_, *bg);
      cairo_rectangle(cr_, kLeft, y_, kContentW, h);
      cairo_fill(cr_);
    }
    double x = kLeft;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const double w = kContentW * weights[i] / total;
      double tx = x + 3 + cells[i].indent;
      // The marker pushes the text right by its own width plus 4, and the width left for the text
      // shrinks to match, so it still ends 3 points before the column's edge.
      if (!cells[i].marker.empty()) {
        text(tx, y_ + 2, cells[i].marker, 8, true, kMuted);
        tx += textWidth(cells[i].marker, 8, true) + 4;
      }
      text(tx, y_ + 2, cells[i].text, 7, cells[i].bold, cells[i].colour, x + w - 3 - tx);
      x += w;
    }
    if (rule) {
      colour(cr_, kLine);
      cairo_set_line_width(cr_, 0.3);
      cairo_move_to(cr_, kLeft, y_ + h);
      cairo_line_to(cr_, kLeft + kContentW, y_ + h);
      cairo_stroke(cr_);
    }
    y_ += h;
  }

 private:
  // Static because cairo takes a plain C callback; the object comes back through the closure.
  // Chunks are appended in the order they arrive.
  static cairo_status_t write(void* self, const unsigned char* data, unsigned int n) {
    static_cast<ReportWriter*>(self)->out_->append(reinterpret_cast<const char*>(data), n);
    return CAIRO_STATUS_SUCCESS;
  }
  void startPage() {
    ++page_;
    colour(cr_, accent_);
    cairo_rectangle(cr_, kLeft, kTop, kContentW, 4);
    cairo_fill(cr_);
    // Content starts at 28 + 4 + 8 = 40, under the accent band.
    y_ = kTop + 4 + 8;
  }
  // Drawn at fixed places from 785.89 down, below the content limit of 841.89 - 36 - 26 = 779.89,
  // and without touching y_. The left, middle and right texts share one line and differ only in
  // alignment.
  void endPage() {
    const double fy = kPageH - kBottom - kFooterH + 6;
    colour(cr_, kLine);
    cairo_set_line_width(cr_, 1);
    cairo_move_to(cr_, kLeft, fy + 3);
    cairo_line_to(cr_, kLeft + kContentW, fy + 3);
    cairo_stroke(cr_);
    text(kLeft, fy + 8, hu_ ? "Egészségügyi jelentés" : "Health report", 7, false, kMuted);
    text(kLeft, fy + 8, footerDate_, 7, false, kMuted, kContentW, 1, PANGO_ALIGN_CENTER);
    text(kLeft, fy + 8, "Vantrel · Brennic Vetrane", 7, true, accent_, kContentW, 1, PANGO_ALIGN_RIGHT);
    text(kLeft, fy + 18, std::to_string(page_), 6, false, kMuted, kContentW, 1, PANGO_ALIGN_RIGHT);
  }

  std::string* out_;
  std::uint32_t accent_;
  std::string footerDate_;
  bool hu_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  // Top of the next free spot, in points from the top edge of the page.
  double y_ = 0;
  // Raised by startPage(), so it already holds the 1-based number when endPage() prints it.
  int page_ = 0;
};

const char* tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// A read position over borrowed bytes; `bytes` must stay alive until the decode is over.
struct ReportPngReader {
  const std::string* bytes;
  std::size_t at = 0;
};

cairo_status_t readReportPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<ReportPngReader*>(closure);
  // Cairo wants exactly `length` bytes or an error, so a picture cut short fails here rather than
  // being filled partly.
  if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->bytes->data() + r->at, length, data);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// A chart picture scaled, proportions kept, to the largest size within the content width and
// `maxHeight`, centred; a picture that does not decode is left out with its space.
bool placeChartImage(ReportWriter& w, const std::string& png, double maxHeight) {
  ReportPngReader reader{&png};
  cairo_surface_t* img = cairo_image_surface_create_from_png_stream(readReportPng, &reader);
  // Cairo reports a failed decode through the status of a surface object, not a null pointer, so
  // that object still has to be destroyed.
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return false;
  }
  const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
  // The tighter limit wins. A 720 by 200 chart under a maxHeight of 200 gets min(0.749, 1) = 0.749
  // and takes about 149.8 points of height.
  const double scale = std::min(kContentW / iw, maxHeight / ih);
  w.ensure(ih * scale);
  auto* cr = w.cr();
  // The context is shared with the writer, so the shift and scale must be undone or the rest of
  // the report would be drawn with them.
  cairo_save(cr);
  cairo_translate(cr, kLeft + (kContentW - iw * scale) / 2, w.y());
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(img);
  w.gap(ih * scale);
  return true;
}

// Draws the picture in a 64 point rounded square with its top-left corner at (x, y), over a white
// plate that shows as a 2.5 point frame.
void placeAvatar(cairo_t* cr, const std::string& bytes, double x, double y) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Closing tells the loader that the data has ended, and it can fail on a truncated picture even
  // when the write went well.
  const bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) &&
                  gdk_pixbuf_loader_close(loader, &error);
  // The pixbuf belongs to the loader, so it is not released by itself, and the loader must live
  // until the painting is done.
  GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pb) {
    // The message is copied out before the error that owns it is freed.
    const std::string what = error ? error->message : "not a picture";
    if (error) g_error_free(error);
    g_object_unref(loader);
    throw std::runtime_error("The pet's picture does not decode: " + what);
  }
  const double s = 64, pw = gdk_pixbuf_get_width(pb), ph = gdk_pixbuf_get_height(pb);
  // The larger ratio makes the picture cover the square. One of 200 by 100 gets max(0.32, 0.64) =
  // 0.64, becomes 128 by 64, and loses its left and right parts to the clip.
  const double k = std::max(s / pw, s / ph);
  cairo_save(cr);
  colour(cr, kWhite);
  roundedRect(cr, x, y, s, s, 12, 12);
  cairo_fill(cr);
  roundedRect(cr, x + 2.5, y + 2.5, s - 5, s - 5, 10, 10);
  // A cairo clip can only shrink, so cairo_restore is what gives the page back to later drawing.
  cairo_clip(cr);
  cairo_translate(cr, x + (s - pw * k) / 2, y + (s - ph * k) / 2);
  cairo_scale(cr, k, k);
  gdk_cairo_set_source_pixbuf(cr, pb, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  g_object_unref(loader);
}

}  // namespace

std::string formatKittenAgeAtDate(VetraneDate birth, VetraneDate at) {
  const int days = vetraneCalendarDaysBetween(birth, at);
  if (days < 0) return "—";
  // 30.4375 is the mean month, 365.25 / 12. Rounding twice the months gives half-month steps: 470
  // days is 30.88 halves, so 31, so 15.5 months, printed as "1y 3.5m". 365 days rounds to 24
  // halves and gives "1y".
  const double halves = std::round(days / 30.4375 * 2);
  const double months = halves / 2;
  // Halves are exact in a double, so comparing the remainder with zero is reliable here and for
  // `rest` below.
  const auto monthsText = [](double m) { return std::fmod(m, 1) == 0 ? fixed(m, 0) + "m" : fixed(m, 1) + "m"; };
  if (months < 12) return monthsText(months);
  const int years = static_cast<int>(months / 12);
  const double rest = months - years * 12;
  return std::to_string(years) + "y" + (rest != 0 ? " " + monthsText(rest) : "");
}

// Draws the sections in reading order, leaving out those without data. Any language code but "hu"
// gives English. An exception from the picture or from finish() passes to the caller, and no
// partial PDF is returned.
std::string generateVetraneHealthReportPdfBytes(const VetraneHealthReportPayload& p) {
  const bool hu = p.languageCode == "hu";
  const auto accent = p.accentArgb, light = lightAccent(accent);
  const auto when = formatReportDateTime(p.generatedAt, p.languageCode, p.timeZone);
  const auto insight = computeReportWeightInsight(p);
  int abnormal = 0;
  for (const auto& t : p.bloodTests) abnormal += t.abnormalCount();
  const auto weightPoints = weightChartPoints(p);
  const auto activityPoints = activityChartPoints(p);
  const auto& k = p.kitten;

  // Declared before the writer so that it is destroyed after it: on an exception the writer's
  // destructor may still push bytes into it.
  std::string out;
  ReportWriter w(&out, accent, when, hu);
  cairo_t* cr = w.cr();

  // Hero band.
  {
    // The page is fresh, so the band needs no ensure(). It is two boxes of 55% and 45%, with a
    // radius of 0.01 where they meet so that the seam looks straight.
    const double y = w.y(), h = 100;
    colour(cr, accent);
    roundedRect(cr, kLeft, y, kContentW * 0.55, h, 10, 0.01);
    cairo_fill(cr);
    colour(cr, light);
    roundedRect(cr, kLeft + kContentW * 0.55, y, kContentW * 0.45, h, 0.01, 10);
    cairo_fill(cr);
    double x = kLeft + 12;
    if (p.avatarBytes) {
      placeAvatar(cr, *p.avatarBytes, x, y + (h - 64) / 2);
      x += 64 + 10;
    }
    // Absent or empty parts are dropped before joining, so no stray separator appears.
    std::vector<std::string> parts;
    for (const auto& v : {k.species.value_or(""), k.breed.value_or(""), formatReportSex(k.sex)})
      if (!v.empty()) parts.push_back(v);
    std::string subtitle;
    for (const auto& s : parts) subtitle += (subtitle.empty() ? "" : " · ") + s;
    const std::string generated = std::string(tr(hu, "Generated", "Készült")) + " " + when;
    const double colW = kLeft + kContentW - 12 - x;
    // Measured with the same arguments as the drawing below, so the two or three lines sit centred
    // in the band.
    double th = w.textHeight(k.name, 20, true, colW, 1) + w.textHeight(generated, 7, false, colW, 1);
    if (!subtitle.empty()) th += w.textHeight(subtitle, 8, false, colW, 1);
    double ty = y + (h - th) / 2;
    ty += w.text(x, ty, k.name, 20, true, kWhite, colW, 1);
    if (!subtitle.empty()) ty += w.text(x, ty, subtitle, 8, false, kWhite, colW, 1);
    w.text(x, ty, generated, 7, false, kWhite, colW, 1);
    w.gap(h + 8);
  }

  // Statistic chips.
  {
    // Counts only the usable vitals, so the chip can show fewer than the payload holds.
    const auto usable = reportUsableVitals(p.vitals);
    std::string blood = std::to_string(p.bloodTests.size());
    if (abnormal >= 1) blood += " (" + std::to_string(abnormal) + " " + tr(hu, "abnormal", "eltérő") + ")";
    // The weight chip takes the last record in payload order, without sorting; an empty list shows
    // "-".
    const struct {
      std::string label, value;
      std::uint32_t bg, fg;
    } chips[] = {
        {tr(hu, "Weight", "Súly"), p.weightRecords.empty() ? "-" : std::to_string(p.weightRecords.back().weightGrams) + " g",
         paleAccent(accent), accent},
        {tr(hu, "Vaccinations", "Oltások"), std::to_string(p.vaccinations.size()), kMintLight, kGreen},
        {tr(hu, "Blood", "Vérvizsgálat"), blood, kRoseLight, kRed},
        {tr(hu, "Vitals", "Életjelek"), std::to_string(usable.size()), kCyanLight, kCyan},
    };
    // Four chips with three gaps of 6: (539.28 - 18) / 4 = 130.32 each.
    const double cw = (kContentW - 18) / 4;
    for (int i = 0; i < 4; ++i) {
      const double x = kLeft + i * (cw + 6);
      colour(cr, chips[i].bg);
      roundedRect(cr, x, w.y(), cw, 34, 7, 7);
      cairo_fill(cr);
      // Upper-cases by Unicode, so "Súly" becomes "SÚLY". The result is newly allocated and must
      // be freed with g_free.
      gchar* up = g_utf8_strup(chips[i].label.c_str(), -1);
      w.text(x + 7, w.y() + 5, up, 6, false, chips[i].fg, cw - 14, 1);
      g_free(up);
      w.text(x + 7, w.y() + 15, chips[i].value, 9, true, chips[i].fg, cw - 14, 1);
    }
    w.gap(34 + 6);
  }

  // Profile card.
  {
    std::vector<std::pair<std::string, std::string>> rows;
    // A birth date that does not parse drops both the Birth and Age rows. The age is taken at the
    // day of generation, not at the time of reading.
    const auto birth = k.birthDate ? vetraneParseIsoDate(*k.birthDate) : std::nullopt;
    if (birth) {
      rows.push_back({tr(hu, "Birth", "Születés"), shortReportDate(*k.birthDate, p.languageCode)});
      rows.push_back({tr(hu, "Age", "Kor"), formatKittenAgeAtDate(*birth, vetraneLocalDate(p.generatedAt))});
    }
    if (k.adoptionDate) rows.push_back({tr(hu, "Adoption", "Örökbefogadás"), shortReportDate(*k.adoptionDate, p.languageCode)});
    if (k.microchipNumber) rows.push_back({tr(hu, "Microchip", "Mikrochip"), *k.microchipNumber});
    if (k.passportNumber) rows.push_back({tr(hu, "Passport", "Útlevél"), *k.passportNumber});
    if (k.origin && !k.origin->empty()) rows.push_back({tr(hu, "Origin", "Eredet"), *k.origin});
    if (k.microchipLocation && !k.microchipLocation->empty())
      rows.push_back({tr(hu, "Chip site", "Chip helye"), *k.microchipLocation});
    if (k.microchipImplantDate)
      rows.push_back({tr(hu, "Chip date", "Chip dátum"), shortReportDate(*k.microchipImplantDate, p.languageCode)});
    if (!rows.empty()) {
      // The left column takes the odd row: 5 rows split into 3 and 2. It is never the shorter one,
      // so it sets the height, here 16 + 3 * 12 = 52.
      const std::size_t left = (rows.size() + 1) / 2;
      const double colW = (kContentW - 16 - 8) / 2;
      const double rowH = 12;
      const double h = 16 + left * rowH;
      w.ensure(h);
      const double y = w.y();
      colour(cr, kWhite);
      roundedRect(cr, kLeft, y, kContentW, h, 6, 6);
      // Keeps the path after filling, so the same outline can be stroked.
      cairo_fill_preserve(cr);
      colour(cr, kLine);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const double x = kLeft + 8 + (i < left ? 0 : colW + 8);
        const double ry = y + 8 + (i < left ? i : i - left) * rowH;
        w.text(x, ry, rows[i].first + ":", 7, false, kMuted, 52, 1);
        w.text(x + 52, ry, rows[i].second, 7, true, kInk, colW - 52, 1);
      }
      w.gap(h + 6);
    }
  }

  // Weight insight panel.
  if (insight) {
    const double h = 48;
    w.ensure(h);
    const double y = w.y();
    colour(cr, accent, 0.08);
    roundedRect(cr, kLeft, y, kContentW, h, 6, 6);
    cairo_fill_preserve(cr);
    colour(cr, kLine);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    double x = kLeft + 10;
    // Stacks its lines downward from the panel's top, then moves x past the widest of them plus
    // 20. A column that is skipped therefore leaves no hole.
    const auto column = [&](const std::vector<std::tuple<std::string, double, bool, std::uint32_t>>& lines) {
      double ly = y + 8, widest = 0;
      for (const auto& [t, pt, bold, c] : lines) {
        ly += w.text(x, ly, t, pt, bold, c);
        widest = std::max(widest, w.textWidth(t, pt, bold));
      }
      x += widest + 20;
    };
    column({{tr(hu, "Last weight", "Utolsó súly"), 7, false, kMuted},
            {std::to_string(insight->lastGrams) + " g", 15, true, kInk},
            {"(" + fixed(insight->lastGrams / 1000.0, 2) + " kg)", 8, false, kMuted}});
    if (insight->changeGrams) {
      const int g = *insight->changeGrams;
      // Only a gain needs a sign added, since a loss already prints its minus. A change of 120 g
      // and 3.2% reads "+120 g (+3.2%)".
      const std::string sign = g >= 1 ? "+" : "";
      std::string line = sign + std::to_string(g) + " g";
      if (insight->changePercent) line += " (" + sign + fixed(*insight->changePercent, 1) + "%)";
      std::vector<std::tuple<std::string, double, bool, std::uint32_t>> lines{
          {tr(hu, "Change", "Változás"), 7, false, kMuted}, {line, 10, true, g > 0 ? kGain : g < 0 ? kRed : kMuted}};
      if (insight->previousDate) lines.push_back({"vs " + shortReportDate(*insight->previousDate, p.languageCode), 7, false, kMuted});
      column(lines);
    }
    if (insight->growthGramsPerDay)
      column({{tr(hu, "Growth rate", "Növekedés"), 7, false, kMuted}, {fixed(*insight->growthGramsPerDay, 1) + " g/day", 9, true, accent}});
    if (insight->last30GramsPerDay)
      column({{tr(hu, "Last 30 days", "30 nap"), 7, false, kMuted}, {fixed(*insight->last30GramsPerDay, 1) + " g/day", 9, true, accent}});
    w.gap(h + 6);
  }

  // Weight history: the 8 newest, each against the next older one shown.
  if (p.weightRecords.size() >= 2) {
    w.sectionTitle(tr(hu, "Weight history", "Súlyelőzmények"), accent, "W");
    auto rows = p.weightRecords;
    // The stable sort keeps records of the same date in payload order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
    // Cut before the differences are taken, so with 9 records the eighth row has no older
    // neighbour and shows "-".
    if (rows.size() > 8) rows.resize(8);
    const std::vector<double> widths{2, 2, 1, 2};
    w.row({{"Date", true, kMuted}, {"Weight", true, kMuted}, {"kg", true, kMuted}, {tr(hu, "Change", "Változás"), true, kMuted}},
          widths, std::nullopt);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ReportWriter::Cell change{"-", false, kMuted};
      if (i + 1 < rows.size()) {
        const int d = rows[i].weightGrams - rows[i + 1].weightGrams;
        change = d > 0 ? ReportWriter::Cell{"+" + std::to_string(d) + " g", false, kGain}
                 : d < 0 ? ReportWriter::Cell{std::to_string(d) + " g", false, kRed}
                         : ReportWriter::Cell{"0 g", false, kMuted};
      }
      w.row({{shortReportDate(rows[i].date, p.languageCode)},
             {std::to_string(rows[i].weightGrams) + " g"},
             {fixed(rows[i].weightGrams / 1000.0, 2)},
             change},
            widths, i % 2 ? kZebra : kWhite);
    }
    w.gap(6);
  }

  // Trend charts: pictures, each rendered before the next.
  std::optional<std::string> weightChart, activityChart, comparisonChart;
  // The two limits overlap: up to 10 points all are labelled, 11 to 16 keep dots but only at
  // sparse labels, and from 17 on the labels stand without dots.
  if (weightPoints.size() >= 2)
    weightChart = renderReportAreaChartPng(accent, weightPoints.size() > 10 ? ReportMarkerMode::sparse : ReportMarkerMode::all,
                                           weightPoints, weightPoints.size() <= 16,
                                           tr(hu, "Weight trend (5 mo)", "Súly trend (5 hó)"), "kg", "kg");
  if (activityPoints.size() >= 2)
    activityChart = renderReportAreaChartPng(light, ReportMarkerMode::sparse, activityPoints, false,
                                             tr(hu, "Activity trend (5 mo)", "Aktivitás trend (5 hó)"), "km", "km");
  // Empty when there is nothing to compare; the renderer can also decline, and either way the
  // chart is left out.
  if (const auto comparison = buildReportWeightActivityComparison(p))
    comparisonChart = renderReportComparisonChartPng(light, 162, *comparison,
                                                     tr(hu, "Weight vs activity (5 mo)", "Súly vs aktivitás (5 hó)"));
  if (weightChart || activityChart) {
    // Remembers whether the picture was really drawn, so the 4 point gap appears only between two
    // charts and not after a failed decode.
    const bool weightShown = weightChart && placeChartImage(w, *weightChart, 200);
    if (weightShown && activityChart) w.gap(4);
    if (activityChart) placeChartImage(w, *activityChart, 200);
    w.gap(6);
  }
  if (comparisonChart && placeChartImage(w, *comparisonChart, 162)) w.gap(6);

  // Vitals: the 10 newest usable days.
  if (!p.vitals.empty()) {
    w.sectionTitle(tr(hu, "Vitals", "Életjelek"), kCyan, "V");
    auto days = reportUsableVitals(p.vitals);
    std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.dayKey > b.dayKey; });
    if (days.size() > 10) days.resize(10);
    const std::vector<double> widths{1, 1, 1, 1};
    w.row({{"Date", true, kMuted}, {"Heart rate", true, kMuted}, {"Respiration", true, kMuted}, {"Status", true, kMuted}},
          widths, std::nullopt);
    for (std::size_t i = 0; i < days.size(); ++i)
      w.row({{shortReportDate(days[i].dayKey, p.languageCode)},
             {days[i].heartRateBpm ? std::to_string(*days[i].heartRateBpm) + " bpm" : "-"},
             {days[i].respiratoryRateRpm ? std::to_string(*days[i].respiratoryRateRpm) + " rpm" : "-"},
             {"-", false, kMuted}},
            widths, i % 2 ? kWhite : kVitalsRow);
    w.gap(6);
  }

  // Vaccinations: rows of three cards.
  if (!p.vaccinations.empty()) {
    w.sectionTitle(tr(hu, "Vaccinations", "Oltások"), kGreen, "I");
    // Seven vaccinations give rows of 3, 3 and 1. The width is shared among the cards present, so
    // three get 175.76 points each and a last single card spans the page.
    for (std::size_t start = 0; start < p.vaccinations.size(); start += 3) {
      const std::size_t n = std::min<std::size_t>(3, p.vaccinations.size() - start);
      const double cw = (kContentW - 6 * (n - 1)) / n;
      double h = 0;
      std::vector<std::string> lines;
      for (std::size_t j = 0; j < n; ++j) {
        const auto& v = p.vaccinations[start + j];
        std::string line = shortReportDate(v.vaccinationDate, p.languageCode);
        if (v.validUntil) line += std::string(" · ") + tr(hu, "Valid until", "Érvényes") + " " + shortReportDate(*v.validUntil, p.languageCode);
        lines.push_back(line);
        // The cards of a row share the tallest height. The 10 is 5 points above and below the
        // text, the 12 is 6 on either side.
        h = std::max(h, 10 + w.textHeight(v.vaccineName, 7, true, cw - 12) + w.textHeight(line, 6, false, cw - 12));
      }
      w.ensure(h);
      for (std::size_t j = 0; j < n; ++j) {
        const auto& v = p.vaccinations[start + j];
        const double x = kLeft + j * (cw + 6);
        // Uses the index over the whole list, so the alternation carries on from one row of cards
        // to the next.
        colour(cr, (start + j) % 2 ? kVaccineA : kMintLight);
        roundedRect(cr, x, w.y(), cw, h, 5, 5);
        cairo_fill(cr);
        const double th = w.text(x + 6, w.y() + 5, v.vaccineName, 7, true, kInk, cw - 12);
        w.text(x + 6, w.y() + 5 + th, lines[j], 6, false, kMuted, cw - 12);
      }
      w.gap(h + 4);
    }
    w.gap(6);
  }

  // One block per cached blood test.
  for (const auto& t : p.bloodTests) {
    std::string title = std::string(tr(hu, "Blood panel", "Vérvizsgálat")) + " · " + shortReportDate(t.testDate, p.languageCode);
    if (t.labName && !t.labName->empty()) title += " · " + *t.labName;
    // The count comes from the test itself, so it is not tied to the 30 rows that are shown.
    if (const int a = t.abnormalCount(); a >= 1) title += " · " + std::to_string(a) + " " + tr(hu, "abnormal", "eltérő");
    w.sectionTitle(title, kRed, "B");
    const std::vector<double> widths{3, 2, 1, 2};
    // The header is printed once; a table that runs on to another page continues there without it.
    w.row({{tr(hu, "Parameter", "Paraméter"), true, kWhite}, {tr(hu, "Result", "Eredmény"), true, kWhite},
           {tr(hu, "Flag", "Jel"), true, kWhite}, {"Ref range", true, kWhite}},
          widths, kRed, true);
    for (std::size_t i = 0; i < std::min<std::size_t>(30, t.results.size()); ++i) {
      const auto& r = t.results[i];
      // Only these exact spellings colour a row. A missing or different flag falls back to plain
      // ink and the zebra stripes.
      const bool high = r.flag == "HIGH", low = r.flag == "LOW";
      const std::uint32_t ink = high ? kRed : low ? kBlue : kInk;
      const std::uint32_t bg = high ? kAbnormalBg : low ? kLowBg : (i % 2 ? kZebra : kWhite);
      auto name = formatReportBloodParam(r.paramName);
      // Counted and cut in characters, not bytes, so an accented letter is never split. A longer
      // name ends up as 48 characters plus the ellipsis.
      if (g_utf8_strlen(name.c_str(), -1) > 48) {
        gchar* cut = g_utf8_substring(name.c_str(), 0, 48);
        name = std::string(cut) + "…";
        g_free(cut);
      }
      // Text wins over the number, and "-" stands for neither. Trimming after the unit is added
      // tidies an empty part: 7.5 with an empty unit gives "7.5", and an empty text with "g/L"
      // gives "g/L".
      std::string value = r.valueText ? *r.valueText : r.value ? shortestNumber(*r.value) : "-";
      if (r.unit) value += " " + *r.unit;
      const auto a = value.find_first_not_of(' '), b = value.find_last_not_of(' ');
      value = a == std::string::npos ? "" : value.substr(a, b - a + 1);
      std::string range;
      // Needs both bounds, otherwise the cell stays empty; 5 and 10.5 print as "5.0 to 10.5".
      if (r.parameter && r.parameter->catRefMin && r.parameter->catRefMax)
        range = shortestNumber(*r.parameter->catRefMin) + " to " + shortestNumber(*r.parameter->catRefMax);
      ReportWriter::Cell param{name, false, ink};
      if (r.isSubParameter()) {
        param.indent = 7;
        param.marker = ">";
      }
      w.row({param, {value, false, ink}, {r.flag.value_or(""), false, ink}, {range, false, kMuted}}, widths, bg, true);
    }
    w.gap(5);
  }

  // Events: the first 8.
  if (!p.events.empty()) {
    w.sectionTitle(tr(hu, "Events", "Események"), kAmber, "E");
    for (std::size_t i = 0; i < std::min<std::size_t>(8, p.events.size()); ++i) {
      const auto& e = p.events[i];
      const bool described = e.description && !e.description->empty();
      const double h = w.textHeight(e.title, 8, true) + (described ? w.textHeight(*e.description, 7, false, kContentW, 2) : 0) + 3;
      w.ensure(h);
      const double y = w.y();
      // The title is shortened 90 points early to leave room for the date, which is set on the
      // same line against the right edge and adds no height.
      const double th = w.text(kLeft, y, e.title, 8, true, kInk, kContentW - 90, 1);
      w.text(kLeft, y, shortReportDate(e.eventAt, p.languageCode), 7, false, kMuted, kContentW, 1, PANGO_ALIGN_RIGHT);
      if (described) w.text(kLeft, y + th, *e.description, 7, false, kMuted, kContentW, 2);
      w.gap(h);
    }
    w.gap(6);
  }

  // Notes: the first 6.
  if (!p.noteItems.empty()) {
    w.sectionTitle(tr(hu, "Notes", "Jegyzetek"), kPurple, "N");
    for (std::size_t i = 0; i < std::min<std::size_t>(6, p.noteItems.size()); ++i) {
      const auto& n = p.noteItems[i];
      const bool hasContent = n.content && !n.content->empty();
      const double inner = kContentW - 14;
      // The 14 is 7 points of padding above and below. The title wraps in full, while the content
      // stops after 4 lines with an ellipsis.
      const double h = 14 + w.textHeight(n.title, 8, true, inner) + (hasContent ? w.textHeight(*n.content, 7, false, inner, 4) : 0);
      w.ensure(h);
      colour(cr, kNoteBg);
      roundedRect(cr, kLeft, w.y(), kContentW, h, 5, 5);
      cairo_fill(cr);
      const double th = w.text(kLeft + 7, w.y() + 7, n.title, 8, true, kInk, inner);
      if (hasContent) w.text(kLeft + 7, w.y() + 7 + th, *n.content, 7, false, kMuted, inner, 4);
      w.gap(h + 3);
    }
  }
  // The end of the PDF reaches `out` only here, so the return must come after it.
  w.finish();
  return out;
}

}  // namespace vantrel
