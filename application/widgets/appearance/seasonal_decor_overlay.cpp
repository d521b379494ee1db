#include "application/widgets/appearance/seasonal_decor_overlay.h"

#include <pango/pangocairo.h>
#include <gdkmm/frameclock.h>

#include <cmath>
#include <random>

#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kWhite = 0xFFFFFFFF;

using Motif = SeasonalMotifKind;

const SeasonalLook kLooks[] = {
    // newYearsEve
    {{"🎆", "✨", "🍾", "🥳", "⭐", "💫"}, 0xFF1A237E, 0xFF4A148C, 0xFFFFD54F, 0xFFE040FB,
     {0xFFFFD54F, kWhite, 0xFFE1BEE7, 0xFF80D8FF, 0xFFFF80AB}, Motif::firework, 11},
    // newYear
    {{"🎉", "🥳", "🎊", "⭐", "🥂", "💫"}, 0xFF0D47A1, 0xFF6A1B9A, 0xFFFFECB3, 0xFF40C4FF,
     {0xFFFFECB3, kWhite, 0xFF90CAF9, 0xFFFFF59D}, Motif::star, 22},
    // memorialDay
    {{"\U0001F1FA\U0001F1F8", "⭐", "\U0001F54A\uFE0F", "💙", "🤍", "\u2764\uFE0F"}, 0xFF0D47A1, 0xFFB71C1C, 0xFFE53935,
     0xFF1976D2, {0xFFE53935, kWhite, 0xFF1E88E5}, Motif::flagStar, 33},
    // independenceDay
    {{"\U0001F1FA\U0001F1F8", "🎆", "⭐", "🧨", "💙", "\u2764\uFE0F"}, 0xFF0D47A1, 0xFFC62828, 0xFFE53935, 0xFFFFD54F,
     {0xFFE53935, kWhite, 0xFF1E88E5, 0xFFFFD54F}, Motif::firework, 44},
    // halloween
    {{"🎃", "👻", "🦇", "\U0001F577\uFE0F", "💀", "🧙"}, 0xFF4A148C, 0xFFE65100, 0xFFFF9800, 0xFF7B1FA2,
     {0xFFFF9800, 0xFFCE93D8, 0xFFFFCC80, 0xFF212121}, Motif::pumpkin, 55},
    // thanksgiving
    {{"🦃", "🍂", "🍁", "🥧", "🌽", "🧡"}, 0xFF5D4037, 0xFFE65100, 0xFFFF8A65, 0xFFFFB74D,
     {0xFFFF8A65, 0xFFFFB74D, 0xFF8D6E63, 0xFFFFCC80}, Motif::leaf, 66},
    // christmas
    {{"🎄", "🎅", "\u2744\uFE0F", "🎁", "⭐", "🔔"}, 0xFF1B5E20, 0xFFB71C1C, 0xFFE53935, 0xFFFFD54F,
     {kWhite, 0xFFE53935, 0xFFFFD54F, 0xFF81C784}, Motif::snow, 77},
    // vantrelBorn
    {{"💙", "🎂", "🚀", "✨", "🎉", "💬"}, 0xFF5C6BC0, 0xFF26A69A, 0xFF7C6FF0, 0xFF5CCBB4,
     {0xFF7C6FF0, 0xFF5CCBB4, 0xFFF38FB6, 0xFF6FB1F0, kWhite}, Motif::balloon, 618},
    // birthday
    {{"🎂", "🎈", "🎁", "🥳", "✨", "🎊"}, 0xFFAD1457, 0xFF6A1B9A, 0xFFF48FB1, 0xFFFFD54F,
     {0xFFF48FB1, 0xFFFFD54F, 0xFF80DEEA, 0xFFCE93D8, kWhite}, Motif::balloon, 88},
    // kittenTessu
    {{"\U0001F431", "🎈", "💜", "🎂", "✨", "\U0001F43E"}, 0xFF6A1B9A, 0xFFAD1457, 0xFFE1BEE7, 0xFFF8BBD0,
     {0xFFE1BEE7, 0xFFFFCC80, 0xFFF8BBD0, 0xFFB39DDB, kWhite}, Motif::heart, 99},
    // kittenBorak
    {{"\U0001F408", "🎈", "💚", "🎂", "✨", "\U0001F43E"}, 0xFF00695C, 0xFF1565C0, 0xFF80CBC4, 0xFFFFCC80,
     {0xFF80CBC4, 0xFFFFCC80, 0xFFA5D6A7, 0xFFB2DFDB, kWhite}, Motif::heart, 101},
};

void source(const Cairo::RefPtr<Cairo::Context>& cr, unsigned argb, double alpha) {
  setSource(cr, withAlpha(rgba(argb), alpha));
}

double frac(double v) { return v - std::floor(v); }

// A disc blurred with a normal blur of sigma 40, as a radial fade reaching 2 sigma past the rim.
void glow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double r, unsigned colour, double alpha) {
  constexpr double sigma = 40;
  const double outer = r + 2 * sigma;
  auto g = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, outer);
  const auto c = rgba(colour);
  g->add_color_stop_rgba(0, c.get_red(), c.get_green(), c.get_blue(), alpha);
  g->add_color_stop_rgba(std::max(0.0, (r - sigma) / outer), c.get_red(), c.get_green(), c.get_blue(), alpha * 0.95);
  g->add_color_stop_rgba(r / outer, c.get_red(), c.get_green(), c.get_blue(), alpha * 0.5);
  g->add_color_stop_rgba(1, c.get_red(), c.get_green(), c.get_blue(), 0);
  cr->set_source(g);
  cr->arc(cx, cy, outer, 0, 2 * kPi);
  cr->fill();
}

void starPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double s) {
  for (int i = 0; i < 5; ++i) {
    const double a = i * 4 * kPi / 5 - kPi / 2;
    if (i == 0) cr->move_to(x + s * std::cos(a), y + s * std::sin(a));
    else cr->line_to(x + s * std::cos(a), y + s * std::sin(a));
  }
  cr->close_path();
}

void drawMotif(const Cairo::RefPtr<Cairo::Context>& cr, Motif kind, double x, double y, double s, unsigned colour,
               double alpha, double q) {
  cr->save();
  cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
  switch (kind) {
    case Motif::flagStar:
      source(cr, colour, alpha);
      starPath(cr, x, y, s);
      cr->fill();
      source(cr, kWhite, 0.7);
      starPath(cr, x, y, 0.45 * s);
      cr->fill();
      break;
    case Motif::star:
      source(cr, colour, alpha);
      starPath(cr, x, y, s);
      cr->fill();
      break;
    case Motif::snow: {
      source(cr, colour, alpha);
      cr->set_line_width(std::max(1.5, 0.18 * s));
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      for (int j = 0; j < 6; ++j) {
        const double a = j * kPi / 3;
        cr->move_to(x, y);
        cr->line_to(x + s * std::cos(a), y + s * std::sin(a));
        const double bx = x + 0.55 * s * std::cos(a), by = y + 0.55 * s * std::sin(a);
        for (double d : {0.7, -0.7}) {
          cr->move_to(bx, by);
          cr->line_to(bx + 0.28 * s * std::cos(a + d), by + 0.28 * s * std::sin(a + d));
        }
      }
      cr->stroke();
      break;
    }
    case Motif::pumpkin: {
      source(cr, colour, alpha);
      cr->save();
      cr->translate(x, y);
      cr->scale(1.05 * s, 0.85 * s);
      cr->arc(0, 0, 1, 0, 2 * kPi);
      cr->restore();
      cr->fill();
      source(cr, colour, alpha * 0.55);
      cr->save();
      cr->translate(x, y);
      cr->scale(0.65 * s, 0.85 * s);
      cr->arc(0, 0, 1, 0, 2 * kPi);
      cr->restore();
      cr->fill();
      source(cr, 0xFF2E7D32, 1);
      roundedRectPath(cr, x - 0.175 * s, y - 0.95 * s - 0.275 * s, 0.35 * s, 0.55 * s, 2);
      cr->fill();
      source(cr, 0xFF000000, 0.55);
      cr->move_to(x - 0.45 * s, y - 0.15 * s);
      cr->line_to(x - 0.2 * s, y - 0.4 * s);
      cr->line_to(x - 0.05 * s, y - 0.15 * s);
      cr->close_path();
      cr->move_to(x + 0.05 * s, y - 0.15 * s);
      cr->line_to(x + 0.2 * s, y - 0.4 * s);
      cr->line_to(x + 0.45 * s, y - 0.15 * s);
      cr->close_path();
      cr->fill();
      break;
    }
    case Motif::leaf:
      cr->translate(x, y);
      cr->rotate(0.8 * q);
      source(cr, colour, alpha);
      cr->move_to(0, -s);
      // Quadratic curves as cubics: controls two thirds of the way to the quadratic control.
      cr->curve_to(2.0 / 3 * s, -s / 3, 2.0 / 3 * s, s / 3, 0, s);
      cr->curve_to(-2.0 / 3 * s, s / 3, -2.0 / 3 * s, -s / 3, 0, -s);
      cr->close_path();
      cr->fill();
      source(cr, 0xFF000000, 0.25);
      cr->set_line_width(1.2);
      cr->move_to(0, -0.7 * s);
      cr->line_to(0, 0.7 * s);
      cr->stroke();
      break;
    case Motif::heart:
      source(cr, colour, alpha);
      cr->move_to(x, y + 0.35 * s);
      cr->curve_to(x - s, y - 0.2 * s, x - 0.55 * s, y - s, x, y - 0.35 * s);
      cr->curve_to(x + 0.55 * s, y - s, x + s, y - 0.2 * s, x, y + 0.35 * s);
      cr->close_path();
      cr->fill();
      break;
    case Motif::balloon:
      source(cr, colour, alpha);
      cr->save();
      cr->translate(x, y);
      cr->scale(0.75 * s, 0.95 * s);
      cr->arc(0, 0, 1, 0, 2 * kPi);
      cr->restore();
      cr->fill();
      source(cr, kWhite, 0.65);
      cr->set_line_width(1.4);
      cr->move_to(x, y + 0.95 * s);
      cr->line_to(x, y + 2.1 * s);
      cr->stroke();
      source(cr, kWhite, 0.55);
      cr->arc(x - 0.25 * s, y - 0.35 * s, 0.18 * s, 0, 2 * kPi);
      cr->fill();
      break;
    case Motif::firework: {
      const double pulse = 0.55 + 0.45 * (std::sin(2 * kPi * q) + 1) / 2;
      cr->set_line_width(2);
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4 + q;
        const double ex = x + s * pulse * std::cos(a), ey = y + s * pulse * std::sin(a);
        source(cr, colour, 0.85);
        cr->move_to(x, y);
        cr->line_to(ex, ey);
        cr->stroke();
        source(cr, kWhite, 0.8);
        cr->arc(ex, ey, 2.2, 0, 2 * kPi);
        cr->fill();
      }
      break;
    }
  }
  cr->restore();
}

// A layout of the emoji at `size` px (the C API: painting needs no toolkit set-up).
struct EmojiLayout {
  PangoLayout* layout;
  int w = 0, h = 0;
  EmojiLayout(const Cairo::RefPtr<Cairo::Context>& cr, const char* emoji, double size)
      : layout(pango_cairo_create_layout(cr->cobj())) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, emoji, -1);
    pango_layout_get_pixel_size(layout, &w, &h);
  }
  ~EmojiLayout() { g_object_unref(layout); }
  EmojiLayout(const EmojiLayout&) = delete;
  EmojiLayout& operator=(const EmojiLayout&) = delete;
};

// One ornament: the emoji at `size`, turned about its centre, over a soft shadow (black at 35 %,
// 3 down, blur 10: the glyph's silhouette spread over a few offsets).
void ornament(const Cairo::RefPtr<Cairo::Context>& cr, const char* emoji, double size, double angle, double left,
              double top) {
  EmojiLayout text(cr, emoji, size);
  const int w = text.w, h = text.h;
  cr->save();
  cr->translate(left + w / 2.0, top + h / 2.0);
  cr->rotate(angle);
  cr->translate(-w / 2.0, -h / 2.0);
  // The glyph once, in a group as small as its box (the C calls: cairomm's pop_group keeps a
  // reference too many).
  cr->save();
  cr->rectangle(-1, -1, w + 2, h + 2);
  cr->clip();
  cairo_push_group(cr->cobj());
  pango_cairo_show_layout(cr->cobj(), text.layout);
  cairo_pattern_t* glyph = cairo_pop_group(cr->cobj());
  cr->restore();
  constexpr int kSpread = 8;
  for (int i = 0; i < kSpread; ++i) {
    const double a = i * 2 * kPi / kSpread;
    cr->save();
    cr->translate(4 * std::cos(a), 3 + 4 * std::sin(a));
    cr->set_source_rgba(0, 0, 0, 0.35 / kSpread * 2);
    cairo_mask(cr->cobj(), glyph);
    cr->restore();
  }
  cairo_set_source(cr->cobj(), glyph);
  cr->paint();
  cairo_pattern_destroy(glyph);
  cr->restore();
}

}  // namespace

const SeasonalLook& seasonalLookFor(SeasonalThemeId id) { return kLooks[static_cast<int>(id)]; }

std::vector<SeasonalMotifPlacement> seasonalMotifLayout(const SeasonalLook& look, double t, double w, double h) {
  // Seeded afresh on every paint, so each motif keeps its own path from frame to frame.
  std::mt19937 rng(look.seed);
  const auto uniform = [&rng] { return static_cast<double>(rng()) / 4294967296.0; };
  std::vector<SeasonalMotifPlacement> out;
  for (int i = 0; i < 8; ++i) {
    const double g = uniform(), r1 = uniform(), r2 = uniform(), r3 = uniform();
    const double speed = 0.2 + 0.35 * r1;
    const double y = frac(g + speed * t) * (h + 40) - 20;
    const double sway = std::sin(2 * kPi * (g + t));
    const double x = frac(r2 + 0.03 * sway) * w;
    out.push_back({x, y, 6 + 8 * r3, look.palette[static_cast<std::size_t>(i) % look.palette.size()],
                   0.4 + 0.35 * (0.5 + 0.5 * sway), g + t});
  }
  return out;
}

void paintSeasonalDecor(const Cairo::RefPtr<Cairo::Context>& cr, const SeasonalLook& look, double t, double w,
                        double h, double topInset) {
  const double p = 2 * kPi * t;
  cr->save();
  auto wash = Cairo::LinearGradient::create(0, 0, w, h);
  const auto from = rgba(look.washFrom), to = rgba(look.washTo);
  wash->add_color_stop_rgba(0, from.get_red(), from.get_green(), from.get_blue(), 0.28);
  wash->add_color_stop_rgba(1, to.get_red(), to.get_green(), to.get_blue(), 0.16);
  cr->set_source(wash);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  glow(cr, 0, 0, 140, look.glowPrimary, 0.35);
  glow(cr, w, 0, 130, look.glowSecondary, 0.30);
  glow(cr, 0, h, 120, look.glowSecondary, 0.22);
  glow(cr, w, h, 150, look.glowPrimary, 0.28);
  for (const auto& m : seasonalMotifLayout(look, t, w, h))
    drawMotif(cr, look.motif, m.x, m.y, m.size, m.colour, m.alpha, m.phase);
  for (int i = 0; i < 8; ++i) {
    const unsigned c = look.palette[static_cast<std::size_t>(i) % look.palette.size()];
    const double x = (i + 0.5) / 8 * w, y = h - 18 + 3 * std::sin(i + p);
    source(cr, c, 0.65);
    cr->arc(x, y, 4.5, 0, 2 * kPi);
    cr->fill();
    source(cr, c, 0.22);
    cr->arc(x, y, 7, 0, 2 * kPi);
    cr->fill();
  }
  // Ornaments: the first four turn steadily through the cycle and jump back at its restart.
  const double k = 0.15 * p;
  const auto& e = look.emojis;
  const auto width = [&cr](const char* emoji, double size) {
    const EmojiLayout text(cr, emoji, size);
    return std::pair<double, double>(text.w, text.h);
  };
  ornament(cr, e[0], 44, 0.2 * k - 0.18, 6, 18 + topInset + 6 * std::sin(p));
  ornament(cr, e[1], 40, 0.2 - 0.15 * k, w - 8 - width(e[1], 40).first, topInset + 28 + 5 * std::cos(p));
  ornament(cr, e[2], 38, 0.1 * k + 0.12, 10, h - (96 - 6 * std::sin(p)) - width(e[2], 38).second);
  const auto e3 = width(e[3], 42);
  ornament(cr, e[3], 42, -0.15 - 0.12 * k, w - 12 - e3.first, h - (110 + 5 * std::cos(p)) - e3.second);
  ornament(cr, e[4], 32, 0.3, -4, 0.38 * h + 6 * std::sin(p));
  ornament(cr, e[5], 30, -0.25, w + 2 - width(e[5], 30).first, 0.42 * h + 5 * std::cos(p));
  cr->restore();
}

SeasonalDecorOverlay::SeasonalDecorOverlay() {
  set_name("SeasonalDecorOverlay");
  // Drawn on the window of the overlay that holds it, which lets presses through to the page: a
  // window of its own would take every press over the page and hand it to nothing.
  set_has_window(false);
  set_no_show_all(true);
  set_can_focus(false);
}

SeasonalDecorOverlay::~SeasonalDecorOverlay() {
  removeTickCallback(*this, tick_);
}

void SeasonalDecorOverlay::setSelection(const std::optional<SeasonalThemeSelection>& selection) {
  if (selection == selection_) return;
  selection_ = selection;
  // No fade: the layer shows, changes its look or goes at once.
  set_visible(selection_.has_value());
  queue_draw();
  syncTick();
}

void SeasonalDecorOverlay::holdPhaseForTesting(std::optional<double> t) {
  held_ = t;
  if (t) t_ = *t;
  queue_draw();
  syncTick();
}

void SeasonalDecorOverlay::on_map() {
  Gtk::DrawingArea::on_map();
  syncTick();
}

void SeasonalDecorOverlay::on_unmap() {
  removeTickCallback(*this, tick_);
  Gtk::DrawingArea::on_unmap();
}

// A tick with no look to move woke the window 60 times a second for nothing: it runs only while
// a look is shown and its cycle is not held.
void SeasonalDecorOverlay::syncTick() {
  if (!selection_ || held_ || !get_mapped()) {
    removeTickCallback(*this, tick_);
    return;
  }
  if (!tick_) tick_ = add_tick_callback(sigc::mem_fun(*this, &SeasonalDecorOverlay::onTick));
}

bool SeasonalDecorOverlay::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (!start_) start_ = now;
  const double cycle = kCycleSeconds * 1e6;
  t_ = std::fmod(static_cast<double>(now - start_), cycle) / cycle;
  queue_draw();
  return true;
}

bool SeasonalDecorOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!selection_) return false;
  paintSeasonalDecor(cr, seasonalLookFor(selection_->themeId), t_, get_allocated_width(), get_allocated_height(),
                     topInset_);
  return false;
}

}  // namespace vantrel
