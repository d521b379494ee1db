/*
 * Animates a widget's entrance, hover and press from its frame clock, and paints a glow that
 * pulses while mapped. Pointer handlers only set targets and call ensureTicking; onTick moves the
 * values towards those targets, stores opacity and offset and queues a draw, and onDraw applies
 * the transform before the widget paints itself. The tick ends once everything is settled and
 * starts again on the next map or pointer change that leaves something to move. Teardown goes
 * through release, from the widget's destroy signal or the destructor, whichever comes first.
 */
#include "application/widgets/pet_health/kitten_health_card_motion.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

// Fast start, slow end: 0.5 gives 1 - 0.125 = 0.875. The clamp lets callers pass a ratio that has
// run past 1.
double petHealthEaseOutCubic(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double u = 1 - t;
  return 1 - u * u * u;
}

double petHealthEaseOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return 1 - (1 - t) * (1 - t);
}

double petHealthEaseOutElastic(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The curve only comes near 1 at the end (2^-10 is still added at t = 1), so both ends are
  // returned exactly. In between it overshoots: t = 0.2 gives 1.25.
  if (t == 0 || t == 1) return t;
  constexpr double period = 0.4;
  return std::pow(2, -10 * t) * std::sin((t - period / 4) * (2 * M_PI) / period) + 1;
}

namespace {

constexpr double kHoverMs = 180, kPressMs = 120;

}  // namespace

PetHealthMotion::PetHealthMotion(Gtk::Widget& widget, Entrance entrance, bool hoverRise)
    : widget_(widget), entrance_(entrance), hoverRise_(hoverRise) {
  // Hidden until the first tick sets an opacity, so the widget doesn't flash in full before its
  // delay has passed.
  widget_.set_opacity(0);
  // The widget may go first (a page torn down child first): then nothing of it is touched again.
  destroyHandler_ = g_signal_connect(widget_.gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                       static_cast<PetHealthMotion*>(self)->release();
                                     }),
                                     this);
  // Connected ahead of the default handler (false), because the transform must be in place before
  // the widget draws.
  connections_.push_back(widget_.signal_draw().connect(sigc::mem_fun(*this, &PetHealthMotion::onDraw), false));
  connections_.push_back(widget_.signal_map().connect([this] { ensureTicking(); }));
  if (hoverRise_) {
    widget_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
                       Gdk::BUTTON_RELEASE_MASK);
    connections_.push_back(widget_.signal_enter_notify_event().connect(
        [this](GdkEventCrossing*) {
          hoverTarget_ = 1;
          ensureTicking();
          return false;
        },
        false));
    connections_.push_back(widget_.signal_leave_notify_event().connect(
        [this](GdkEventCrossing*) {
          // Leaving ends the press as well, so the card doesn't stay shrunk once the pointer is
          // gone.
          hoverTarget_ = 0;
          pressTarget_ = 0;
          ensureTicking();
          return false;
        },
        false));
    connections_.push_back(widget_.signal_button_press_event().connect(
        [this](GdkEventButton*) {
          pressTarget_ = 1;
          ensureTicking();
          return false;
        },
        false));
    connections_.push_back(widget_.signal_button_release_event().connect(
        [this](GdkEventButton*) {
          pressTarget_ = 0;
          ensureTicking();
          return false;
        },
        false));
  }
}

PetHealthMotion::~PetHealthMotion() { release(); }

void PetHealthMotion::release() {
  // Both the destroy signal and the destructor may get here; the second call must not touch the
  // widget.
  if (gone_) return;
  gone_ = true;
  for (auto& c : connections_) c.disconnect();
  if (destroyHandler_ && widget_.gobj()) g_signal_handler_disconnect(widget_.gobj(), destroyHandler_);
  destroyHandler_ = 0;
  // A wrapper whose widget was destroyed has no object left; GTK dropped its ticks then.
  if (tick_ && widget_.gobj() && !gtk_widget_in_destruction(widget_.gobj())) widget_.remove_tick_callback(tick_);
  tick_ = 0;
}

// Exact comparison of doubles works here because approach lands on the target itself and never
// passes it.
bool PetHealthMotion::settled() const { return gone_ || (entered_ && hover_ == hoverTarget_ && press_ == pressTarget_); }

void PetHealthMotion::ensureTicking() {
  if (gone_ || tick_ || settled() || !widget_.get_mapped()) return;
  // Forgets the last frame time, so the first frame after a pause has a step of 0 instead of
  // jumping by the whole idle time.
  lastUs_ = -1;
  tick_ = widget_.add_tick_callback(sigc::mem_fun(*this, &PetHealthMotion::onTick));
}

double PetHealthMotion::approach(double now, double target, double step) {
  return now < target ? std::min(target, now + step) : std::max(target, now - step);
}

bool PetHealthMotion::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 us = clock->get_frame_time();
  // Set once and never reset, so mapping the widget again doesn't replay the entrance.
  if (startUs_ < 0) startUs_ = us;
  const double dtMs = lastUs_ < 0 ? 0 : (us - lastUs_) / 1000.0;
  lastUs_ = us;
  // Negative during the delay: with 140 ms of delay, 100 ms after the first tick gives -40 and e
  // stays 0.
  const double elapsed = (us - startUs_) / 1000.0 - entrance_.delayMs;
  const double e = elapsed <= 0 ? 0 : petHealthEaseOutCubic(elapsed / entrance_.durationMs);
  entered_ = elapsed >= entrance_.durationMs;
  // Steps are shares of the full run: a 16 ms frame moves hover by 16 / 180, about 0.09. Turning
  // back halfway therefore takes half the time.
  hover_ = approach(hover_, hoverTarget_, dtMs / kHoverMs);
  press_ = approach(press_, pressTarget_, dtMs / kPressMs);
  const double h = widget_.get_allocated_height();
  opacity_ = entered_ ? 1 : e;
  // Positive is downwards. With riseFraction 0.08 and a height of 100 the card starts 8 px low and
  // is 1 px low at e = 0.875; a full hover then lifts it by 4 px.
  offsetY_ = (entered_ ? 0 : (1 - e) * (entrance_.riseFraction * h + entrance_.risePx)) -
             4 * petHealthEaseOutCubic(hover_);
  widget_.set_opacity(opacity_);
  widget_.queue_draw();
  if (settled()) {
    // Returning false removes the callback, so the id is cleared first; otherwise ensureTicking
    // would take the tick for a running one.
    tick_ = 0;
    return false;
  }
  return true;
}

bool PetHealthMotion::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // GTK saves the context around a widget's draw: this transform holds for the widget's own
  // drawing and its children only.
  cr->translate(0, offsetY_);
  if (press_ > 0) {
    const double s = 1 - 0.02 * petHealthEaseOut(press_);
    const double w = widget_.get_allocated_width(), h = widget_.get_allocated_height();
    // Moves the origin to the centre and back around the scaling, so the card shrinks evenly from
    // all sides.
    cr->translate(w / 2, h / 2);
    cr->scale(s, s);
    cr->translate(-w / 2, -h / 2);
  }
  return false;
}

PetHealthPhotoGlow::PetHealthPhotoGlow(std::uint32_t accent) : accent_(accent) {
  set_name("PetHealthPhotoGlow");
  set_size_request(84, 84);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

// The tick ends itself once the glow is off screen; GTK drops a destroyed widget's ticks.
PetHealthPhotoGlow::~PetHealthPhotoGlow() = default;

void PetHealthPhotoGlow::on_map() {
  Gtk::DrawingArea::on_map();
  // A tick from an earlier map may still be running if the widget was hidden only briefly; a
  // second one is not added.
  if (tick_) return;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (!get_mapped()) {
      tick_ = 0;
      return false;
    }
    // Forth and back: 0 -> 1 over 2400 ms, then 1 -> 0, eased both ways.
    const double phase = std::fmod(clock->get_frame_time() / 1000.0, 4800.0) / 2400.0;
    // Folds the second half back: phase 1.5 gives 0.5.
    const double linear = phase <= 1 ? phase : 2 - phase;
    glow_ = 0.5 - 0.5 * std::cos(linear * M_PI);
    queue_draw();
    return true;
  });
}

bool PetHealthPhotoGlow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double x = 0.85 + 0.15 * glow_;
  const double r = ((accent_ >> 16) & 0xFF) / 255.0, g = ((accent_ >> 8) & 0xFF) / 255.0, b = (accent_ & 0xFF) / 255.0;
  // A soft ring: the circle's edge blurred outwards by up to 18 x px, spread 2 x.
  const double cx = w / 2, cy = h / 2, inner = 36 + 2 * x, outer = std::min(cx, cy);
  // Within the first radius the colour is even; from there it fades to nothing at the edge, 42 px
  // out at the requested size.
  auto grad = Cairo::RadialGradient::create(cx, cy, inner - 6, cx, cy, outer);
  grad->add_color_stop_rgba(0, r, g, b, 0.18 * x);
  grad->add_color_stop_rgba(1, r, g, b, 0);
  cr->set_source(grad);
  cr->arc(cx, cy, outer, 0, 2 * M_PI);
  cr->fill();
  return true;
}

}  // namespace vantrel
