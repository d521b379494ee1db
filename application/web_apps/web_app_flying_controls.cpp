/*
 * Shows a floating panel of five buttons that can shrink into a leaf on the left screen edge and
 * grow back. One number, m_, drives the change: 0 is the panel and 1 the leaf. dock and restore
 * start a morph, onTick advances m_, and place derives size, margins and visibility from it, while
 * draw paints the matching outline. position_ is the top left corner of the resting shape, and
 * dockCentre_ holds the vertical centre steady during a morph. setScreen supplies the bounds that
 * the clamping relies on, and drags and new morphs are refused while one is running.
 */
#include "application/web_apps/web_app_flying_controls.h"

#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>

#include "application/web_apps/web_app_icon_view.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

// Durations in milliseconds: the full morph, then the slide from the edge to the floating place
// that follows a restore.
constexpr double kMorphMs = 720, kSlideMs = 320;
constexpr double kPanelW = 256, kPanelH = 52, kLeafW = 36, kLeafH = 84;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double lerp(double x, double y, double k) { return x + (y - x) * k; }
double easeOutCubic(double t) { return webAppEase(0.215, 0.61, 0.355, 1, t); }
double easeInOutCubic(double t) { return webAppEase(0.645, 0.045, 0.355, 1, t); }
double easeInOut(double t) { return webAppEase(0.42, 0, 0.58, 1, t); }
double easeIn(double t) { return webAppEase(0.42, 0, 1, 1, t); }
double easeOut(double t) { return webAppEase(0, 0, 0.58, 1, t); }
double easeOutBack(double t) { return webAppEase(0.175, 0.885, 0.32, 1.275, t); }

// The radius is cut to half the shorter side and never goes below zero, so the corner arcs cannot
// overlap. With a radius of 20, a box 30 high gets 15. The new sub path keeps cairo from drawing a
// line from the previous point to the first arc.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double l, double t, double r, double b, double rad) {
  rad = std::max(0.0, std::min(rad, std::min(r - l, b - t) / 2));
  cr->begin_new_sub_path();
  cr->arc(r - rad, t + rad, rad, -M_PI / 2, 0);
  cr->arc(r - rad, b - rad, rad, 0, M_PI / 2);
  cr->arc(l + rad, b - rad, rad, M_PI / 2, M_PI);
  cr->arc(l + rad, t + rad, rad, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// The straight side lies on x = 0, where the docked shape meets the screen edge, and the bulge
// reaches full width at half height. The two curves mirror each other: 0.82 and 0.72 of the height
// below match 0.18 and 0.28 above.
void waterDrop(const Cairo::RefPtr<Cairo::Context>& cr, double W, double H) {
  cr->move_to(0, 0);
  cr->line_to(0, H);
  cr->curve_to(0.08 * W, 0.82 * H, W, 0.72 * H, W, 0.5 * H);
  cr->curve_to(W, 0.28 * H, 0.08 * W, 0.18 * H, 0, 0);
  cr->close_path();
}

// A circle as wide as the shorter side, kept against the left of the box and centred vertically.
void sphere(const Cairo::RefPtr<Cairo::Context>& cr, double W, double H) {
  const double d = std::min(W, H);
  cr->begin_new_sub_path();
  cr->arc(d / 2, (H - d) / 2 + d / 2, d / 2, 0, 2 * M_PI);
  cr->close_path();
}

void dropToSphere(const Cairo::RefPtr<Cairo::Context>& cr, double W, double H, double k) {
  if (k <= 0) return waterDrop(cr, W, H);
  if (k >= 1) return sphere(cr, W, H);
  const double d = std::min(W, H), e = (H - d) / 2, x = lerp(0.98 * W, d, k), f = lerp(0.12, 0.5, k);
  const double top = lerp(0, e, k), bottom = lerp(H, e + d, k);
  cr->move_to(0, top);
  cr->line_to(0, bottom);
  cr->curve_to(f * d, lerp(0.82 * H, e + d, k), x, lerp(0.72 * H, 0.5 * H, k), x, 0.5 * H);
  cr->curve_to(x, lerp(0.28 * H, 0.5 * H, k), f * d, lerp(0.18 * H, e, k), 0, top);
  cr->close_path();
}

// Starts as a square with a radius of half its side, which is a circle, and widens to the whole
// box while the radius moves to 20. The left side stays at 0, so the shape grows to the right.
void sphereToPill(const Cairo::RefPtr<Cairo::Context>& cr, double W, double H, double k) {
  if (k <= 0) return sphere(cr, W, H);
  if (k >= 1) return roundedRect(cr, 0, 0, W, H, 20);
  const double d = std::min(W, H), e = (H - d) / 2;
  roundedRect(cr, 0, lerp(e, 0, k), lerp(d, W, k), lerp(e + d, H, k), lerp(d / 2, 20, k));
}

// The limits 0.32 and 0.62 are the same ones that WebAppMorphStages::at and webAppControlsBoxSize
// use. They have to change together, or the outline would no longer fit the box it is drawn in.
void pathFor(const Cairo::RefPtr<Cairo::Context>& cr, const WebAppMorphStages& s, double W, double H) {
  if (s.t <= 0.001) return waterDrop(cr, W, H);
  if (s.t <= 0.32) return dropToSphere(cr, W, H, easeInOut(s.a));
  if (s.t <= 0.62) return sphereToPill(cr, W, H, easeInOutCubic(s.b));
  roundedRect(cr, 0, 0, W, H, 20);
}

struct Rgba {
  double r, g, b, a;
};
Rgba mix(Rgba x, Rgba y, double k) { return {lerp(x.r, y.r, k), lerp(x.g, y.g, k), lerp(x.b, y.b, k), lerp(x.a, y.a, k)}; }
// Only the low 24 bits are read, as red, green and blue; opacity comes from the second argument.
// 0xFFC83D gives about 1.0, 0.78 and 0.24.
Rgba argb(unsigned c, double alpha = 1) {
  return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha};
}

Gtk::Image* controlIcon(const char* glyph, int px) {
  auto* i = Gtk::make_managed<Gtk::Image>();
  i->set_from_icon_name(webAppGlyphIconName(glyph), Gtk::ICON_SIZE_BUTTON);
  i->set_pixel_size(px);
  return i;
}

void ensureControlStyles() {
  installStyleSheetOnce(R"css(
    .web-app-control { padding: 0; min-width: 44px; min-height: 44px; border-radius: 22px; border: none; background: none; box-shadow: none; color: #7C6FF0; }
    .web-app-control:disabled { color: #9E9E9E; }
    .web-app-toggle { min-width: 40px; min-height: 40px; border-radius: 20px; color: #9E9E9E; transition: all 180ms; }
    .web-app-toggle.on { background-color: rgba(246, 185, 100, 0.18); box-shadow: inset 0 0 0 1px rgba(246, 185, 100, 0.42); color: #9A6500; }
    .web-app-close { color: #F38FB6; }
    .web-app-leaf { padding: 0; border: none; background: none; box-shadow: none; color: #000000; min-width: 0; min-height: 0; }
  )css");
}

}  // namespace

// Evaluates a cubic timing curve from (0, 0) to (1, 1). The curve gives x and y in terms of a
// parameter s, so s is first found by halving the interval 40 times until its x matches t, and
// then y is computed from it. This needs x1 and x2 within 0 to 1, where x never falls as s grows.
// y may leave that range, as easeOutBack does with 1.275.
double webAppEase(double x1, double y1, double x2, double y2, double t) {
  t = clamp01(t);
  if (t == 0 || t == 1) return t;
  auto bez = [](double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = t;
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (bez(x1, x2, s) < t)
      lo = s;
    else
      hi = s;
  }
  return bez(y1, y2, s);
}

// Splits one linear progress into overlapping stages, with t running opposite to m. a covers the
// drop turning into a circle, b the circle widening, c the rest, p the buttons' entrance and h the
// fading leaf. For m = 0.5, t is 0.5, a is 1, b is 0.6, and c, p and h are 0.
WebAppMorphStages WebAppMorphStages::at(double m) {
  WebAppMorphStages s;
  s.t = 1 - m;
  s.a = clamp01(s.t / 0.32);
  s.b = clamp01((s.t - 0.32) / 0.30);
  s.c = clamp01((s.t - 0.62) / 0.38);
  s.p = clamp01((s.t - 0.68) / 0.32);
  s.h = clamp01(1 - 1.4 * s.a);
  return s;
}

// The box goes from 36 by 84 through 58 by 58 to 256 by 52. Neighbouring ranges share their end
// sizes, so nothing jumps at 0.32 or 0.62.
std::pair<double, double> webAppControlsBoxSize(double m) {
  const auto s = WebAppMorphStages::at(m);
  if (s.t <= 0.32) return {lerp(kLeafW, 58, easeOutCubic(s.a)), lerp(kLeafH, 58, easeOutCubic(s.a))};
  if (s.t <= 0.62) return {lerp(58, kPanelW, easeInOutCubic(s.b)), lerp(58, kPanelH, easeInOutCubic(s.b))};
  return {kPanelW, kPanelH};
}

WebAppFlyingControls::WebAppFlyingControls() {
  ensureControlStyles();
  set_name("WebAppFlyingControls");
  set_visible_window(false);
  // Start alignment makes the margins set in place act as x and y coordinates.
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  painter_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw(cr); });
  stack_.add(painter_);
  auto setup = [](Gtk::Button& b, const char* glyph, int px, const char* extra) {
    b.add(*controlIcon(glyph, px));
    b.get_style_context()->add_class("web-app-control");
    if (extra) b.get_style_context()->add_class(extra);
    b.set_valign(Gtk::ALIGN_CENTER);
  };
  setup(back_, "arrow_back", 23, nullptr);
  setup(home_, "home", 23, nullptr);
  setup(popups_, "open_in_new_off", 21, "web-app-toggle");
  setup(ads_, "block", 21, "web-app-toggle");
  setup(close_, "close", 23, "web-app-close");
  back_.signal_clicked().connect([this] {
    if (in_.back) in_.back();
  });
  home_.signal_clicked().connect([this] {
    if (in_.home) in_.home();
  });
  popups_.signal_clicked().connect([this] {
    if (in_.togglePopups) in_.togglePopups();
  });
  ads_.signal_clicked().connect([this] {
    if (in_.toggleAds) in_.toggleAds();
  });
  close_.signal_clicked().connect([this] { dock(); });
  for (auto* b : {&back_, &home_, &popups_, &ads_, &close_}) panel_.pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
  panel_.set_size_request(static_cast<int>(kPanelW), static_cast<int>(kPanelH));
  panel_.set_homogeneous(true);
  stack_.add_overlay(panel_);
  leaf_.add(*controlIcon("chevron_right", 25));
  leaf_.get_style_context()->add_class("web-app-leaf");
  leaf_.signal_clicked().connect([this] { restore(); });
  stack_.add_overlay(leaf_);
  add(stack_);

  closeHold_ = Gtk::GestureLongPress::create(close_);
  // The capture phase lets the hold see the press before the button does. Claiming the sequence
  // then cancels the button's own press, so letting go after a hold does not also dock the panel.
  closeHold_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  closeHold_->signal_pressed().connect([this](double, double) {
    closeHold_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    longPressClose();
  });
  adsHold_ = Gtk::GestureLongPress::create(ads_);
  adsHold_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  adsHold_->signal_pressed().connect([this](double, double) {
    adsHold_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    longPressAds();
  });
  // Floating: a long press starts the drag. Docked: a vertical drag slides the leaf, a sideways
  // one brings the panel back.
  panelHold_ = Gtk::GestureLongPress::create(*this);
  panelHold_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  panelHold_->signal_pressed().connect([this](double, double) {
    if (!docked_ && !morphing()) dragStart();
  });
  drag_ = Gtk::GestureDrag::create(*this);
  drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  drag_->signal_drag_update().connect([this](double dx, double dy) {
    if (morphing()) return;
    // dragOrigin_ is set only once the long press has fired, so a plain drag across the floating
    // panel does not move it.
    if (!docked_ && dragOrigin_) dragBy(dx, dy);
    if (docked_ && std::abs(dy) > std::abs(dx)) {
      if (!dragging_) leafDragLast_ = 0;
      // dy counts from the start of the drag while slideLeafBy expects a step, so the last value
      // is subtracted: readings of 10 and then 14 move the leaf by 10 and then 4.
      slideLeafBy(dy - leafDragLast_);
      leafDragLast_ = dy;
    }
  });
  drag_->signal_drag_end().connect([this](double dx, double dy) {
    if (morphing()) return;
    if (!docked_) {
      // Docked, a drag of more than 24 pixels in either direction that is wider than it is high
      // restores the panel: 30 across and 10 down does, 20 across does not.
      dragEnd();
    } else if (std::abs(dx) > 24 && std::abs(dx) > std::abs(dy)) {
      restore();
    } else {
      dragging_ = false;
    }
  });
  show_all();
  place();
}

// The tick callbacks capture this, so both are removed before the members they use are destroyed.
WebAppFlyingControls::~WebAppFlyingControls() {
  removeTickCallback(*this, tick_);
  removeTickCallback(*this, slideTick_);
}

void WebAppFlyingControls::setInputs(WebAppControlsInputs inputs) {
  in_ = std::move(inputs);
  back_.set_sensitive(in_.canGoBack);
  back_.set_tooltip_text(in_.backLabel);
  home_.set_tooltip_text(in_.homeLabel);
  popups_.set_tooltip_text(in_.popupsLabel);
  ads_.set_tooltip_text(in_.adsLabel + " \u00b7 " + in_.blockedItemsLabel);
  close_.set_tooltip_text(in_.hideLabel + " \u00b7 " + in_.holdToExitLabel);
  syncToggles();
}

void WebAppFlyingControls::syncToggles() {
  auto mark = [](Gtk::Button& b, bool on) {
    if (on)
      b.get_style_context()->add_class("on");
    else
      b.get_style_context()->remove_class("on");
  };
  mark(popups_, in_.popupBlocking);
  mark(ads_, in_.adBlocking);
}

void WebAppFlyingControls::setScreen(double w, double h, double top, double bottom, double left, double right) {
  const bool first = !position_;
  screenW_ = w, screenH_ = h, top_ = top, bottom_ = bottom, left_ = left, right_ = right;
  // Only the first call picks a place, 12 in from the left and 18 above the bottom inset. With a
  // height of 800 and no inset, the panel's top is at 800 - 52 - 18 = 730.
  if (first) position_ = std::make_pair(left_ + 12, screenH_ - bottom_ - kPanelH - 18);
  // A docked leaf is re-centred at once; a floating panel keeps its place until moved.
  if (docked_ && !morphing() && position_) position_->second = clampDockY(position_->second);
  place();
}

// The lower bound is applied last and wins when the panel does not fit: on a width of 200 without
// insets the upper limit is -56, and the result is 0. std::clamp could not replace this, as it
// requires ordered bounds.
double WebAppFlyingControls::clampFloatX(double x) const {
  return std::max(left_, std::min(x, screenW_ - right_ - kPanelW));
}
double WebAppFlyingControls::clampFloatY(double y) const {
  return std::max(top_, std::min(y, screenH_ - bottom_ - kPanelH));
}
double WebAppFlyingControls::clampDockY(double y) const { return std::max(top_, std::min(y, screenH_ - bottom_ - kLeafH)); }
double WebAppFlyingControls::clampCenterY(double y, double h) const {
  return std::max(top_ + h / 2, std::min(y, screenH_ - bottom_ - h / 2));
}

// Docked or morphing, the box sits at x = 0 around a fixed centre, so it changes height evenly up
// and down. With the centre at 526, the 84 high leaf starts at 484 and the 58 high circle at 497.
// During the slide, position_ already holds the destination, and the drawn place is interpolated
// towards it.
std::pair<double, double> WebAppFlyingControls::boxOrigin() const {
  const auto [w, h] = boxSize();
  const auto pos = position_.value_or(std::make_pair(left_ + 12, screenH_ - bottom_ - kPanelH - 18));
  if (docked_ || m_ > 0.001) {
    // Without a stored centre it is worked out from position_, which belongs to the leaf when m_
    // is above 0.5, hence the leaf's height there.
    const double d = m_ > 0.5 ? kLeafH : h;
    const double centre = clampCenterY(dockCentre_.value_or(pos.second + d / 2), h);
    return {0, centre - h / 2};
  }
  if (slideFrom_ && slideTick_) {
    const double k = easeOutCubic(std::min(1.0, (g_get_monotonic_time() - slideStart_) / 1000.0 / kSlideMs));
    return {lerp(slideFrom_->first, pos.first, k), lerp(slideFrom_->second, pos.second, k)};
  }
  return pos;
}

void WebAppFlyingControls::place() {
  const auto [w, h] = boxSize();
  const auto [x, y] = boxOrigin();
  set_size_request(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
  // GTK margins cannot be negative, so the coordinates are held at 0 or more.
  set_margin_start(std::max(0, static_cast<int>(std::lround(x))));
  set_margin_top(std::max(0, static_cast<int>(std::lround(y))));
  const auto s = WebAppMorphStages::at(m_);
  panel_.set_visible(s.t >= 0.68);
  // The buttons appear at 0.68, when their entrance begins, but take no clicks until 0.92, when
  // the movement is nearly over.
  panel_.set_sensitive(s.t >= 0.92);
  stagger();
  leaf_.set_visible(s.h > 0.02);
  leaf_.set_opacity(s.h);
  if (auto* chevron = leaf_.get_child()) chevron->set_opacity(s.h > 0.35 ? 1 : 0);
  painter_.queue_draw();
}

void WebAppFlyingControls::stagger() {
  const double p = WebAppMorphStages::at(m_).p;
  const std::pair<double, double> offsets[] = {{-22, 0}, {0, -18}, {0, 18}, {0, -18}, {22, 0}};
  Gtk::Button* items[] = {&back_, &home_, &popups_, &ads_, &close_};
  for (int i = 0; i < 5; ++i) {
    // Each button starts 0.07 after the one before and has the remaining time to finish, so all
    // end together at p = 1. The fifth starts at 0.28.
    const double d = std::min(0.07 * i, 0.35);
    const double s = easeOutBack(clamp01((p - d) / (1 - d)));
    // The back easing overshoots 1, which suits the movement but not an opacity, so only the
    // opacity is clamped.
    items[i]->set_opacity(clamp01(s));
    const double dx = lerp(offsets[i].first, 0, s), dy = lerp(offsets[i].second, 0, s);
    // An offset becomes a margin on the opposite side, since margins cannot be negative: -22 gives
    // an end margin of 22 and pushes the button left.
    items[i]->set_margin_start(std::max(0, static_cast<int>(dx)));
    items[i]->set_margin_end(std::max(0, static_cast<int>(-dx)));
    items[i]->set_margin_top(std::max(0, static_cast<int>(dy)));
    items[i]->set_margin_bottom(std::max(0, static_cast<int>(-dy)));
  }
}

bool WebAppFlyingControls::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto s = WebAppMorphStages::at(m_);
  const double W = painter_.get_allocated_width(), H = painter_.get_allocated_height();
  // The colour blend is 0 up to t = 0.32, reaches 0.35 at 0.62 and 1 at the panel. The pieces meet
  // at those values, so the colour does not jump.
  const double q = s.t <= 0.32 ? 0 : s.t <= 0.62 ? 0.35 * easeIn(s.b) : 0.35 + 0.65 * easeOut(s.c);
  // The shadow, then the fill and the outline.
  const double shadowAlpha = 0.22 + 0.08 * (1 - s.t), elevation = lerp(8, 6, 1 - s.t);
  cr->save();
  cr->translate(0, elevation / 3);
  pathFor(cr, s, W, H);
  cr->set_source_rgba(0, 0, 0, shadowAlpha * 0.5);
  cr->fill();
  cr->restore();
  // Filling the shadow consumed its path, so the outline is built again, now without the shift.
  // fill_preserve then keeps it for the stroke.
  pathFor(cr, s, W, H);
  const Rgba fill = mix(argb(0xFFC83D), argb(0xF9F7FF), q);
  cr->set_source_rgba(fill.r, fill.g, fill.b, s.t > 0.55 ? 0.96 : 1);
  cr->fill_preserve();
  const Rgba line = mix(Rgba{0, 0, 0, 1}, argb(0x7C6FF0, 0.18), q);
  cr->set_source_rgba(line.r, line.g, line.b, line.a);
  cr->set_line_width(lerp(0.5, 1.0, q));
  cr->stroke();
  return true;
}

void WebAppFlyingControls::startMorph(double target, std::function<void()> done) {
  morphFrom_ = m_;
  morphTo_ = target;
  morphDone_ = std::move(done);
  // Zero means not started: the first tick stores its own frame time, so a delay before the first
  // frame does not eat into the animation.
  morphStart_ = 0;
  removeTickCallback(*this, tick_);
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onTick(clock); });
}

bool WebAppFlyingControls::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (!morphStart_) morphStart_ = now;
  const double k = std::min(1.0, (now - morphStart_) / 1000.0 / kMorphMs);
  m_ = lerp(morphFrom_, morphTo_, k);  // linear: the stages carry the curves
  if (k >= 1) {
    m_ = morphTo_;
    tick_ = 0;
    // The callback is moved out and the member cleared before the call, so whatever it starts is
    // not overwritten afterwards. place comes after it, because the callback changes the position
    // that place reads.
    auto done = std::move(morphDone_);
    morphDone_ = nullptr;
    if (done) done();
    place();
    return false;
  }
  place();
  return true;
}

void WebAppFlyingControls::dock() {
  if (docked_ || morphing()) return;
  const auto pos = position_.value_or(std::make_pair(left_ + 12, 0.0));
  // The leaf takes the panel's vertical centre, moved only as far as needed to fit. A panel top of
  // 500 gives a centre of 526 and a leaf top of 484.
  const double centre = clampCenterY(pos.second + kPanelH / 2, kLeafH);
  docked_ = true;
  dragging_ = false;
  dockCentre_ = centre;
  position_ = std::make_pair(0.0, centre - kLeafH / 2);
  place();
  startMorph(1, [this, centre] {
    dockCentre_.reset();
    position_ = std::make_pair(0.0, clampDockY(centre - kLeafH / 2));
  });
}

void WebAppFlyingControls::restore() {
  if ((!docked_ && m_ == 0) || morphing()) return;
  // Reverses the calculation in dock, now limiting the centre by the panel's height: a leaf top of
  // 484 gives 526 and a panel top of 500.
  const double centre = clampCenterY(clampDockY(position_ ? position_->second : 0) + kLeafH / 2, kPanelH);
  docked_ = false;
  dragging_ = false;
  dockCentre_ = centre;
  position_ = std::make_pair(0.0, centre - kPanelH / 2);
  place();
  startMorph(0, [this, centre] {
    dockCentre_.reset();
    // The panel has grown at the screen edge; from here it slides to its floating place, with
    // position_ set to the destination at once and slideFrom_ keeping the start.
    slideFrom_ = std::make_pair(0.0, centre - kPanelH / 2);
    position_ = std::make_pair(clampFloatX(left_ + 12), clampFloatY(centre - kPanelH / 2));
    slideStart_ = g_get_monotonic_time();
    removeTickCallback(*this, slideTick_);
    slideTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      const bool over = (g_get_monotonic_time() - slideStart_) / 1000.0 >= kSlideMs;
      if (over) {
        // Cleared before place, so the last step uses position_ itself.
        slideTick_ = 0;
        slideFrom_.reset();
      }
      place();
      return !over;
    });
  });
}

void WebAppFlyingControls::dragStart() {
  if (docked_ || morphing()) return;
  dragging_ = true;
  dragOrigin_ = position_;
}

void WebAppFlyingControls::dragBy(double dx, double dy) {
  if (!dragOrigin_ || docked_ || morphing()) return;
  // Offsets are added to the place where the drag began, not to the current one, so hitting a
  // limit does not build up an error: the panel leaves the edge as soon as the offset allows.
  position_ = std::make_pair(clampFloatX(dragOrigin_->first + dx), clampFloatY(dragOrigin_->second + dy));
  place();
}

void WebAppFlyingControls::dragEnd() {
  dragging_ = false;
  dragOrigin_.reset();
}

void WebAppFlyingControls::slideLeafBy(double dy) {
  if (!docked_ || morphing()) return;
  // Marks the slide as under way, so the drag handler stops resetting leafDragLast_ on each
  // update.
  dragging_ = true;
  const double y = position_ ? position_->second : 0;
  position_ = std::make_pair(0.0, clampDockY(y + dy));
  place();
}

// The exit callback is optional, and a hold during a morph is ignored.
void WebAppFlyingControls::longPressClose() {
  if (morphing()) return;
  if (in_.exit) in_.exit();
}

void WebAppFlyingControls::longPressAds() {
  if (morphing()) return;
  if (in_.blockedItems) in_.blockedItems();
}

}  // namespace vantrel
