/*
 * Paints the pet map's markers, the user's own position and the walk pills straight onto a cairo
 * context. A marker is placed by its tip: the badge with its photo or letter comes first, then the
 * comet of a live pet, then the sleep or active sign. The comet follows a table of the badge's
 * outline that is measured once and shared by later paints, and which also turns the time of a lap
 * into a distance along the edge. Text goes through one layout helper whose result the caller must
 * release.
 */
#include "application/widgets/pets/kitten_map_marker_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "application/core/pets/kitten_map_marker_rules.h"

namespace vantrel {

namespace {

void argb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t c, double alpha = 1) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                      ((c >> 24) & 0xFF) / 255.0 * alpha);
}

// The caller owns the returned layout and must unref it. The size is absolute, in the context's
// units, so the font resolution does not change it. The text is set as plain text, so a `<` or `&`
// in a name is not read as markup.
PangoLayout* layoutFor(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double px, int weight,
                       bool italic = false) {
  PangoLayout* l = pango_cairo_create_layout(cr->cobj());
  PangoFontDescription* f = pango_font_description_from_string("Sans");
  pango_font_description_set_absolute_size(f, px * PANGO_SCALE);
  pango_font_description_set_weight(f, static_cast<PangoWeight>(weight));
  if (italic) pango_font_description_set_style(f, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(l, f);
  pango_font_description_free(f);
  pango_layout_set_text(l, text.c_str(), -1);
  return l;
}

double textWidth(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double px, int weight) {
  PangoLayout* l = layoutFor(cr, text, px, weight);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(l, &w, &h);
  g_object_unref(l);
  return w;
}

// The outline as points along it, measured once: the comet walks these.
struct BadgeOutline {
  std::vector<MapPoint> points;
  std::vector<double> lengths;  // arc length at each point
  // A pair of tables from 0 to 1: at the share time[k] of a lap the comet has covered the share
  // arc[k] of the outline.
  std::array<double, 257> time{}, arc{};
};

const BadgeOutline& badgeOutline() {
  // Built on the first call and kept for the life of the program; the badge's fixed size lets one
  // table serve every marker.
  static const BadgeOutline outline = [] {
    BadgeOutline o;
    // One pixel is enough, as the context only flattens the path and nothing is drawn on it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    auto cr = Cairo::Context::create(Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(s, true)));
    appendMapBadgePath(cr, 0, 0, kKittenMarkerWidth, kKittenMarkerHeight);
    cr->set_tolerance(0.05);
    cairo_path_t* path = cairo_copy_path_flat(cr->cobj());
    // In cairo's path data a header is followed by its points, and its length counts both, so this
    // steps from one header to the next.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const auto& d = path->data[i];
      if (d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO)
        o.points.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
    }
    cairo_path_destroy(path);
    // The closing element carries no point, so the first one is added again to end the loop where
    // it began. If it is already there, the repeat adds a length of 0.
    if (!o.points.empty()) o.points.push_back(o.points.front());
    double total = 0;
    for (std::size_t i = 0; i < o.points.size(); ++i) {
      if (i) total += std::hypot(o.points[i].x - o.points[i - 1].x, o.points[i].y - o.points[i - 1].y);
      o.lengths.push_back(total);
    }
    // Takes the first outline point at or past the distance, without interpolating; the flattened
    // points lie close together on the curves.
    auto yAt = [&](double s) {
      auto it = std::lower_bound(o.lengths.begin(), o.lengths.end(), s);
      if (it == o.lengths.end()) return o.points.back().y;
      return o.points[static_cast<std::size_t>(it - o.lengths.begin())].y;
    };
    // Speed by slope: climbing slowly, falling fast (the higher, the slower it climbs).
    std::array<double, 257> y{};
    for (int k = 0; k <= 256; ++k) y[k] = yAt(k / 256.0 * total);
    const double minY = *std::min_element(y.begin(), y.end()), maxY = *std::max_element(y.begin(), y.end());
    const double range = std::max(maxY - minY, 1.0);
    std::array<double, 256> dur{};
    double sum = 0;
    for (int k = 0; k < 256; ++k) {
      const double dy = y[k + 1] - y[k];
      // y grows downwards, so a negative dy climbs. Climbing speed runs from 0.22 at the bottom to
      // 0.40 at the top, falling speed from 0.55 at the top to 1.70 at the bottom. A step within
      // 0.05 px of level keeps 1.
      double speed = 1;
      if (dy < -0.05) speed = 0.22 + 0.18 * std::clamp((minY + range - y[k + 1]) / range, 0.0, 1.0);
      else if (dy > 0.05) speed = 0.55 + 1.15 * std::clamp((y[k + 1] - minY) / range, 0.0, 1.0);
      dur[k] = (total / 256) / speed;
      sum += dur[k];
    }
    double acc = 0;
    for (int k = 0; k < 256; ++k) {
      acc += dur[k];
      // Dividing by the sum makes the lap end at 1; the entries at 0 keep their initial zero.
      o.time[k + 1] = acc / sum;
      o.arc[k + 1] = (k + 1) / 256.0;
    }
    return o;
  }();
  return outline;
}

MapPoint pointAtArc(const BadgeOutline& o, double s) {
  const double total = o.lengths.back();
  // Wraps a distance into one lap, negative ones too: on an outline of 200, -45 becomes 155. The
  // inner fmod alone would leave it negative.
  s = std::fmod(std::fmod(s, total) + total, total);
  auto it = std::lower_bound(o.lengths.begin(), o.lengths.end(), s);
  // A distance of 0 finds the first point, which has no segment before it, so the index starts at
  // 1.
  const std::size_t i = std::max<std::size_t>(1, static_cast<std::size_t>(it - o.lengths.begin()));
  const double seg = o.lengths[i] - o.lengths[i - 1];
  const double f = seg > 0 ? (s - o.lengths[i - 1]) / seg : 0;
  return {o.points[i - 1].x + (o.points[i].x - o.points[i - 1].x) * f, o.points[i - 1].y + (o.points[i].y - o.points[i - 1].y) * f};
}

// Draws the comet as 36 pieces of 1.25 px each, a tail of 45 px that ends at the head. The outline
// was measured with its box at the origin, hence the translation.
void paintComet(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double progress) {
  const BadgeOutline& o = badgeOutline();
  if (o.lengths.size() < 2 || o.lengths.back() <= 0) return;
  const double head = mapBadgeCometArcAtTime(progress) * o.lengths.back();
  cr->save();
  cr->translate(x0, y0);
  cr->set_line_width(3);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  for (int i = 0; i < 36; ++i) {
    const double a = head - 45 + 45.0 * i / 36, b = head - 45 + 45.0 * (i + 1) / 36;
    const MapPoint p = pointAtArc(o, a), q = pointAtArc(o, (a + b) / 2), r = pointAtArc(o, b);
    cr->move_to(p.x, p.y);
    cr->line_to(q.x, q.y);
    cr->line_to(r.x, r.y);
    // Flat ends inside the tail keep neighbouring translucent pieces from overlapping into darker
    // dots; only the two outer pieces are rounded.
    cr->set_line_cap(i == 0 || i == 35 ? Cairo::LINE_CAP_ROUND : Cairo::LINE_CAP_BUTT);
    // The square keeps the tail faint for longer: the 18th piece has 0.25 and the last one 1.
    const double alpha = std::pow((i + 1) / 36.0, 2);
    argb(cr, 0xFFE53935, alpha);
    cr->stroke();
  }
  cr->restore();
}

void strokedLetter(const Cairo::RefPtr<Cairo::Context>& cr, const char* letter, double px, std::uint32_t colour, double x, double y) {
  PangoLayout* l = layoutFor(cr, letter, px, 700, true);
  // Eight white copies shifted by up to 1.5 px make the letter's rim; the coloured one must come
  // last to lie on top.
  static constexpr double kOffsets[8][2] = {{-1.5, 0}, {1.5, 0}, {0, -1.5}, {0, 1.5}, {-1.5, -1.5}, {1.5, -1.5}, {-1.5, 1.5}, {1.5, 1.5}};
  for (const auto& d : kOffsets) {
    cr->move_to(x + d[0], y + d[1]);
    cr->set_source_rgb(1, 1, 1);
    pango_cairo_show_layout(cr->cobj(), l);
  }
  cr->move_to(x, y);
  argb(cr, colour);
  pango_cairo_show_layout(cr->cobj(), l);
  g_object_unref(l);
}

// The letters grow and rise from left to right, the last one 8 px above the first.
void paintSleepBadge(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y) {
  strokedLetter(cr, "z", 8, 0xFF64B5F6, x, y + 8);
  strokedLetter(cr, "Z", 10, 0xFF42A5F5, x + 8, y + 4);
  strokedLetter(cr, "z", 11, 0xFF1E88E5, x + 15, y);
}

void paintActiveBadge(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, const std::vector<TractivePet>& all,
                      const std::string& petId) {
  const double d = 21.45, cx = x + d / 2, cy = y + d / 2;
  cr->begin_new_path();
  cr->arc(cx, cy + 1, d / 2 + 1, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.2);
  cr->fill();
  cr->arc(cx, cy, d / 2, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
  // The place in the name order picks the picture, so it needs the whole list: 0, 2 and 4 get the
  // black cat, 1 and 3 the plain one. The black cat is a joined sequence of cat and black square.
  const bool black = kittenNameSortIndex(all, petId) % 2 == 0;
  PangoLayout* l = layoutFor(cr, black ? "\U0001F408\u200D\u2B1B" : "\U0001F408", 13, 400);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(l, &w, &h);
  cr->move_to(cx - w / 2.0, cy - h / 2.0);
  cr->set_source_rgb(0.2, 0.2, 0.2);
  pango_cairo_show_layout(cr->cobj(), l);
  g_object_unref(l);
}

// The badge with its photo disc, in the box at (x, y).
void paintBadge(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, KittenMarkerPet p) {
  const double w = kKittenMarkerWidth, h = kKittenMarkerHeight;
  // A soft shadow: the outline, a little lower and blurred by two wider passes.
  for (int i = 2; i >= 1; --i) {
    // The first pass lies 4 px lower with a 4 px stroke, the second 2 px lower with a 2 px one, so
    // the shadow is densest where they overlap.
    cr->save();
    cr->translate(0, 2.0 * i);
    appendMapBadgePath(cr, x, y, w, h);
    cr->set_source_rgba(0, 0, 0, 0.12);
    cr->set_line_width(2.0 * i);
    cr->stroke_preserve();
    cr->fill();
    cr->restore();
  }
  appendMapBadgePath(cr, x, y, w, h);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
  const double cx = x + w / 2, cy = y + 5 + 32;
  cr->begin_new_path();
  cr->arc(cx, cy + 2, 33, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.18);
  cr->fill();
  // The clip, and the photo's shift and scale, must be undone before the ring is drawn, or its
  // outer half would be cut away.
  cr->save();
  cr->arc(cx, cy, 32, 0, 2 * M_PI);
  cr->clip();
  argb(cr, 0xFF1E88E5);
  cr->paint();
  if (p.photo && cairo_image_surface_get_width(p.photo) > 0) {
    const double sw = cairo_image_surface_get_width(p.photo), sh = cairo_image_surface_get_height(p.photo);
    // Scales the shorter side to the disc's 64 px and lets the clip cut the rest: a 200 x 100
    // photo becomes 128 x 64 and loses 32 px on each side.
    const double k = 64 / std::min(sw, sh);
    cr->translate(cx - sw * k / 2, cy - sh * k / 2);
    cr->scale(k, k);
    cairo_set_source_surface(cr->cobj(), p.photo, 0, 0);
    cr->paint();
  } else {
    const std::string& name = p.pet->name;
    std::string letter = "?";
    if (!name.empty()) {
      // Takes the first UTF-8 character rather than the first byte, so an accented letter stays
      // whole. The upper-case copy belongs to us and is freed.
      gchar* up = g_utf8_strup(name.c_str(), static_cast<gssize>(g_utf8_next_char(name.c_str()) - name.c_str()));
      letter = up;
      g_free(up);
    }
    PangoLayout* l = layoutFor(cr, letter, 24, 700);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(l, &tw, &th);
    cr->move_to(cx - tw / 2.0, cy - th / 2.0);
    cr->set_source_rgb(1, 1, 1);
    pango_cairo_show_layout(cr->cobj(), l);
    g_object_unref(l);
  }
  cr->restore();
  // Text leaves a current point behind: a new path, or the ring would start with a line from it.
  cr->begin_new_path();
  cr->arc(cx, cy, 32, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(1.5);
  cr->stroke();
}

}  // namespace

// Appends the pin's outline, mirrored about the middle line and starting at the tip. `w` only
// places that line and `h` only the tip; the other offsets are fixed, so a different box does not
// scale the shape.
void appendMapBadgePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
  const double m = x + w / 2;
  cr->move_to(m, y + h - 14);
  cr->curve_to(m - 8, y + 70, m - 35, y + 67, m - 35, y + 37);
  cr->curve_to(m - 35, y + 16, m - 16, y + 2, m, y + 2);
  cr->curve_to(m + 16, y + 2, m + 35, y + 16, m + 35, y + 37);
  cr->curve_to(m + 35, y + 67, m + 8, y + 70, m, y + h - 14);
  cr->close_path();
}

// Turns a share of the lap's time into a share of the outline's length. The search narrows to two
// neighbouring entries around t and interpolates between them; a t below 0 gives 0 and one above 1
// gives 1.
double mapBadgeCometArcAtTime(double t) {
  const BadgeOutline& o = badgeOutline();
  std::size_t lo = 0, hi = o.time.size() - 1;
  while (lo < hi - 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (t < o.time[mid]) hi = mid;
    else lo = mid;
  }
  if (std::abs(o.time[hi] - o.time[lo]) < 1e-9) return o.arc[hi];
  return o.arc[lo] + (o.arc[hi] - o.arc[lo]) * std::clamp((t - o.time[lo]) / (o.time[hi] - o.time[lo]), 0.0, 1.0);
}

void paintKittenMapMarker(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint tip, KittenMarkerPet p, bool badges,
                          const std::vector<TractivePet>& all, double liveProgress) {
  // The box is worked out back from the tip, so the tip stays on the map point.
  const double x = tip.x - kKittenMarkerWidth / 2, y = tip.y - kKittenMarkerTipFromTop;
  paintBadge(cr, x, y, p);
  if (p.pet->liveActive) paintComet(cr, x, y, liveProgress);
  if (!badges) return;
  // A sleeping pet gets no active sign, as this test comes first. Either sign is set to end 5 px
  // right of the box.
  if (kittenMapShowSleepBadge(*p.pet)) paintSleepBadge(cr, x + kKittenMarkerWidth + 5 - 25, y - 3);
  else if (kittenMapShowActiveBadge(*p.pet))
    paintActiveBadge(cr, x + kKittenMarkerWidth + 5 - 21.45, y - 3, all.empty() ? std::vector{*p.pet} : all, p.pet->id);
}

// Paints two whole badges, each clipped to its own half, so both keep the same outline and tip.
// The clip reaches 20 px past the side and 10 px above and below to leave room for the shadow.
void paintKittenMapSplitMarker(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint tip, KittenMarkerPet left,
                               KittenMarkerPet right, const std::optional<std::string>& focusId,
                               const std::vector<TractivePet>& all, double liveProgress) {
  const double x = tip.x - kKittenMarkerWidth / 2, y = tip.y - kKittenMarkerTipFromTop;
  const double w = kKittenMarkerWidth, h = kKittenMarkerHeight;
  auto half = [&](KittenMarkerPet p, bool isLeft) {
    cr->save();
    cr->rectangle(isLeft ? x - 20 : x + w / 2, y - 10, w / 2 + 20, h + 20);
    cr->clip();
    paintBadge(cr, x, y, p);
    if (p.pet->liveActive) paintComet(cr, x, y, liveProgress);
    cr->restore();
  };
  // The focused pet's half is painted last. Without a focus, or when both sides have the same id,
  // that is the right one.
  const bool leftOnTop = focusId && *focusId == left.pet->id && *focusId != right.pet->id;
  if (leftOnTop) {
    half(right, false);
    half(left, true);
  } else {
    half(left, true);
    half(right, false);
  }
  cr->save();
  appendMapBadgePath(cr, x, y, w, h);
  cr->clip();
  // The 3 px divider hides the seam, and clipping it to the outline keeps it from sticking out of
  // the badge.
  cr->rectangle(x + w / 2 - 1.5, y, 3, h);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
  cr->restore();
  const auto pets = all.empty() ? std::vector{*left.pet, *right.pet} : all;
  if (kittenMapShowSleepBadge(*left.pet)) paintSleepBadge(cr, x - 5, y - 3);
  else if (kittenMapShowActiveBadge(*left.pet)) paintActiveBadge(cr, x - 5, y - 3, pets, left.pet->id);
  if (kittenMapShowSleepBadge(*right.pet)) paintSleepBadge(cr, x + w + 5 - 25, y - 3);
  else if (kittenMapShowActiveBadge(*right.pet)) paintActiveBadge(cr, x + w + 5 - 21.45, y - 3, pets, right.pet->id);
}

void paintKittenUserLocationDot(const Cairo::RefPtr<Cairo::Context>& cr, MapPoint at, std::optional<double> heading) {
  // The heading is in degrees clockwise from up, so 90 turns the wedge to the right. A missing or
  // negative one leaves just the dot.
  if (heading && *heading >= 0) {
    cr->save();
    cr->translate(at.x, at.y);
    cr->rotate(*heading * M_PI / 180.0);
    cr->move_to(0, -12);
    cr->line_to(-7, 2);
    cr->line_to(7, 2);
    cr->close_path();
    argb(cr, 0xFF1976D2, 0.35);
    cr->fill();
    cr->restore();
  }
  cr->begin_new_path();
  cr->arc(at.x, at.y + 1, 9.5, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.28);
  cr->fill();
  cr->arc(at.x, at.y, 7.5, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
  cr->arc(at.x, at.y, 4.5, 0, 2 * M_PI);
  argb(cr, 0xFF1976D2);
  cr->fill();
}

// Stacks the pills from `y` down and returns the height used without the last gap: two pills take
// 26 + 4 + 26 = 56, none take 0.
double paintKittenWalkPills(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double maxWidth,
                            const std::vector<KittenWalkPill>& pills) {
  if (pills.empty()) return 0;
  double nameW = 0, distW = 0;
  for (const auto& p : pills) {
    nameW = std::max(nameW, std::ceil(textWidth(cr, p.name, 12, 600)));
    distW = std::max(distW, std::ceil(textWidth(cr, p.distance, 12, 600)));
  }
  // The widest name and distance set one width for the column: 40 and 30 px give 40 + 8 + 30 + 22
  // + 2 = 102, unless maxWidth is smaller.
  const double width = std::min(nameW + 8 + distW + 22 + 2, maxWidth);
  const double pillH = 26;
  double top = y;
  for (const auto& p : pills) {
    cr->save();
    const double r = 13;
    cr->begin_new_path();
    cr->arc(x + width - r, top + r, r, -M_PI / 2, M_PI / 2);
    cr->arc(x + r, top + r, r, M_PI / 2, 3 * M_PI / 2);
    cr->close_path();
    argb(cr, p.background, 0.92);
    cr->fill_preserve();
    argb(cr, p.accent, 0.28);
    cr->set_line_width(1);
    cr->stroke();
    const double inner = width - 24;
    // The name gives way first: in a pill cut to 90 px, a 30 px distance leaves it 90 - 24 - 8 -
    // 30 = 28 px, and the clip cuts the rest.
    const double nameBox = std::max(0.0, inner - 8 - distW);
    cr->rectangle(x + 12, top, nameBox, pillH);
    cr->clip();
    PangoLayout* n = layoutFor(cr, p.name, 12, 600);
    cr->move_to(x + 12, top + 5);
    argb(cr, p.accent);
    pango_cairo_show_layout(cr->cobj(), n);
    g_object_unref(n);
    cr->restore();
    cr->save();
    PangoLayout* d = layoutFor(cr, p.distance, 12, 600);
    int dw = 0, dh = 0;
    pango_layout_get_pixel_size(d, &dw, &dh);
    // Each distance is measured again so that it ends 12 px from the right edge, whatever its own
    // width.
    cr->move_to(x + width - 12 - dw, top + 5);
    argb(cr, p.accent);
    pango_cairo_show_layout(cr->cobj(), d);
    g_object_unref(d);
    cr->restore();
    top += pillH + 4;
  }
  return top - y - 4;
}

}  // namespace vantrel
