/*
 * Plays a Lottie composition once by moving progress_ from 0 towards 1 on frame clock ticks, then
 * returns to rest_. The first map and each left click call play(), which registers the tick
 * callback; a nonzero tick_ marks a running animation, and on_draw paints whatever progress_
 * holds.
 */
#include "application/widgets/emoji/once_lottie_emoji.h"

#include <gdkmm/cursor.h>
#include <gdkmm/frameclock.h>

#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

OnceLottieEmoji::OnceLottieEmoji(std::string assetPath, int size)
    : lottie_(std::make_unique<EmojiLottie>(assetPath)), size_(size) {
  set_size_request(size, size);
  add_events(Gdk::BUTTON_PRESS_MASK);
  if (lottie_->loaded()) {
    rest_ = lottie_->restProgress();
    progress_ = rest_;
  }
}

// The tick callback captures this, so it must be gone before the members are.
OnceLottieEmoji::~OnceLottieEmoji() { stopTicking(); }

void OnceLottieEmoji::on_map() {
  Gtk::DrawingArea::on_map();
  if (auto w = get_window()) w->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
  // The flag lasts for the widget's life: being hidden and shown again does not replay the
  // animation.
  if (!playedOnce_) {
    playedOnce_ = true;
    play();
  }
}

void OnceLottieEmoji::on_unmap() {
  // Not shown: rest at once rather than tick for nobody.
  if (tick_) {
    stopTicking();
    progress_ = rest_;
  }
  Gtk::DrawingArea::on_unmap();
}

void OnceLottieEmoji::play() {
  if (!lottie_->loaded()) return;
  // A click during playback replaces the running callback, so two never drive progress_ together.
  stopTicking();
  progress_ = 0;
  // Negative means not started: the first tick stores its own time, so playback begins at exactly
  // 0.
  startUs_ = -1;
  const double duration = lottie_->timing().durationSeconds();
  tick_ = add_tick_callback([this, duration](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (startUs_ < 0) startUs_ = now;
    // Frame times are in microseconds: 500000 elapsed of a 2 second animation gives 0.25. A zero
    // duration ends on the first tick.
    const double t = duration > 0 ? static_cast<double>(now - startUs_) / 1e6 / duration : 1.0;
    if (t >= 1.0) {
      progress_ = rest_;
      // Returning false removes the callback, so its id is cleared here and not removed a second
      // time later.
      tick_ = 0;
      queue_draw();
      return false;
    }
    progress_ = t;
    queue_draw();
    return true;
  });
}

void OnceLottieEmoji::stopTicking() {
  removeTickCallback(*this, tick_);
}

bool OnceLottieEmoji::on_button_press_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  play();
  return true;
}

bool OnceLottieEmoji::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The largest centred square: an area of 40 by 20 gives side 20 at x 10, y 0.
  const double side = std::min(get_allocated_width(), get_allocated_height());
  lottie_->paint(cr->cobj(), (get_allocated_width() - side) / 2, (get_allocated_height() - side) / 2, side, progress_,
                 get_scale_factor());
  return true;
}

}  // namespace vantrel
