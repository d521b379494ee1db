/*
 * Shows the server's state and the assistant's usage as two sections, each a stack that switches
 * between loading, offline, error and data. Provider changes call showService() or
 * showAssistant(), which turn an answer into cards through the statistics model and replace the
 * cells of a custom grid only when the answer differs from the last one. The grid measures and
 * places its cells with the same arithmetic, and the chart moves its bars from the heights on
 * screen to the new ones, frame by frame. The widgets are built and shown first, then the
 * listeners are attached, then both sections are filled once.
 */
#include "application/screens/admin/stats_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/stats_providers.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/app_page.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/widgets/charts/chart_canvas.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/desktop_back.h"

namespace vantrel {

namespace stats_screen {

constexpr int kStatsGridGap = 12;
// Width divided by height: a cell 160 wide is 125 high.
constexpr double kStatsCellAspect = 1.28;

std::string statsPick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

void installStatsStyles() {
  installStyleSheetOnce(R"css(
    .stats-section-label { font-size: 11px; font-weight: 700; letter-spacing: 1.6px; color: #8A7FC0; margin-bottom: 8px; }
    .stats-card { border-radius: 16px; }
    .stats-card-value { font-size: 18px; font-weight: 700; }
    .stats-card-title { font-size: 12px; font-weight: 600; }
    .stats-card-note { font-size: 10px; color: alpha(@theme_fg_color, 0.55); }
    .stats-muted { color: alpha(@theme_fg_color, 0.6); }
    .stats-chart-title { font-size: 12px; font-weight: 600; }
    .stats-embedded, .stats-embedded .settings-page-bar { background-color: @theme_base_color; }
  )css");
}

// The mask drops the alpha byte, so 0xFF5CCBB4 gives "#5CCBB4". That is seven characters and the
// end mark, exactly the buffer's eight; with alpha the text would be cut short.
std::string statsHex(std::uint32_t argb) {
  char buf[8];
  g_snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFF);
  return buf;
}

Gtk::Label* statsLine(const std::string& s, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  // Lets the label become narrower than its text, so a long value cannot force a cell wider than
  // its column.
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  l->get_style_context()->add_class(cls);
  return l;
}

Gtk::Widget* statsSectionLabel(const std::string& s) {
  // Unicode-aware, so accented Hungarian letters are raised too. The result is a new string, which
  // the label copies before it is freed.
  gchar* upper = g_utf8_strup(s.c_str(), -1);
  auto* l = statsLine(upper, "stats-section-label");
  g_free(upper);
  return l;
}

// Builds one managed cell from a card's data. The widget name carries the translated title, so it
// differs between languages.
Gtk::Widget* statCard(const ServerStatCard& c) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  card->get_style_context()->add_class("settings-surface");
  card->get_style_context()->add_class("stats-card");
  card->set_name("stats-card-" + c.title);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  inner->set_margin_start(14);
  inner->set_margin_end(14);
  inner->set_margin_top(12);
  inner->set_margin_bottom(12);
  // The icon on a small square in its accent at 15 %.
  auto* badge = Gtk::make_managed<Gtk::Box>();
  badge->set_halign(Gtk::ALIGN_START);
  badge->set_size_request(32, 32);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(c.icon, Gtk::ICON_SIZE_BUTTON);
  icon->set_pixel_size(18);
  badge->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
  // Each card needs its own provider, as the accent differs. A provider added to a style context
  // applies to that widget alone and not to its children, so the badge and the icon both receive
  // it.
  auto css = Gtk::CssProvider::create();
  const std::string accent = statsHex(c.accent);
  css->load_from_data("box { border-radius: 9px; background-color: alpha(" + accent + ", 0.15); } image { color: " +
                      accent + "; }");
  badge->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  inner->pack_start(*badge, Gtk::PACK_SHRINK);
  // This empty box takes the spare height and so keeps the badge at the top and the three texts at
  // the bottom of the cell.
  auto* gap = Gtk::make_managed<Gtk::Box>();
  inner->pack_start(*gap, Gtk::PACK_EXPAND_WIDGET);
  inner->pack_start(*statsLine(c.value, "stats-card-value"), Gtk::PACK_SHRINK);
  inner->pack_start(*statsLine(c.title, "stats-card-title"), Gtk::PACK_SHRINK);
  inner->pack_start(*statsLine(c.note, "stats-card-note"), Gtk::PACK_SHRINK);
  card->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
  return card;
}

// A card with an icon and a muted text: the error and the offline states of a part.
Gtk::Widget* statsNoticeCard(const char* icon, const std::string& s) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  card->get_style_context()->add_class("settings-surface");
  card->get_style_context()->add_class("stats-card");
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  image->get_style_context()->add_class("stats-muted");
  image->set_margin_start(16);
  image->set_margin_top(16);
  image->set_margin_bottom(16);
  auto* text = Gtk::make_managed<Gtk::Label>(s);
  text->set_line_wrap(true);
  // Keeps the natural width of the wrapped text tiny, so a long message does not widen the page;
  // the label still fills the width it is given.
  text->set_max_width_chars(1);
  text->set_xalign(0);
  text->set_margin_end(16);
  text->get_style_context()->add_class("stats-muted");
  card->pack_start(*image, Gtk::PACK_SHRINK);
  card->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  return card;
}

Gtk::Widget* statsLoadingCard() {
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->set_size_request(-1, 120);
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  loader->set_valign(Gtk::ALIGN_CENTER);
  box->pack_start(*loader, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

// Fast at first, then slower: 0.5 gives 1 - 0.125 = 0.875. The clamp makes a frame that arrives
// after the end land exactly on 1.
double statsEaseOutCubic(double t) { return 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 3); }

}  // namespace stats_screen

using namespace stats_screen;

// --- grid ---

ServerStatsGrid::ServerStatsGrid() : Glib::ObjectBase("ServerStatsGrid") { set_has_window(false); }

ServerStatsGrid::~ServerStatsGrid() = default;

// The list keeps a plain pointer and set_parent() ties the widget to the grid. The position in the
// list decides the cell.
void ServerStatsGrid::append(Gtk::Widget& child) {
  children_.push_back(&child);
  child.set_parent(*this);
  queue_resize();
}

void ServerStatsGrid::clearCells() {
  // Goes over a copy because remove() ends in on_remove(), which erases from children_ during the
  // loop. The cells are deleted as well, so no pointer to an old card may be kept.
  for (auto* c : std::vector<Gtk::Widget*>(children_)) {
    remove(*c);
    delete c;
  }
}

// Tells GTK to fix the width first and then ask for the height, since the number of columns, and
// with it the rows, follows from the width.
Gtk::SizeRequestMode ServerStatsGrid::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// Two columns of 96 or 160 and one gap: 204 at least and 332 by preference. The third column
// appears only when the parent gives more width.
void ServerStatsGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 2 * 96 + kStatsGridGap;
  natural = 2 * 160 + kStatsGridGap;
}

void ServerStatsGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  const int columns = serverStatsGridColumns(width);
  // Rounds up, so a last row that is not full still counts: five cells in two columns give (5 + 1)
  // / 2 = 3 rows.
  const int rows = (static_cast<int>(children_.size()) + columns - 1) / columns;
  const double cellW = (width - (columns - 1) * kStatsGridGap) / static_cast<double>(columns);
  const int cellH = static_cast<int>(std::floor(cellW / kStatsCellAspect));
  // Six cells at width 572 make three columns of 182.67, cells 142 high and two rows: 2 * 142 + 12
  // = 296. An empty grid asks for 0 and not for a negative gap.
  minimum = natural = rows > 0 ? rows * cellH + (rows - 1) * kStatsGridGap : 0;
}

// With no width given, answers for the natural width: six cells at 332 make three rows of 125 and
// two gaps, 399.
void ServerStatsGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int w = 0, nat = 0;
  get_preferred_width_vfunc(w, nat);
  get_preferred_height_for_width_vfunc(nat, minimum, natural);
}

void ServerStatsGrid::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

// Repeats the arithmetic of the height request, so a change to the columns, gap or aspect has to
// be made in both places.
void ServerStatsGrid::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  columns_ = serverStatsGridColumns(a.get_width());
  const double cellW = (a.get_width() - (columns_ - 1) * kStatsGridGap) / static_cast<double>(columns_);
  const int cellH = static_cast<int>(std::floor(cellW / kStatsCellAspect));
  for (std::size_t i = 0; i < children_.size(); ++i) {
    auto* c = children_[i];
    // A hidden cell is skipped but keeps its index, so its place stays empty and the others do not
    // move up.
    if (!c->get_visible()) continue;
    const int col = static_cast<int>(i) % columns_, row = static_cast<int>(i) / columns_;
    // Both edges are rounded from the exact position, so the error does not grow along the row. At
    // width 572 the columns run 0 to 183, 195 to 377 and 389 to 572, ending exactly at the right
    // edge.
    const int x0 = static_cast<int>(std::round(col * (cellW + kStatsGridGap)));
    const int x1 = static_cast<int>(std::round(col * (cellW + kStatsGridGap) + cellW));
    int m = 0, n = 0;
    // GTK expects a child to be measured before it is given a size. The result also lets a cell
    // grow when its content needs more than the aspect allows.
    c->get_preferred_height_for_width(x1 - x0, m, n);
    // The grid has no window of its own, so the children's coordinates count from the parent's
    // window and need the grid's own offset.
    Gtk::Allocation cell(a.get_x() + x0, a.get_y() + row * (cellH + kStatsGridGap), x1 - x0, std::max(cellH, m));
    c->size_allocate(cell);
  }
}

void ServerStatsGrid::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // Walks a copy, since the callback may remove the child it is given, as happens when the
  // container is destroyed.
  for (auto* c : std::vector<Gtk::Widget*>(children_)) callback(c->gobj(), data);
}

// Makes the ordinary add() of a container take the same way as append().
void ServerStatsGrid::on_add(Gtk::Widget* child) { append(*child); }

void ServerStatsGrid::on_remove(Gtk::Widget* child) {
  const auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Visibility is read before the child leaves. Only a visible child makes a new layout necessary.
  const bool visible = child->get_visible();
  children_.erase(it);
  child->unparent();
  if (visible) queue_resize();
}

GType ServerStatsGrid::child_type_vfunc() const { return Gtk::Widget::get_type(); }

// --- burn chart ---

ServerStatsBurnChart::ServerStatsBurnChart(bool hu) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
  get_style_context()->add_class("settings-surface");
  get_style_context()->add_class("stats-card");
  auto* title = statsLine(statsPick(hu, "Token burn \u00b7 last 7 days", "Token fogyás \u00b7 utolsó 7 nap"), "stats-chart-title");
  title->set_margin_start(16);
  title->set_margin_end(16);
  title->set_margin_top(14);
  pack_start(*title, Gtk::PACK_SHRINK);
  canvas_ = Gtk::make_managed<ChartCanvas>();
  // 84 px of plot for a bar of 4 + 80: the bars' heights are their values.
  canvas_->set_size_request(-1, 110);
  canvas_->set_margin_start(12);
  canvas_->set_margin_end(12);
  canvas_->set_margin_bottom(12);
  pack_start(*canvas_, Gtk::PACK_SHRINK);
}

// Reads the values painted last, which during a move are the heights between start and goal.
std::vector<double> ServerStatsBurnChart::shownHeights() const { return canvas_->spec().values; }

// Starts a move toward the heights of these days. The same heights and labels again change
// nothing, so a poll with an equal answer does not restart the animation.
void ServerStatsBurnChart::setDays(const std::vector<ServerStatsBurnDay>& days) {
  auto next = burnBarHeights(days);
  std::vector<std::string> labels;
  for (const auto& d : days) labels.push_back(d.label);
  if (next == target_ && labels == labels_) return;
  // From what shows now; a new bar starts at its base.
  from_ = shownHeights();
  // Gives both lists the same length, which paintAt() relies on when it reads from_ by the index
  // of target_. Surplus old bars are dropped.
  from_.resize(next.size(), 4);
  target_ = std::move(next);
  labels_ = std::move(labels);
  // At most one tick callback runs. A running one picks up the new goal by itself, and a start
  // time of 0 makes it take the next frame as its beginning.
  if (tick_ != 0) {
    startUs_ = 0;  // the running move starts again, toward the new heights
    return;
  }
  // Paints the starting state at once, so the right number of bars and the new labels are there
  // before the first frame comes.
  paintAt(0);
  startUs_ = 0;
  // Frames come once the chart is on screen: a chart not yet shown grows in when it first is.
  tick_ = canvas_->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (startUs_ == 0) startUs_ = clock->get_frame_time();
    // The frame clock counts microseconds: divided by 1000 they are milliseconds, and then a share
    // of the whole move.
    const double t = (clock->get_frame_time() - startUs_) / 1000.0 / kAnimationMs;
    paintAt(t);
    if (t < 1) return true;
    // Returning false removes the callback, so the id is cleared first; otherwise the next
    // setDays() would wait for a callback that is gone.
    tick_ = 0;
    return false;
  });
}

void ServerStatsBurnChart::paintAt(double t) {
  const double f = statsEaseOutCubic(t);
  ChartSpec spec;
  spec.form = ChartSpec::Form::bars;
  // Halfway through the time the easing gives 0.875, so a bar going from 4 to 84 stands at 74.
  for (std::size_t i = 0; i < target_.size(); ++i) spec.values.push_back(from_[i] + (target_[i] - from_[i]) * f);
  spec.minY = 0;
  spec.maxY = 84;
  // The canvas is 110 high, and 6 and 20 leave 84, the same as maxY, so one unit is one pixel.
  // Height, insets and maxY have to change together.
  spec.plot = ChartSpec::PlotInsets{0, 0, 6, 20};
  spec.barSlotShare = 0.56;
  spec.barCorner = 6;
  spec.colour = 0xFF7C6FF0;
  spec.barTopColour = 0xFFF38FB6;
  spec.labelColour = 0xFF8A84A3;
  for (std::size_t i = 0; i < labels_.size(); ++i) spec.xLabels.emplace_back(static_cast<int>(i), labels_[i]);
  canvas_->setSpec(std::move(spec));
}

// --- page ---

StatsScreen::StatsScreen(const AppPage& page) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installStatsStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  hu_ = AppLocalizations::of().isHungarian();
  embedded_ = page.arg == "embedded";
  const bool hu = hu_;
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(24);
  // Fills a stack with its four named pages and hands the new grid back through the reference.
  // showService() and showAssistant() switch by these names, so both sides must use the same ones.
  const auto part = [&](Gtk::Stack& stack, ServerStatsGrid*& grid, const std::string& failed) {
    // The stack takes the size of the page it shows; otherwise the short notices would reserve the
    // height of the whole grid.
    stack.set_homogeneous(false);
    stack.set_vhomogeneous(false);
    stack.add(*statsLoadingCard(), "loading");
    stack.add(*statsNoticeCard("network-wireless-offline-symbolic",
                          statsPick(hu, "You're offline \u2014 server data will update when you're back online.",
                               "Offline vagy \u2014 a szerver adatai frissülnek, amint újra online leszel.")),
              "offline");
    stack.add(*statsNoticeCard("network-error-symbolic", failed), "error");
    grid = Gtk::make_managed<ServerStatsGrid>();
    stack.add(*grid, "data");
  };
  column->pack_start(*statsSectionLabel(statsPick(hu, "Service", "Szolgáltatás")), Gtk::PACK_SHRINK);
  part(service_, serviceGrid_, statsPick(hu, "Could not reach the server", "Nem sikerült elérni a szervert"));
  column->pack_start(service_, Gtk::PACK_SHRINK);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, 22);
  column->pack_start(*gap, Gtk::PACK_SHRINK);
  column->pack_start(*statsSectionLabel("Orlaine \u00b7 DeepSeek"), Gtk::PACK_SHRINK);
  auto* usage = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  part(assistant_, assistantGrid_, statsPick(hu, "Server data unavailable", "A szerver adatai nem elérhetők"));
  usage->pack_start(assistant_, Gtk::PACK_SHRINK);
  chart_ = Gtk::make_managed<ServerStatsBurnChart>(hu);
  // Keeps the page's show_all() from revealing an empty chart. That call then skips the chart's
  // children too, so they are shown one by one below.
  chart_->set_no_show_all(true);
  chart_->foreach([](Gtk::Widget& w) { w.show_all(); });
  usage->pack_start(*chart_, Gtk::PACK_SHRINK);
  column->pack_start(*usage, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no sideways scrolling the column gets the width of the window, from which the grid
  // derives its columns and height.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  auto* refresher = Gtk::make_managed<VantrelRefreshIndicator>([this] { return refresh(); }, *scroller);
  const std::string title = statsPick(hu, "Server", "Szerver");
  // Inside the home there is nothing to go back to.
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(title, *refresher,
                                                           embedded_ ? Gtk::make_managed<Gtk::Box>() : nullptr);
  if (embedded_) get_style_context()->add_class("stats-embedded");
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  if (!embedded_) back_ = std::make_unique<DesktopBack>(*this);
  // Has to come before the sections are filled, because a GtkStack switches only to a child that
  // is already visible.
  show_all();
  // Watching starts both polls; the page's end stops them.
  scope_.listen(serverStatusProvider, [this](const auto*, const auto&) { showService(); }, false);
  scope_.listen(orlaineStatsProvider, [this](const auto*, const auto&) { showAssistant(); }, false);
  // Both sections can be waiting without an answer, so a change of connection has to update each
  // of them.
  scope_.listen(isOfflineProvider, [this](const bool*, const bool&) {
    showService();
    showAssistant();
  });
  // Shows whatever the providers hold at this moment; from here on the listeners do it.
  showService();
  showAssistant();
}

StatsScreen::~StatsScreen() = default;

// The task ends right after the two invalidations and does not wait for new answers, which reach
// the page through the listeners.
platform::Task<void> StatsScreen::refresh() {
  auto& c = scope_.container();
  c.invalidate(serverStatusProvider);
  c.invalidate(orlaineStatsProvider);
  co_return;
}

void StatsScreen::showService() {
  const auto& v = scope_.read(serverStatusProvider);
  // An error is tested first and wins even over a value still held; offline or loading is shown
  // only when there is neither.
  if (v.hasError()) {
    service_.set_visible_child("error");
    return;
  }
  // While a refresh runs the last answer stays.
  if (const auto* value = v.valueOrNull()) {
    // Equal answers keep the widgets, so regular polling does not rebuild the cards. The test for
    // an empty grid makes sure the first answer is shown even if it equals the initial
    // lastStatus_.
    if (lastStatus_ != *value || serviceGrid_->cells().empty()) {
      lastStatus_ = *value;
      serviceGrid_->clearCells();
      for (const auto& card : serverServiceCards(*value, hu_)) serviceGrid_->append(*statCard(card));
      serviceGrid_->show_all();
    }
    service_.set_visible_child("data");
    return;
  }
  // The connection matters only while no answer has come; with one in hand the cards stay up
  // offline as well.
  service_.set_visible_child(scope_.read(isOfflineProvider) ? "offline" : "loading");
}

void StatsScreen::showAssistant() {
  const auto& v = scope_.read(orlaineStatsProvider);
  if (v.hasError()) {
    assistant_.set_visible_child("error");
    chart_->hide();
    return;
  }
  if (const auto* value = v.valueOrNull()) {
    if (lastUsage_ != *value || assistantGrid_->cells().empty()) {
      lastUsage_ = *value;
      assistantGrid_->clearCells();
      for (const auto& card : assistantUsageCards(*value, hu_)) assistantGrid_->append(*statCard(card));
      assistantGrid_->show_all();
      const auto days = assistantBurnDays(*value);
      // An answer without any days hides the chart, and setDays() is left out, so it works with at
      // least one bar here.
      chart_->set_visible(!days.empty());
      if (!days.empty()) chart_->setDays(days);
    }
    assistant_.set_visible_child("data");
    return;
  }
  chart_->hide();
  assistant_.set_visible_child(scope_.read(isOfflineProvider) ? "offline" : "loading");
}

}  // namespace vantrel
