/*
 * Draws the fun facts page: a bar on top, then a scrolling column of intro, ribbon and tiles over
 * an animated background. The constructor builds every block once, notes each one's fade interval
 * and starts a frame callback. That callback drives both the fade-in and the glow from one start
 * time, and it keeps running after the fade is over because the glow never stops. Size changes
 * take a separate path, where a new column count is applied on the next idle by moving the
 * existing tiles within the grid. The destructor must cancel both the idle and the frame callback,
 * since both call into the page.
 */
#include "application/screens/settings/fun_facts/settings_fun_facts_screen.h"

#include <cairomm/pattern.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/rgba.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The fade-in of all blocks together takes 900 ms. The pulse takes 2600 ms in one direction, so a
// full swing there and back lasts 5200 ms.
constexpr double kEnterMs = 900, kPulseMs = 2600;

// Fast at first, then settling: at t = 0.5 the result is already 1 - 0.125 = 0.875.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }
// Slow at both ends, with the halves meeting at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives
// 0.875.
double easeInOut(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }

void installFunFactsStyles() {
  installStyleSheetOnce(R"css(
    .fun-facts-page, .fun-facts-bar { background-color: #F8F7FC; }
    .fun-facts-title { font-size: 18px; font-weight: 700; color: #2E2A45; }
    .fun-facts-kicker { font-size: 9.5px; font-weight: 800; letter-spacing: 1.2px; color: #7C6FF0;
                        background-color: alpha(#7C6FF0, 0.12); border-radius: 10px; padding: 2px 8px; }
    .fun-facts-stamp { font-size: 10px; color: #8A81AA; }
    .fun-facts-heading { font-size: 26px; font-weight: 800; color: #1A1430; }
    .fun-facts-subtitle { font-size: 13px; color: #6B6390; }
    .fun-facts-ribbon { border-radius: 22px; padding: 14px 16px; background-image: linear-gradient(120deg, #7C6FF0, #6FB1F0);
                        box-shadow: 0 10px 22px alpha(#7C6FF0, 0.27); color: #FFFFFF; }
    .fun-facts-ribbon-emoji { font-size: 22px; background-color: alpha(#FFFFFF, 0.24); border-radius: 14px; min-width: 44px; min-height: 44px; }
    .fun-facts-ribbon-title { font-size: 10px; font-weight: 800; letter-spacing: 0.9px; }
    .fun-facts-ribbon-caption { font-size: 12.5px; color: alpha(#FFFFFF, 0.9); }
    .fun-facts-ribbon-value { font-size: 36px; font-weight: 800; }
    .fun-facts-ribbon-unit { font-size: 11px; color: alpha(#FFFFFF, 0.85); }
    .fun-fact-tile { background-color: #FFFFFF; border-radius: 18px; border: 1px solid #E9E4F5; padding: 12px;
                     box-shadow: 0 3px 8px alpha(#7C6FF0, 0.10); }
    .fun-fact-emoji { font-size: 15px; border-radius: 9px; min-width: 30px; min-height: 30px; }
    .fun-fact-tint-0 { background-color: #EDE9FF; } .fun-fact-tint-1 { background-color: #E6F7F2; }
    .fun-fact-tint-2 { background-color: #FDEAF2; } .fun-fact-tint-3 { background-color: #FFF3E0; }
    .fun-fact-tint-4 { background-color: #E8F2FE; }
    .fun-fact-dot { min-width: 6px; min-height: 6px; border-radius: 3px; }
    .fun-fact-dot-0 { background-color: alpha(#7C6FF0, 0.7); } .fun-fact-dot-1 { background-color: alpha(#5CCBB4, 0.7); }
    .fun-fact-dot-2 { background-color: alpha(#F38FB6, 0.7); } .fun-fact-dot-3 { background-color: alpha(#6FB1F0, 0.7); }
    .fun-fact-dot-4 { background-color: alpha(#F6B964, 0.7); }
    .fun-fact-value { font-size: 22px; font-weight: 800; color: #1A1430; }
    .fun-fact-title { font-size: 11.5px; color: #2E2A45; }
    .fun-fact-caption { font-size: 10.5px; color: #6B6390; }
  )css");
}

// Makes a left-aligned label that ends in an ellipsis when it runs out of room. The line limit
// applies only to wrapped labels; without wrap, the lines argument is ignored.
Gtk::Label* styled(const std::string& text, const char* cls, bool wrap = false, int lines = 1) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class(cls);
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  if (wrap) {
    l->set_line_wrap(true);
    l->set_lines(lines);
    // A wrapping label would otherwise ask for the width of its text. With a natural width of
    // about one character it takes the width its container gives it and wraps there.
    l->set_max_width_chars(1);
  }
  return l;
}

// Paints one round glow that fades from the given alpha at the centre to nothing at radius r. The
// colour is packed as 0xRRGGBB, so 0x7C6FF0 gives red 0x7C, green 0x6F and blue 0xF0. The paint
// covers the whole area, but past r the gradient keeps its last, fully transparent stop, so glows
// can be laid over each other.
void addGlow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r, unsigned rgb, double alpha = 1) {
  auto g = Cairo::RadialGradient::create(x, y, 0, x, y, r);
  const double R = ((rgb >> 16) & 0xFF) / 255.0, G = ((rgb >> 8) & 0xFF) / 255.0, B = (rgb & 0xFF) / 255.0;
  g->add_color_stop_rgba(0, R, G, B, alpha);
  g->add_color_stop_rgba(1, R, G, B, 0);
  cr->set_source(g);
  cr->paint();
}

}  // namespace

// Skips the redraw when the value is unchanged. The exact comparison works because onTick rounds
// to steps of 1/48, so frames within one step pass the very same number. The field starts at -1,
// so the first real value always counts as a change.
void FunFactsGlow::setPulse(double eased) {
  if (eased == pulse_) return;
  pulse_ = eased;
  queue_draw();
}

// Fills the page colour first and then lays the three glows on it. Centres are fractions of the
// size and radii fractions of the width, so the picture scales with the window. At a width of 1000
// the first glow drifts from x = 120 to 160 and the second from 920 back to 890 as the pulse goes
// from 0 to 1. Before the first tick the pulse is -1, which is drawn as 0.
bool FunFactsGlow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height(), a = std::max(0.0, pulse_);
  const auto& theme = AppTheme::applied().colours();
  if (theme.dark) {
    // The dark page with the same three glows in the accents, kept faint.
    const Gdk::RGBA page(theme.page);
    cr->set_source_rgb(page.get_red(), page.get_green(), page.get_blue());
    cr->paint();
    addGlow(cr, (0.12 + 0.04 * a) * w, 0.08 * h, 0.42 * w, 0x7C6FF0, 0.16);
    addGlow(cr, (0.92 - 0.03 * a) * w, 0.22 * h, 0.36 * w, 0x5CCBB4, 0.10);
    addGlow(cr, 0.5 * w, (0.78 + 0.02 * a) * h, 0.5 * w, 0xF38FB6, 0.10);
    return true;
  }
  cr->set_source_rgb(0xF8 / 255.0, 0xF7 / 255.0, 0xFC / 255.0);
  cr->paint();
  addGlow(cr, (0.12 + 0.04 * a) * w, 0.08 * h, 0.42 * w, 0xEDE8FF);
  addGlow(cr, (0.92 - 0.03 * a) * w, 0.22 * h, 0.36 * w, 0xDFF3F0);
  addGlow(cr, 0.5 * w, (0.78 + 0.02 * a) * h, 0.5 * w, 0xFFEAF2);
  return true;
}

// Builds the whole page in one pass, in an order that matters at the end: the blocks are made
// transparent before they are shown, and the frame callback is added last, when every fade
// interval is known. The language is read once here, so the texts stay in the language the page
// was opened in.
SettingsFunFactsScreen::SettingsFunFactsScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  installFunFactsStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  get_style_context()->add_class("fun-facts-page");
  const bool hu = AppLocalizations::of().isHungarian();
  facts_ = appFunFacts(tr(hu, "Days since Vantrel was born", "Napok a Vantrel születése óta"),
                       tr(hu, "Born 18 June 2026 — still growing every day.", "2026. június 18. óta — minden nap növünk."),
                       localDateOf(platform::clock().wallNow()));

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("fun-facts-bar");
  bar->set_margin_start(8);
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  bar->pack_start(*styled(tr(hu, "Fun facts", "Érdekességek"), "fun-facts-title"), Gtk::PACK_EXPAND_WIDGET);
  bar->set_size_request(-1, 52);
  pack_start(*bar, Gtk::PACK_SHRINK);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_bottom(36);

  // The intro strip.
  auto* intro = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* kicker = styled(tr(hu, "INSIDE VANTREL", "A VANTREL BELÜL"), "fun-facts-kicker");
  // The pill must show its whole text, so it opts out of the ellipsis that styled() sets; an
  // ellipsizing label could be squeezed to a few letters.
  kicker->set_ellipsize(Pango::ELLIPSIZE_NONE);
  kicker->set_halign(Gtk::ALIGN_START);
  top->pack_start(*kicker, Gtk::PACK_SHRINK);
  top->pack_end(*styled("v2.8.2 · 2026-09-30", "fun-facts-stamp"), Gtk::PACK_SHRINK);
  intro->pack_start(*top, Gtk::PACK_SHRINK);
  intro->pack_start(*styled(tr(hu, "Did you know?", "Tudtad?"), "fun-facts-heading"), Gtk::PACK_SHRINK);
  intro->pack_start(*styled(tr(hu, "Live numbers from the Vantrel codebase.", "Élő számok a Vantrel kódbázisából."),
                            "fun-facts-subtitle", true, 2),
                    Gtk::PACK_SHRINK);
  auto* introPanel = Gtk::make_managed<SettingsSurface>(*intro, SettingsInsets::all(14), SettingsInsets{2, 0, 0, 0}, 20);
  column->pack_start(*introPanel, Gtk::PACK_SHRINK);
  // Start and end are fractions of the 900 ms fade, so the intro runs from 0 to 288 ms. The ribbon
  // below, with 0.08 to 0.42, runs from 72 to 378 ms and overlaps it.
  staggers_.push_back({introPanel, 0, 0.32});

  // The live ribbon.
  const auto live = std::find_if(facts_.begin(), facts_.end(), [](const FunFact& f) { return f.live; });
  // With no live fact the first one takes the ribbon, and it then also appears as a tile, because
  // the tile loop skips only live facts. The list must hold at least one fact.
  const FunFact& fact = live != facts_.end() ? *live : facts_.front();
  auto* ribbon = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  ribbon->get_style_context()->add_class("fun-facts-ribbon");
  ribbon->set_margin_top(12);
  ribbon->set_margin_bottom(10);
  auto* emoji = styled(fact.emoji, "fun-facts-ribbon-emoji");
  emoji->set_xalign(0.5);
  emoji->set_valign(Gtk::ALIGN_CENTER);
  ribbon->pack_start(*emoji, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  // Glib's uppercase works on Unicode characters, so the accented Hungarian letters are raised
  // too.
  texts->pack_start(*styled(Glib::ustring(fact.title).uppercase(), "fun-facts-ribbon-title"), Gtk::PACK_SHRINK);
  texts->pack_start(*styled(fact.caption, "fun-facts-ribbon-caption", true, 2), Gtk::PACK_SHRINK);
  ribbon->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  auto* figure = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  figure->set_valign(Gtk::ALIGN_CENTER);
  // Kept as a member because liveValue() reads the shown text back from this label.
  liveValue_ = styled(fact.value, "fun-facts-ribbon-value");
  liveValue_->set_xalign(1);
  figure->pack_start(*liveValue_, Gtk::PACK_SHRINK);
  auto* unit = styled(tr(hu, "days", "nap"), "fun-facts-ribbon-unit");
  unit->set_xalign(1);
  figure->pack_start(*unit, Gtk::PACK_SHRINK);
  ribbon->pack_end(*figure, Gtk::PACK_SHRINK);
  column->pack_start(*ribbon, Gtk::PACK_SHRINK);
  staggers_.push_back({ribbon, 0.08, 0.42});

  // The tiles.
  int i = 0;
  for (const auto& f : facts_) {
    if (f.live) continue;
    // Five tint and dot classes are defined in the style sheet, so the sixth tile starts again at
    // 0. The counter moves only for tiles, so a skipped live fact leaves no gap in the colours or
    // in the fade order.
    const int k = i % 5;
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    tile->get_style_context()->add_class("fun-fact-tile");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* e = styled(f.emoji, "fun-fact-emoji");
    e->get_style_context()->add_class("fun-fact-tint-" + std::to_string(k));
    e->set_xalign(0.5);
    head->pack_start(*e, Gtk::PACK_SHRINK);
    auto* dot = Gtk::make_managed<Gtk::Box>();
    dot->get_style_context()->add_class("fun-fact-dot");
    dot->get_style_context()->add_class("fun-fact-dot-" + std::to_string(k));
    dot->set_valign(Gtk::ALIGN_START);
    dot->set_size_request(6, 6);
    head->pack_end(*dot, Gtk::PACK_SHRINK);
    tile->pack_start(*head, Gtk::PACK_SHRINK);
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
    // The texts sit at the tile's lower edge, so any spare height falls between them and the
    // emoji.
    bottom->set_valign(Gtk::ALIGN_END);
    bottom->pack_start(*styled(f.value, "fun-fact-value"), Gtk::PACK_SHRINK);
    bottom->pack_start(*styled(f.title, "fun-fact-title"), Gtk::PACK_SHRINK);
    bottom->pack_start(*styled(f.caption, "fun-fact-caption", true, 2), Gtk::PACK_SHRINK);
    tile->pack_start(*bottom, Gtk::PACK_EXPAND_WIDGET);
    tile->set_hexpand(true);
    tiles_.push_back(tile);
    // Each tile starts 0.028 of the fade, about 25 ms, after the one before. The first runs from
    // 162 to 468 ms and the sixth (i = 5) from 288 to 594 ms.
    staggers_.push_back({tile, 0.18 + 0.028 * i, 0.52 + 0.028 * i});
    ++i;
  }
  grid_.set_row_spacing(10);
  grid_.set_column_spacing(10);
  grid_.set_column_homogeneous(true);
  column->pack_start(grid_, Gtk::PACK_SHRINK);
  // This first call really lays the tiles out, since the column count starts at 0. The page has no
  // real width yet, so the fallback width is used.
  layoutTiles(2);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  auto* area = Gtk::make_managed<Gtk::Overlay>();
  // The glow is the overlay's base and the scroller lies on top, so the background stays put while
  // the column scrolls.
  area->add(glow_);
  area->add_overlay(*scroller);
  pack_start(*area, Gtk::PACK_EXPAND_WIDGET);
  // Opacity, unlike hiding, keeps each block's place in the layout, so nothing shifts as the
  // blocks appear.
  for (const auto& s : staggers_) s.widget->set_opacity(0);
  show_all();
  tick_ = add_tick_callback(sigc::mem_fun(*this, &SettingsFunFactsScreen::onTick));
}

SettingsFunFactsScreen::~SettingsFunFactsScreen() {
  relayout_.disconnect();
  if (tick_) remove_tick_callback(tick_);
}

// Runs on every frame. Frame time is in microseconds, hence the division by 1000, and the clock
// starts at the first frame, so time spent building the page does not eat into the fade.
bool SettingsFunFactsScreen::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (!startedAt_) startedAt_ = now;
  const double ms = (now - startedAt_) / 1000.0;
  const double enter = std::min(1.0, ms / kEnterMs);
  for (const auto& s : staggers_) {
    const double start = std::clamp(s.start, 0.0, 1.0), end = std::clamp(s.end, 0.0, 1.0);
    // Maps the overall progress to this block's own 0..1. For the ribbon at 225 ms, progress is
    // 0.25 and t is (0.25 - 0.08) / 0.34 = 0.5, so the opacity is 0.875. An interval left empty by
    // the clamping counts as finished, which avoids a division by zero.
    const double t = end > start ? std::clamp((enter - start) / (end - start), 0.0, 1.0) : 1.0;
    s.widget->set_opacity(easeOutCubic(t));
  }
  entered_ = enter >= 1;
  // The pulse runs forward and back without end.
  const double phase = std::fmod(ms / kPulseMs, 2.0);
  // In 48 steps: the glows drift slowly, and a full-window repaint on every frame would keep a
  // slow machine busy for nothing (frames between steps draw nothing).
  glow_.setPulse(std::round(easeInOut(phase <= 1 ? phase : 2 - phase) * 48) / 48);
  // Returning true keeps the callback alive for the pulse; false would stop the glow.
  return true;
}

void SettingsFunFactsScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const int want = funFactColumns(allocation.get_width());
  // Not inside the allocation itself: the grid is laid out again on the next idle.
  if (want != columns_ && !relayout_.connected())
    relayout_ = Glib::signal_idle().connect([this] {
      layoutTiles(funFactColumns(get_allocated_width()));
      return false;
    });
}

// Moves the tiles into the given number of columns and sets their height from the aspect ratio. An
// unchanged count returns at once, so a resize within the same count leaves the grid alone.
void SettingsFunFactsScreen::layoutTiles(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  const double aspect = columns == 3 ? 1.55 : 1.42;
  const int width = std::max(1, get_allocated_width() > 1 ? get_allocated_width() : 420);
  // The 32 is the column's two side margins and the 10 the grid spacing. The fallback 420 in two
  // columns gives (420 - 32 - 10) / 2 = 189 wide and 133 high; 900 in three gives 282 wide and 181
  // high.
  const int tileWidth = (width - 32 - (columns - 1) * 10) / columns;
  // The grid would destroy the managed tiles it lets go of: they are held while they move.
  for (auto* t : tiles_) {
    t->reference();
    if (t->get_parent()) grid_.remove(*t);
  }
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // Only the height is requested; the width comes from the grid's equal columns.
    tiles_[i]->set_size_request(-1, static_cast<int>(tileWidth / aspect));
    grid_.attach(*tiles_[i], static_cast<int>(i) % columns, static_cast<int>(i) / columns);
    // The temporary reference may go only after the attach, when the grid holds the tile again.
    // Each tile is referenced and unreferenced exactly once per layout.
    tiles_[i]->unreference();
  }
}

// Uses the same filter and order as the tile loop in the constructor, so entry n belongs to tile
// n.
std::vector<std::string> SettingsFunFactsScreen::tileValues() const {
  std::vector<std::string> out;
  for (const auto& f : facts_)
    if (!f.live) out.push_back(f.value);
  return out;
}

}  // namespace vantrel
