/*
 * Draws the report's two kinds of trend chart on off-screen cairo surfaces and gives them back as
 * PNG bytes, or nothing when there is too little data or the encoding fails. Both renderers work
 * alike: check the data, paint a card, set up small functions that turn values into pixels, then
 * draw grid, areas, lines, markers and captions, later strokes covering earlier ones. They share
 * no state, and each creates and frees its own surface. The public formatting and index helpers
 * decide how numbers read and which points get a label.
 */
#include "application/widgets/pet_health/vetrane_report_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "application/core/pet_health/vetrane_trend_rules.h"

namespace vantrel {

namespace {

constexpr std::uint32_t kRcBorder = 0xFFE5E7EB, kRcTitle = 0xFF1F2937, kRcTick = 0xFF9CA3AF, kRcLabel = 0xFF6B7280,
                        kRcLegend = 0xFF374151, kRcWeight = 0xFFF97316;

std::string reportChartFixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // Takes the minus off a value that rounded to zero: -0.001 at 2 decimals prints "-0.00" and
  // becomes "0.00", while "-0.05" has another digit and keeps its sign.
  if (s.rfind("-0", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// The given alpha multiplies the colour's own, which is how one chart colour serves both the line
// and its faint area.
void reportChartColour(cairo_t* cr, std::uint32_t c, double alpha = 1) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0 * alpha);
}

// Text in the report's font at a pixel size; gives its layout (the caller frees it).
PangoLayout* reportChartText(cairo_t* cr, const std::string& text, double px, bool bold, int maxWidth = -1) {
  PangoLayout* l = pango_cairo_create_layout(cr);
  PangoFontDescription* f = pango_font_description_from_string("DejaVu Sans");
  // An absolute size is in pixels of the image, so the text does not change with a resolution
  // setting.
  pango_font_description_set_absolute_size(f, px * PANGO_SCALE);
  pango_font_description_set_weight(f, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(l, f);
  pango_font_description_free(f);
  pango_layout_set_text(l, text.c_str(), -1);
  // A width limit shortens the text with an ellipsis at the end instead of wrapping it.
  if (maxWidth > 0) {
    pango_layout_set_width(l, maxWidth * PANGO_SCALE);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
  }
  return l;
}

// Draws text with its top-left at (x, y), or its right edge at x when `rightAligned`, or centred
// on x; gives its width.
enum class RcAlign { left, right, centre };
double reportChartDraw(cairo_t* cr, const std::string& text, double x, double y, double px, bool bold,
                       std::uint32_t c, RcAlign align = RcAlign::left, int maxWidth = -1) {
  PangoLayout* l = reportChartText(cr, text, px, bold, maxWidth);
  int w = 0, h = 0;
  // The size is in whole pixels; halving it as 2.0 keeps a centred text of odd width exactly on x.
  pango_layout_get_pixel_size(l, &w, &h);
  const double left = align == RcAlign::right ? x - w : align == RcAlign::centre ? x - w / 2.0 : x;
  reportChartColour(cr, c);
  cairo_move_to(cr, left, y);
  pango_cairo_show_layout(cr, l);
  g_object_unref(l);
  return w;
}

// Measures in regular weight, so the result would be too small for bold text.
double reportChartWidth(cairo_t* cr, const std::string& text, double px) {
  PangoLayout* l = reportChartText(cr, text, px, false);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(l, &w, &h);
  g_object_unref(l);
  return w;
}

void reportRoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Starts apart from the current point, which would otherwise be joined to the first corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

cairo_status_t reportPngAppend(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Flushes first so that pending drawing is in the pixels being encoded. Any failure, or an empty
// result, gives nullopt and no partial picture.
std::optional<std::string> reportPngOf(cairo_surface_t* s) {
  std::string out;
  cairo_surface_flush(s);
  if (cairo_surface_write_to_png_stream(s, reportPngAppend, &out) != CAIRO_STATUS_SUCCESS || out.empty())
    return std::nullopt;
  return out;
}

// The surface begins transparent and stays so outside the rounded corners.
void reportCard(cairo_t* cr, double w, double h, double radius, double outline) {
  reportRoundedRect(cr, 0, 0, w, h, radius);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  // The half-pixel inset lets a 1 pixel stroke cover one row of pixels instead of half of two, and
  // keeps it inside the image.
  reportRoundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
  reportChartColour(cr, kRcBorder);
  cairo_set_line_width(cr, outline);
  cairo_stroke(cr);
}

}  // namespace

// Fewer decimals as the size grows, about three digits in all: 4.256 gives "4.26", 12.34 gives
// "12.3" and 123.4 gives "123". The size ignores the sign.
std::string formatReportChartValue(double v) {
  const double a = std::abs(v);
  return reportChartFixed(v, a >= 100 ? 0 : a >= 10 ? 1 : 2);
}

// Distances under 1 km keep two decimals: 0.45 stays "0.45 km", while 2.34 becomes "2.3 km".
std::string formatReportDistanceKm(double km) { return reportChartFixed(km, km >= 1 ? 1 : 2) + " km"; }

std::string shortReportComparisonDate(VetraneDate d) {
  return std::to_string(static_cast<unsigned>(d.month())) + "/" + std::to_string(static_cast<unsigned>(d.day()));
}

// Up to 8 values all are marked. Beyond that the set joins the ends, the first lowest and first
// highest value, and regular steps; being a set, it merges a point chosen twice.
std::set<int> reportSparseMarkerIndices(const std::vector<double>& values) {
  std::set<int> out;
  const int n = static_cast<int>(values.size());
  if (n == 0) return out;
  if (n <= 8) {
    for (int i = 0; i < n; ++i) out.insert(i);
    return out;
  }
  out.insert(0);
  out.insert(n - 1);
  out.insert(static_cast<int>(std::min_element(values.begin(), values.end()) - values.begin()));
  out.insert(static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin()));
  // With 30 values the step is 5, which adds 0, 5, 10, 15, 20 and 25 to the last index, 29, and
  // the extremes.
  const int step = std::max(1, n / 6);
  for (int i = 0; i < n - 1; i += step) out.insert(i);
  return out;
}

std::vector<int> reportAreaChartLabelIndices(int n) {
  std::vector<int> out;
  // This is n / 4 rounded up, so at most four steps and the last point are labelled: 10 points
  // give 0, 3, 6, 9, and 12 give 0, 3, 6, 9, 11.
  const int step = std::max(1, (n + 3) / 4);
  for (int i = 0; i < n; ++i)
    if (i == 0 || i == n - 1 || i % step == 0) out.push_back(i);
  return out;
}

int reportComparisonLabelStep(int days) {
  if (days <= 12) return 2;
  if (days <= 30) return 5;
  if (days <= 90) return 14;
  // A sixth of the span rounded up, so at most 7 labels: 150 days give a step of 25.
  return (days + 5) / 6;
}

std::optional<std::string> renderReportAreaChartPng(std::uint32_t argb, ReportMarkerMode mode,
                                                    const std::vector<ReportChartPoint>& points, bool dots,
                                                    const std::string& title, const std::string& unit,
                                                    const std::string& axisCaption) {
  const int n = static_cast<int>(points.size());
  // One point has no trend, and the horizontal scale divides by n - 1.
  if (n < 2) return std::nullopt;
  constexpr double W = 720, H = 200, left = 52, right = 708, top = 34, bottom = 148;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), static_cast<int>(H));
  cairo_t* cr = cairo_create(s);
  reportCard(cr, W, H, 10, 1);
  std::vector<double> values;
  for (const auto& p : points) values.push_back(p.value);
  const auto [mnIt, mxIt] = std::minmax_element(values.begin(), values.end());
  const double mn = *mnIt, mx = *mxIt, span = mx - mn;
  // Leaves 12% of the span free above and below: 4.0 to 4.5 is drawn on 3.94 to 4.56. A flat
  // series gets 0.1 instead, so the range cannot be zero when yOf divides by it.
  const double margin = span >= 0.0001 ? span * 0.12 : 0.1;
  const double lower = mn - margin, range = (mx + margin) - lower;
  // Points are spaced evenly by index, whatever time lies between them.
  const auto xOf = [&](int i) { return left + static_cast<double>(i) / (n - 1) * (right - left); };
  // Pixels count downward, so the value is taken off the bottom edge: the lower limit falls on 148
  // and the upper on 34.
  const auto yOf = [&](double v) { return bottom - (v - lower) / range * (bottom - top); };
  const std::string unitSuffix = unit.empty() ? "" : " " + unit;
  reportChartDraw(cr, title, 52, 8, 11, true, kRcTitle);
  if (!axisCaption.empty()) {
    cairo_save(cr);
    // Turns the caption to read upward, centred on y 91, the middle between 34 and 148. The
    // rotation is undone afterwards so the rest stays level.
    cairo_translate(cr, 10, 91);
    cairo_rotate(cr, -M_PI / 2);
    reportChartDraw(cr, axisCaption, 0, 0, 7, false, kRcTick, RcAlign::centre);
    cairo_restore(cr);
  }
  cairo_set_line_width(cr, 1);
  for (int j = 0; j <= 4; ++j) {
    const double y = top + (1 - j / 4.0) * (bottom - top);
    reportChartColour(cr, kRcBorder);
    cairo_move_to(cr, left, y);
    cairo_line_to(cr, right, y);
    cairo_stroke(cr);
    reportChartDraw(cr, formatReportChartValue(lower + j / 4.0 * range) + unitSuffix, left - 4, y - 4, 7, false, kRcTick,
                    RcAlign::right);
  }
  cairo_move_to(cr, xOf(0), yOf(values[0]));
  for (int i = 1; i < n; ++i) cairo_line_to(cr, xOf(i), yOf(values[i]));
  // The path runs down to the baseline and back to enclose the area. Filling consumes it, so the
  // line is traced anew below and the sides and base get no stroke.
  cairo_line_to(cr, xOf(n - 1), bottom);
  cairo_line_to(cr, xOf(0), bottom);
  cairo_close_path(cr);
  reportChartColour(cr, argb, 0.28);
  cairo_fill(cr);
  cairo_move_to(cr, xOf(0), yOf(values[0]));
  for (int i = 1; i < n; ++i) cairo_line_to(cr, xOf(i), yOf(values[i]));
  reportChartColour(cr, argb);
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // Up to 10 points there is room for a label on each, so a sparse request is widened.
  const ReportMarkerMode effective = mode == ReportMarkerMode::sparse && n <= 10 ? ReportMarkerMode::all : mode;
  std::set<int> labelled;
  // Any other mode leaves the set empty, and then neither labels nor dots are drawn.
  if (effective == ReportMarkerMode::all)
    for (int i = 0; i < n; ++i) labelled.insert(i);
  else if (effective == ReportMarkerMode::sparse)
    labelled = reportSparseMarkerIndices(values);
  if (dots || !labelled.empty()) {
    // Counts the labels drawn, not the points, so that consecutive labels alternate above and
    // below the line even when points between them are skipped.
    int k = 0;
    for (int i = 0; i < n; ++i) {
      const bool label = labelled.count(i) > 0;
      const double x = xOf(i), y = yOf(values[i]);
      if (dots && (effective == ReportMarkerMode::all || label)) {
        cairo_arc(cr, x, y, 4, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        reportChartColour(cr, argb);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
      }
      if (label) {
        // The floor of 38 keeps a label of a high point from rising out of the plot towards the
        // title.
        const double labelTop = k % 2 == 0 ? std::max(38.0, y - 14) : y + 6;
        reportChartDraw(cr, formatReportChartValue(values[i]), x, labelTop, 7, true, argb, RcAlign::centre);
        ++k;
      }
    }
  }
  for (int i : reportAreaChartLabelIndices(n)) reportChartDraw(cr, points[i].label, xOf(i), 172, 7, false, kRcLabel, RcAlign::centre);
  reportChartDraw(cr,
                  "Latest " + formatReportChartValue(values.back()) + unitSuffix + " · Min " + formatReportChartValue(mn) +
                      " · Max " + formatReportChartValue(mx) + " · " + std::to_string(n) + " readings",
                  52, 188, 7, false, kRcLabel, RcAlign::left, 656);
  cairo_destroy(cr);
  auto png = reportPngOf(s);
  cairo_surface_destroy(s);
  return png;
}

std::optional<std::string> renderReportComparisonChartPng(std::uint32_t argb, int height,
                                                          const ReportWeightActivityComparison& c,
                                                          const std::string& title) {
  // These point into `c`, so no copies are made and `c` must stay unchanged meanwhile. Days
  // without a value are dropped here, which makes the later dereferences valid.
  std::vector<const ReportComparisonDayPoint*> weights, walks;
  for (const auto& p : c.weights)
    if (p.weightGrams) weights.push_back(&p);
  for (const auto& p : c.activities)
    if (p.distanceKm) walks.push_back(&p);
  if (weights.empty() || walks.empty()) return std::nullopt;
  // The plot runs from y 34 down to H - 36.
  const double W = 720, H = height, left = 42, right = 678, bottom = H - 36, G = H - 70;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(W), height);
  cairo_t* cr = cairo_create(s);
  reportCard(cr, W, H, 6, 0.6);
  // At least 1, because xOf divides by it and a period may begin and end on the same day.
  const int days = std::max(1, vetraneCalendarDaysBetween(c.start, c.end));
  // The extreme start values are sure to be replaced, as both lists hold something by now.
  double gLo = 1e300, gHi = -1e300, kLo = 1e300, kHi = -1e300;
  for (const auto* p : weights) {
    gLo = std::min<double>(gLo, *p->weightGrams);
    gHi = std::max<double>(gHi, *p->weightGrams);
  }
  for (const auto* p : walks) {
    kLo = std::min(kLo, *p->distanceKm);
    kHi = std::max(kHi, *p->distanceKm);
  }
  // The weight axis runs from 8% below the lightest to 8% above the heaviest: 4000 to 4200 g gives
  // 3680 to 4536.
  const double wLower = gLo * 0.92;
  double wRange = gHi * 1.08 - wLower;
  if (wRange == 0) wRange = 1;
  const double aLower = kLo;
  // Starts at the shortest distance and ends 12% above the longest, or at 0.1 km if that is more,
  // so walks of 0 km still get an axis.
  double aRange = std::max(kHi * 1.12, 0.1) - aLower;
  if (aRange == 0) aRange = 0.1;
  // Placed by day number, so days without data leave their true gap, unlike the evenly spaced area
  // chart.
  const auto xOf = [&](int day) { return left + static_cast<double>(day) / days * (right - left); };
  const auto yW = [&](double g) { return bottom - (g - wLower) / wRange * G; };
  const auto yA = [&](double km) { return bottom - (km - aLower) / aRange * G; };
  reportChartDraw(cr, title, 8, 6, 11, true, kRcTitle);
  // The legend in the top right corner.
  const double A = 710 - reportChartWidth(cr, "Activity", 7);
  reportChartColour(cr, argb);
  cairo_arc(cr, A - 6, 20, 3.5, 0, 2 * M_PI);
  cairo_fill(cr);
  reportChartDraw(cr, "Activity", A, 16, 7, false, kRcLegend);
  // The legend is built from the right: this entry ends 18 pixels before the start of the other
  // one, clear of that one's dot.
  const double Ww = reportChartWidth(cr, "Weight", 7);
  reportChartColour(cr, kRcWeight);
  cairo_arc(cr, A - 18 - Ww - 6, 20, 3.5, 0, 2 * M_PI);
  cairo_fill(cr);
  reportChartDraw(cr, "Weight", A - 18 - Ww, 16, 7, false, kRcLegend);
  cairo_set_line_width(cr, 1);
  // One grid serves both scales: each line lies at the same quarter of the two ranges, with
  // kilograms on the left and kilometres on the right.
  for (int i = 0; i <= 4; ++i) {
    const double wv = wLower + i * wRange / 4, y = yW(wv);
    reportChartColour(cr, kRcBorder);
    cairo_move_to(cr, left, y);
    cairo_line_to(cr, right, y);
    cairo_stroke(cr);
    reportChartDraw(cr, formatVetraneAxisKgFromGrams(wv), left - 4, y - 4, 7, false, kRcTick, RcAlign::right);
    reportChartDraw(cr, formatReportDistanceKm(aLower + i * aRange / 4), 682, y - 4, 7, false, argb);
  }
  // The line joins points in list order, so they must run by day or it would double back. The
  // weights are joined in the order given.
  std::stable_sort(walks.begin(), walks.end(), [](auto* a, auto* b) { return a->day < b->day; });
  if (walks.size() >= 2) {
    cairo_move_to(cr, xOf(walks[0]->day), yA(*walks[0]->distanceKm));
    for (std::size_t i = 1; i < walks.size(); ++i) cairo_line_to(cr, xOf(walks[i]->day), yA(*walks[i]->distanceKm));
    cairo_line_to(cr, xOf(walks.back()->day), bottom);
    cairo_line_to(cr, xOf(walks.front()->day), bottom);
    cairo_close_path(cr);
    reportChartColour(cr, argb, 0.1);
    cairo_fill(cr);
    // The fill used up the path, so the line is traced again without the edges along the base.
    cairo_move_to(cr, xOf(walks[0]->day), yA(*walks[0]->distanceKm));
    for (std::size_t i = 1; i < walks.size(); ++i) cairo_line_to(cr, xOf(walks[i]->day), yA(*walks[i]->distanceKm));
    reportChartColour(cr, argb);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  }
  // A lone weigh-in has no line to draw but still gets its dot below.
  if (weights.size() >= 2) {
    cairo_move_to(cr, xOf(weights[0]->day), yW(*weights[0]->weightGrams));
    for (std::size_t i = 1; i < weights.size(); ++i) cairo_line_to(cr, xOf(weights[i]->day), yW(*weights[i]->weightGrams));
    reportChartColour(cr, kRcWeight);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  }
  // Drawn after both lines so that the dots lie on top of them.
  for (const auto* p : weights) {
    cairo_arc(cr, xOf(p->day), yW(*p->weightGrams), 4, 0, 2 * M_PI);
    reportChartColour(cr, kRcWeight);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
  const int step = reportComparisonLabelStep(days);
  // Counts from the first day, so the last day is labelled only when the step divides the period:
  // 30 days with a step of 5 ends exactly on it.
  for (int d = 0; d <= days; d += step)
    reportChartDraw(cr, shortReportComparisonDate(vetraneAddDays(c.start, d)), xOf(d), H - 22, 6.5, false, kRcLabel,
                    RcAlign::centre);
  // The counts are of the entries that had a value, the same ones that were plotted. The limit of
  // 636 is the plot's width, 678 - 42.
  reportChartDraw(cr, std::to_string(weights.size()) + " weigh-ins · " + std::to_string(walks.size()) + " active days",
                  678, H - 10, 7, false, kRcLabel, RcAlign::right, 636);
  cairo_destroy(cr);
  auto png = reportPngOf(s);
  cairo_surface_destroy(s);
  return png;
}

}  // namespace vantrel
