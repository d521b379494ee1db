/*
 * Draws a draggable altitude and speed pill and runs the location watch that feeds it. Changes of
 * car mode, of the prefs and of the widget's mapping meet in sync(), which shows or hides the
 * bubble and starts or stops the watch. A fix passes through applyFix() into shown_, from which
 * both the drawing and the published readings are taken. running_ marks a start under way as well
 * as a live watch, so it is set before the first wait and cleared before the watch is cancelled. A
 * failed start clears the readings and sets a timer that goes back through sync().
 */
#include "application/widgets/car_mode/car_altitude_bubble.h"

#include <glib.h>
#include <gdkmm/frameclock.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/data/state_inputs.h"
#include "application/core/pets/device_location.h"
#include "application/core/common/app_fonts.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

constexpr double kHeightAnimationUs = 180000;

void setRgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned rgb, double alpha = 1) {
  cr->set_source_rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Two half circles; cairo joins the end of the first arc to the start of the second with a
// straight line. The new sub-path keeps a line from being drawn from an earlier current point.
void stadium(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
  const double r = h / 2;
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, M_PI / 2);
  cr->arc(x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
}

// Two peaks on a base line, the terrain mark.
void terrain(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size) {
  cr->begin_new_path();
  cr->move_to(x, y + size * 0.85);
  cr->line_to(x + size * 0.38, y + size * 0.2);
  cr->line_to(x + size * 0.58, y + size * 0.52);
  cr->line_to(x + size * 0.72, y + size * 0.36);
  cr->line_to(x + size, y + size * 0.85);
  cr->close_path();
  setRgb(cr, 0x0F766E);
  cr->fill();
}

// A dial with its needle, the speed mark.
void gauge(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size) {
  const double r = size / 2;
  cr->begin_new_path();
  cr->set_line_width(1.6);
  setRgb(cr, 0x0F766E);
  cr->arc(x + r, y + r, r - 1, M_PI * 0.8, M_PI * 2.2);
  cr->stroke();
  cr->move_to(x + r, y + r);
  cr->line_to(x + r + (r - 3) * std::cos(-M_PI / 4), y + r + (r - 3) * std::sin(-M_PI / 4));
  cr->stroke();
}

// The ellipsis takes effect only once a caller sets a width on the layout; without one the text
// keeps its full length and can be measured.
Glib::RefPtr<Pango::Layout> textLayout(Gtk::Widget& w, const std::string& text, double size) {
  auto layout = w.create_pango_layout(text);
  Pango::FontDescription font;
  font.set_family(kAppTextFont);
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_absolute_size(size * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  return layout;
}

}  // namespace

CarAltitudeBubble::CarAltitudeBubble(platform::state::ProviderContainer& container) : scope_(container) {
  set_name("CarAltitudeBubble");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  const CarReadingPrefs& prefs = scope_.read(carReadingPrefsProvider);
  at_ = {prefs.altitudeBubbleFx, prefs.altitudeBubbleFy};
  scope_.listen(carReadingModeProvider, [this](const bool*, const bool&) { sync(); });
  scope_.listen(carReadingPrefsProvider, [this](const CarReadingPrefs* before, const CarReadingPrefs& now) {
    // A new calibration reaches the live altitude at once.
    if (running_ && before && before->altitudeOffsetMeters != now.altitudeOffsetMeters) publishAltitude();
    sync();
  });
  // A parent's show_all() would otherwise reveal the bubble outside car mode; its visibility is
  // left to sync().
  set_no_show_all(true);
  sync();
}

// The tick and both timers call back into this object, so they end here, before the members they
// use are destroyed.
CarAltitudeBubble::~CarAltitudeBubble() {
  removeTickCallback(*this, heightTick_);
  save_.cancel();
  retry_.cancel();
  if (running_) stopGps();
}

// Both must hold: car mode itself, and the user's setting for the bubble.
bool CarAltitudeBubble::wanted() const {
  return scope_.container().read(carReadingModeProvider) && scope_.container().read(carReadingPrefsProvider).altitudeBubble;
}

// Can be called at any time and as often as needed: a running watch is left alone, and a pending
// retry holds back a new start, so a change of prefs does not cut the retry delay short.
void CarAltitudeBubble::sync() {
  if (!wanted()) {
    retry_.cancel();
    if (running_) stopGps();
    hide();
    return;
  }
  show();
  // The prefs may have changed the altitude's unit or offset, so the text is drawn again even when
  // the bubble was already visible.
  queue_resize();
  queue_draw();
  // Started once the bubble is on screen (and again after a failed start).
  if (!running_ && get_mapped() && !retry_.isActive()) tasks_.spawn(ensureGps());
}

void CarAltitudeBubble::on_map() {
  Gtk::DrawingArea::on_map();
  sync();
}

// The stop comes before the base class unmaps the widget; on_map() starts the GPS again through
// sync().
void CarAltitudeBubble::on_unmap() {
  // Leaving the screen drops a pending save and stops the GPS.
  save_.cancel();
  retry_.cancel();
  if (running_) stopGps();
  Gtk::DrawingArea::on_unmap();
}

// Decides the second row everywhere: the size request, the placement, the height animation and the
// drawing. A missing speed counts as no row.
bool CarAltitudeBubble::speedRow() const { return shown_.speedKmh && *shown_.speedKmh >= 10; }

std::string CarAltitudeBubble::altitudeText() const {
  const CarReadingPrefs& prefs = scope_.container().read(carReadingPrefsProvider);
  return formatAltitudeMeters(prefs.altitudeUnit, carLiveAltitude(shown_.altitude, prefs.altitudeOffsetMeters));
}

std::optional<std::string> CarAltitudeBubble::speedText() const {
  if (!speedRow()) return std::nullopt;
  return formatCarSpeedKmh(shown_.speedKmh);
}

CarBubbleArea CarAltitudeBubble::area(int w, int h) const {
  // The message area starts under the header; the rules measure from the header's top.
  return {static_cast<double>(w), h + kCarChatHeaderHeight, 0, speedRow()};
}

// Also remembers the area's size, which dragBy() needs for its limits. The rules' box is measured
// from the header's top, so the header's height, added in area(), is taken off again here.
std::optional<Gdk::Rectangle> CarAltitudeBubble::placeIn(int w, int h) const {
  areaWidth_ = w;
  areaHeight_ = h;
  const auto box = carAltitudeBubbleBox(area(w, h), at_.fx, at_.fy);
  if (!box) return std::nullopt;
  // Above the message area is the header, which the area cannot draw over.
  const double top = std::max(0.0, box->top - kCarChatHeaderHeight);
  return Gdk::Rectangle(static_cast<int>(std::lround(box->left)), static_cast<int>(std::lround(top)),
                        static_cast<int>(box->width), static_cast<int>(box->height));
}

void CarAltitudeBubble::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(kCarAltitudeBoxWidth);
}

// The 8 px beyond the oval leave 4 px above and below it, room for the shadow that on_draw() sets
// 2 px lower.
void CarAltitudeBubble::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(carAltitudeOvalHeight(speedRow()) + 8);
}

// Before the first placement the area's size is unknown and a drag would have no limits, so it is
// ignored. The resize request makes the overlay ask for the new place.
void CarAltitudeBubble::dragBy(double dx, double dy) {
  if (areaWidth_ <= 0) return;
  at_ = carAltitudeBubbleDrag(area(areaWidth_, areaHeight_), at_, dx, dy);
  queue_resize();
}

void CarAltitudeBubble::endDrag() {
  // Only the last drag of a quick series is written.
  save_ = platform::Timer::once(kSaveDelay, [this] {
    platform::state::notifierOf(scope_.container(), carReadingPrefsProvider).saveAltitudeBubblePosition(at_.fx, at_.fy);
  });
}

bool CarAltitudeBubble::on_button_press_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  // Root coordinates, because the bubble moves under the pointer: positions relative to the widget
  // would shift with each step of the drag.
  dragFrom_ = std::pair(e->x_root, e->y_root);
  return true;
}

bool CarAltitudeBubble::on_motion_notify_event(GdkEventMotion* e) {
  if (!dragFrom_) return false;
  const double dx = e->x_root - dragFrom_->first, dy = e->y_root - dragFrom_->second;
  // Each motion event reports only the step since the last one, so the origin moves along.
  dragFrom_ = std::pair(e->x_root, e->y_root);
  dragBy(dx, dy);
  return true;
}

bool CarAltitudeBubble::on_button_release_event(GdkEventButton* e) {
  if (e->button != 1 || !dragFrom_) return false;
  dragFrom_.reset();
  endDrag();
  return true;
}

// Waits for one fix, shows it, then subscribes to further ones. A missing source is thrown so that
// it takes the same path as a failed request.
platform::Task<void> CarAltitudeBubble::ensureGps() {
  if (running_) co_return;
  // Set before the wait: a sync() that comes while the first fix is pending would otherwise start
  // a second request.
  running_ = true;
  auto source = scope_.container().read(deviceLocationSourceProvider);
  try {
    if (!source) throw std::runtime_error("no location source");
    auto fix = co_await platform::guarded(lifetime_, source->currentFix());
    if (!running_) co_return;  // stopped meanwhile
    applyFix(fix);
    sub_ = source->watch([this](const PositionFix& f) {
      if (running_) applyFix(f);
    });
  } catch (const std::exception& e) {
    g_debug("CarAltitudeBubble: no position: %s", e.what());
    failedStart();
  }
}

// Drops the last reading, so neither the bubble nor the published values keep a position that can
// no longer be renewed.
void CarAltitudeBubble::failedStart() {
  shown_ = {};
  queue_resize();
  queue_draw();
  setInput(scope_.container(), carLiveAltitudeMetersProvider, std::optional<double>());
  setInput(scope_.container(), carLiveSpeedKmhProvider, std::optional<double>());
  // Cleared so that the retry's sync() may start again; with it still set, ensureGps() would not
  // be reached.
  running_ = false;
  // Tried again while the bubble stays wanted: a refused permission may be granted later.
  retry_ = platform::Timer::once(std::chrono::duration_cast<std::chrono::milliseconds>(kRetryDelay), [this] { sync(); });
}

void CarAltitudeBubble::applyFix(const PositionFix& fix) {
  // Taken before carApplyFix() changes shown_, to see whether this fix adds or removes the speed
  // row.
  const bool hadRow = speedRow();
  const CarReadingChange change = carApplyFix(shown_, fix.altitude, fix.speed);
  // A fix that changes neither shown value causes no redraw and no publishing.
  if (!change.altitude && !change.speed) return;
  if (hadRow != speedRow()) {
    // Starts from the height drawn last, so a row that comes and goes within the 180 ms turns
    // round smoothly instead of jumping. A tick already running picks up the new start values, and
    // no second one is added.
    animFrom_ = drawnHeight_;
    animStart_ = g_get_monotonic_time();
    if (!heightTick_)
      heightTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        // The frame time is on the same clock as g_get_monotonic_time(), but can lie slightly
        // before animStart_, hence the lower bound.
        const double t = std::clamp((clock->get_frame_time() - animStart_) / kHeightAnimationUs, 0.0, 1.0);
        // Cubic ease-out: halfway through the time, 1 - 0.125 = 0.875 of the way is done.
        const double eased = 1 - (1 - t) * (1 - t) * (1 - t);
        const double target = carAltitudeOvalHeight(speedRow());
        drawnHeight_ = animFrom_ + (target - animFrom_) * eased;
        queue_draw();
        if (t < 1) return true;
        heightTick_ = 0;
        return false;
      });
    queue_resize();
  }
  queue_draw();
  if (change.altitude) publishAltitude();
  if (change.speed) publishSpeed();
}

void CarAltitudeBubble::publishAltitude() {
  const int offset = scope_.container().read(carReadingPrefsProvider).altitudeOffsetMeters;
  setInput(scope_.container(), carLiveAltitudeMetersProvider, carLiveAltitude(shown_.altitude, offset));
}

void CarAltitudeBubble::publishSpeed() { setInput(scope_.container(), carLiveSpeedKmhProvider, shown_.speedKmh); }

// running_ is cleared before the cancel, so a fix delivered meanwhile is dropped by the watch's
// callback. The two providers are then emptied, and the last altitude and speed do not linger
// there.
void CarAltitudeBubble::stopGps() {
  auto sub = std::move(sub_);
  running_ = false;
  sub.cancel();
  setInput(scope_.container(), carLiveAltitudeMetersProvider, std::optional<double>());
  setInput(scope_.container(), carLiveSpeedKmhProvider, std::optional<double>());
}

bool CarAltitudeBubble::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double W = get_allocated_width(), H = get_allocated_height();
  // Without an animation the height snaps to its target and is stored, which gives the next
  // animation its starting point.
  const double h = heightTick_ ? drawnHeight_ : (drawnHeight_ = carAltitudeOvalHeight(speedRow()));
  if (W < kCarAltitudeOvalWidth || H < h) return true;
  const double x = (W - kCarAltitudeOvalWidth) / 2, y = (H - h) / 2;
  // Soft shadow, then the mint body with its teal rim.
  stadium(cr, x, y + 2, kCarAltitudeOvalWidth, h);
  cr->set_source_rgba(0, 0, 0, 0.12);
  cr->fill();
  stadium(cr, x, y, kCarAltitudeOvalWidth, h);
  auto fill = Cairo::LinearGradient::create(0, y, 0, y + h);
  fill->add_color_stop_rgb(0, 0xEC / 255.0, 0xFD / 255.0, 0xF5 / 255.0);
  fill->add_color_stop_rgb(1, 0xCC / 255.0, 0xF5 / 255.0, 0xE6 / 255.0);
  cr->set_source(fill);
  // The path is kept so that the rim is stroked along the same outline.
  cr->fill_preserve();
  cr->set_line_width(1);
  setRgb(cr, 0x14B8A6);
  cr->stroke();
  // The speed waits until the oval has all but reached its two-row height, since it would not fit
  // while the oval grows. On shrinking, speedRow() is already false and the row goes at once.
  const bool row = speedRow() && h >= carAltitudeOvalHeight(true) - 0.5;
  const double padY = row ? 8 : 0;
  // 12 px are kept free at each side. The altitude's room is 34 px less: the 32 px mark and a 2 px
  // gap.
  const double inner = kCarAltitudeOvalWidth - 24;
  // The altitude at 32 px, made smaller (down to 20 px) before it would be cut.
  const double room = inner - 34;
  auto alt = textLayout(*this, altitudeText(), 32);
  int aw = 0, ah = 0;
  alt->get_pixel_size(aw, ah);
  if (aw > room) {
    // With 100 px of room, a text 128 px wide is set at 32 * 100 / 128 = 25 px. One 200 px wide
    // would need 16 px, so it stays at 20 and the width set next cuts it with an ellipsis.
    alt = textLayout(*this, altitudeText(), std::max(20.0, 32 * room / aw));
    alt->set_width(static_cast<int>(room * PANGO_SCALE));
    alt->get_pixel_size(aw, ah);
  }
  const double rowH = row ? 20 : 0;
  // The line is at least as tall as the 32 px mark, so a shrunken text is centred beside it.
  const double contentH = std::max<double>(32, ah) + rowH;
  const double top = y + padY + (h - 2 * padY - contentH) / 2;
  const double lineW = 32 + 2 + aw;
  const double lx = x + 12 + std::max(0.0, (inner - lineW) / 2);
  terrain(cr, lx, top + (std::max<double>(32, ah) - 32) / 2, 32);
  setRgb(cr, 0x3B0764);
  cr->move_to(lx + 34, top + (std::max<double>(32, ah) - ah) / 2);
  alt->show_in_cairo_context(cr);
  if (row) {
    // row implies speedRow(), so speedText() holds a value here.
    auto sp = textLayout(*this, *speedText(), 15);
    int sw = 0, sh = 0;
    sp->get_pixel_size(sw, sh);
    // 19 px are the 15 px dial and a 4 px gap before the text.
    const double sx = x + 12 + std::max(0.0, (inner - 19 - sw) / 2), sy = top + std::max<double>(32, ah) + 2;
    gauge(cr, sx, sy + (sh - 15) / 2.0, 15);
    setRgb(cr, 0x3B0764);
    cr->move_to(sx + 19, sy);
    sp->show_in_cairo_context(cr);
  }
  return true;
}

}  // namespace vantrel
