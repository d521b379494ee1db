/*
 * Scrolls a horizontal strip of tiles by wheel or by two overlaid chevrons, with the strip's
 * horizontal adjustment as the one place the position is kept. Wheel turns set the adjustment at
 * once, while a chevron starts a frame-clock animation that sets it step by step. Each change of
 * value or bounds leads back to syncArrows, which decides which chevrons show. The wheel and the
 * animation both write the position, so a new movement first removes the running tick callback.
 */
#include "application/screens/wallpaper/wallpaper_category_row.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/frameclock.h>
#include <gtkmm/adjustment.h>

#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

void ensureRowStyles() {
  installStyleSheetOnce(R"css(
    button.wallpaper-row-chevron { min-width: 28px; min-height: 28px; padding: 0; border-radius: 14px;
                                   background-image: none; background-color: white; color: #7C6FF0;
                                   border: none; box-shadow: 0 1px 4px rgba(0,0,0,0.18); }
  )css");
}

}  // namespace

WallpaperCategoryRow::WallpaperCategoryRow(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  ensureRowStyles();
  title_.set_text(title);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("wallpaper-row-title");
  pack_start(title_, Gtk::PACK_SHRINK);
  // External policy lets the strip scroll sideways without drawing a scrollbar; vertically it
  // never scrolls.
  strip_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  strip_.set_size_request(-1, 196);
  strip_.add(line_);
  strip_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  // Before the scrolled window's own handler, so the page never takes a turn over the row.
  strip_.signal_scroll_event().connect([this](GdkEventScroll* e) { return onScroll(e); }, false);
  stack_.add(strip_);
  for (auto* b : {&left_, &right_}) {
    const bool right = b == &right_;
    b->set_image_from_icon_name(right ? "go-next-symbolic" : "go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    b->get_style_context()->add_class("wallpaper-row-chevron");
    b->set_halign(right ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    b->set_valign(Gtk::ALIGN_START);
    b->set_margin_top(66);
    b->set_margin_start(3);
    b->set_margin_end(3);
    // Keeps a show_all on the page from revealing the chevrons, whose visibility belongs to
    // syncArrows.
    b->set_no_show_all(true);
    b->signal_clicked().connect([this, right] { nudge(right ? kNudgePx : -kNudgePx); });
    stack_.add_overlay(*b);
  }
  pack_start(stack_, Gtk::PACK_SHRINK);
  auto adj = strip_.get_hadjustment();
  adj->signal_value_changed().connect([this] { syncArrows(); });
  // This signal reports new bounds, such as tiles being added or the window resized, which can
  // change the chevrons without any scrolling.
  adj->signal_changed().connect([this] { syncArrows(); });
}

// The tick callback captures this, so it must not outlive the row.
WallpaperCategoryRow::~WallpaperCategoryRow() { removeTickCallback(*this, tick_); }

double WallpaperCategoryRow::offset() const {
  return const_cast<Gtk::ScrolledWindow&>(strip_).get_hadjustment()->get_value();
}

// A wheel turn moves the row at once by its sideways delta, else its vertical one.
bool WallpaperCategoryRow::onScroll(GdkEventScroll* e) {
  double dx = 0, dy = 0;
  switch (e->direction) {
    case GDK_SCROLL_SMOOTH:
      dx = e->delta_x;
      dy = e->delta_y;
      break;
    case GDK_SCROLL_UP: dy = -1; break;
    case GDK_SCROLL_DOWN: dy = 1; break;
    case GDK_SCROLL_LEFT: dx = -1; break;
    case GDK_SCROLL_RIGHT: dx = 1; break;
  }
  // Sideways movement wins when there is any: deltas (0.5, 2) move 24 px, while (0, 1) moves 48.
  const double delta = (dx != 0 ? dx : dy) * 48;  // a notch as the pull-to-refresh counts it
  if (delta == 0) return false;
  auto adj = strip_.get_hadjustment();
  // Still reported as handled, so the page does not move in the row's place.
  if (adj->get_page_size() <= 0) return true;  // not laid out yet
  // Without this, the next frame of a running nudge would overwrite the wheel's position.
  removeTickCallback(*this, tick_);
  const double max = std::max(0.0, adj->get_upper() - adj->get_page_size());
  adj->set_value(std::clamp(adj->get_value() + delta, adj->get_lower(), max));
  return true;
}

void WallpaperCategoryRow::syncArrows() {
  auto adj = strip_.get_hadjustment();
  const double max = std::max(0.0, adj->get_upper() - adj->get_page_size());
  // Half a pixel of tolerance hides a chevron at the ends despite fractional positions. With
  // bounds of 1000 and a page of 400, max is 600: left shows above 0.5, right below 599.5.
  const bool left = adj->get_value() > 0.5;
  const bool right = max > 0.5 && adj->get_value() < max - 0.5;
  if (left_.get_visible() != left) left_.set_visible(left);
  if (right_.get_visible() != right) right_.set_visible(right);
}

// 240 ms, ease-out cubic, kept within the row.
void WallpaperCategoryRow::nudge(double by) {
  auto adj = strip_.get_hadjustment();
  const double max = std::max(0.0, adj->get_upper() - adj->get_page_size());
  // Starts from the present position, so a click during an animation carries on from there: at 150
  // the new target is 370. Near the end the target is cut short, from 500 to 600 when max is 600.
  from_ = adj->get_value();
  to_ = std::clamp(from_ + by, 0.0, max);
  removeTickCallback(*this, tick_);
  start_ = 0;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    // Zero marks an animation that has not begun; the first frame sets the start, so time spent
    // waiting for that frame does not count. Frame times are in microseconds, hence the factor of
    // 1000.
    if (!start_) start_ = now;
    const double t = std::min(1.0, (now - start_) / (kNudgeMs * 1000.0));
    // Fast at first, then slowing: at half time 1 - 0.5³ = 0.875, so 192.5 of 220 px are done.
    const double eased = 1 - std::pow(1 - t, 3);
    strip_.get_hadjustment()->set_value(from_ + (to_ - from_) * eased);
    if (t < 1) return true;
    // Returning false ends the callback, so its id is cleared first and no later removal uses a
    // dead one.
    tick_ = 0;
    return false;
  });
}

}  // namespace vantrel
