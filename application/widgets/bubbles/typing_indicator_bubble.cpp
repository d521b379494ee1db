/*
 * Animates the bubble that stands in for a message being typed. While the widget is mapped, a
 * frame-clock callback turns frame times into seconds and queues a draw; drawAt then paints the
 * bubble, its optional outline and the animation frame for that moment. The measuring methods and
 * bubbleBox share the font size, the outline and the joined state, which is why the setters ask
 * for a new layout. If the animation can't be loaded, the bubble is drawn empty.
 */
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "application/widgets/emoji/lottie_calls.h"

#include <gdkmm/frameclock.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "application/widgets/kit/tick_callback.h"
#include "packages/brennic_ui/assets_root.h"

namespace vantrel {

TypingIndicatorLottie::TypingIndicatorLottie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::stringstream s;
  s << in.rdbuf();
  const std::string json = s.str();
  // Comes before the first library call: without rlottie anim_ stays null, and neither paint nor
  // the destructor calls into it.
  if (!rlottie::available()) return;  // logged once when it was looked for
  // The path doubles as the key under which rlottie caches the parsed data.
  anim_ = rlottie::lottie_animation_from_data(json.c_str(), path.c_str(), "");
  if (!anim_) return;
  frames_ = rlottie::lottie_animation_get_totalframe(anim_);
  fps_ = rlottie::lottie_animation_get_framerate(anim_);
  size_t w = 0, h = 0;
  rlottie::lottie_animation_get_size(anim_, &w, &h);
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
}

TypingIndicatorLottie::~TypingIndicatorLottie() {
  if (anim_) rlottie::lottie_animation_destroy(anim_);
}

// 45 frames at 30 fps last 1.5 s; a rate of zero yields 1 instead of a division by zero.
double TypingIndicatorLottie::durationSeconds() const { return fps_ > 0 ? frames_ / fps_ : 1; }

void TypingIndicatorLottie::paint(cairo_t* cr, double x, double y, double w, double h, double seconds) {
  // A zero size would break the scale below, and zero frames would make fmod return NaN.
  if (!anim_ || width_ <= 0 || height_ <= 0 || frames_ == 0) return;
  const double sc = std::min(w / width_, h / height_);
  // Rendered at twice the drawn size and halved again when painted, which keeps edges sharp on
  // dense screens. A 100 x 100 animation in a 39 x 18 box has sc = 0.18: a 36 x 36 buffer drawn at
  // 18 x 18.
  const int pw = std::max(1, static_cast<int>(std::ceil(width_ * sc * 2))), ph = std::max(1, static_cast<int>(std::ceil(height_ * sc * 2)));
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(pw) * ph);
  // The remainder makes the animation loop: 2 s at 30 fps over 45 frames is 60 mod 45, frame 15.
  const std::size_t frame = static_cast<std::size_t>(std::fmod(seconds * fps_, static_cast<double>(frames_)));
  rlottie::lottie_animation_render(anim_, frame, buffer.data(), pw, ph, pw * 4);
  // The surface borrows the buffer without copying it, so it must be destroyed before the vector
  // goes out of scope. The restore below also drops the context's hold on it as source.
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buffer.data()), CAIRO_FORMAT_ARGB32, pw, ph, pw * 4);
  cairo_save(cr);
  cairo_translate(cr, x + (w - width_ * sc) / 2, y + (h - height_ * sc) / 2);
  cairo_scale(cr, 0.5, 0.5);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

TypingIndicatorBubble::TypingIndicatorBubble()
    : lottie_(std::make_unique<TypingIndicatorLottie>(brennic_ui::assetsRoot() + "/lottie/typing_indicator.json")) {
  set_has_window(false);
}
TypingIndicatorBubble::~TypingIndicatorBubble() {
  // The tick callback captures this and must not outlive the widget.
  removeTickCallback(*this, tick_);
}

void TypingIndicatorBubble::setJoinsAbove(bool joins) {
  joinsAbove_ = joins;
  queue_resize();
}
void TypingIndicatorBubble::setFontSize(double size) {
  fontSize_ = size;
  queue_resize();
}
void TypingIndicatorBubble::setOutline(const BubbleOutlineSettings& outline) {
  outline_ = outline;
  queue_resize();
}

double TypingIndicatorBubble::rowHeight() const {
  // The one-line incoming slot: the outline grows the bubble inside its margins instead of
  // making the row taller, so a new message still takes over exactly this slot.
  return chatIncomingOneLineSlotHeight(true, joinsAbove_, fontSize_);
}

// At font size 15, not joined and without outline, the box is {12, 6, 59, 34}. An outline of 2
// makes it {12, 4, 63, 38}. Joined, the top margin has just 1 to give, so the same outline yields
// y = 0 and height 37.
TypingIndicatorBubble::Box TypingIndicatorBubble::bubbleBox() const {
  const double top = joinsAbove_ ? 1 : 6;
  const double inner = 1.2 * fontSize_ + 16;
  const double ow = outline_.enabled ? outline_.width : 0;
  // The outline's growth is taken from the top margin and the bottom margin, never past the row.
  const double grow = std::min(ow, top);
  return {12, top - grow, 39 + 20 + 2 * ow, inner + grow + std::min(ow, 4.0)};
}

void TypingIndicatorBubble::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(std::ceil(rowHeight()));
}
void TypingIndicatorBubble::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(std::ceil(12 + 39 + 20 + 2 * (outline_.enabled ? outline_.width : 0) + 48));
}

void TypingIndicatorBubble::drawAt(cairo_t* cr, double seconds) {
  const Box b = bubbleBox();
  const CornerRadii radii = chatIncomingBubbleBorderRadius(!joinsAbove_);
  bubbleRoundedRect(cr, {b.x, b.y, b.w, b.h}, radii);
  cairo_set_source_rgb(cr, 0xE9 / 255.0, 0xE9 / 255.0, 0xEB / 255.0);
  cairo_fill(cr);
  if (auto side = outline_.borderSide()) {
    // Inset by half the line width, so the stroke stays within the box instead of spilling over
    // its edge.
    bubbleRoundedRect(cr, {b.x + side->width / 2, b.y + side->width / 2, b.w - side->width, b.h - side->width}, radii);
    const Argb c = side->colour;
    // The colour's alpha byte is ignored; the outline is drawn opaque.
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1);
    cairo_set_line_width(cr, side->width);
    cairo_stroke(cr);
  }
  const double ow = outline_.enabled ? outline_.width : 0;
  lottie_->paint(cr, b.x + 10 + ow, b.y + (b.h - 1.2 * fontSize_) / 2, 39, 1.2 * fontSize_, seconds);
}

bool TypingIndicatorBubble::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  drawAt(cr->cobj(), seconds_);
  return true;
}

void TypingIndicatorBubble::on_map() {
  Gtk::DrawingArea::on_map();
  if (!tick_)
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const gint64 now = clock->get_frame_time();
      // Frame times are in microseconds. start_ is set on the first tick and kept across
      // unmapping, so a bubble shown again continues on the same timeline instead of restarting.
      if (!start_) start_ = now;
      seconds_ = (now - start_) / 1e6;
      queue_draw();
      return true;
    });
}
void TypingIndicatorBubble::on_unmap() {
  // Stops the redraws while the bubble is hidden; on_map adds a callback just when tick_ is 0.
  removeTickCallback(*this, tick_);
  Gtk::DrawingArea::on_unmap();
}

}  // namespace vantrel
