/*
 * Draws an upload bar whose motion comes from one frame-clock callback. onTick turns the time
 * since the first frame into a looping value t_ and a one-time entry value enter_, then queues
 * redraws. Track and Rocket keep no state of their own and read the bar's through a reference.
 * setProgress supplies the other input, a known fraction or none, which fillGeometry turns into
 * the filled part of the track.
 */
#include "application/widgets/upload/composer_upload_bar.h"

#include <gdkmm/frameclock.h>
#include <glibmm/markup.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "application/core/chat/bubbles/bubble_effect.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/upload/upload_view_style.h"

namespace vantrel {

using upload_style::roundedRect;
using upload_style::setColor;

namespace {
// Both durations are in milliseconds, while the frame clock counts microseconds; onTick converts
// before using them.
constexpr double kLoopMs = 2800;
constexpr double kEntryMs = 520;
// One row for each third of the loop, each with three gradient colours. The top byte of a colour
// is not read when the stops are built.
constexpr std::uint32_t kPalettes[3][3] = {{0xFF7C6FF0, 0xFF6FB1F0, 0xFF5CCBB4},
                                           {0xFF6FB1F0, 0xFF5CCBB4, 0xFFF38FB6},
                                           {0xFF5CCBB4, 0xFF7C6FF0, 0xFFF6B964}};
}  // namespace

class ComposerUploadBar::Track : public Gtk::DrawingArea {
 public:
  explicit Track(ComposerUploadBar& bar) : bar_(bar) { set_size_request(-1, 7); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = std::max(0, get_allocated_width());
    const double h = 7;
    roundedRect(cr, 0, 0, w, h, h / 2);
    cr->set_source_rgb(0xEE / 255.0, 0xEA / 255.0, 0xFB / 255.0);
    // Keeps the path so that the white outline below follows the same capsule.
    cr->fill_preserve();
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_width(1);
    cr->stroke();
    const auto [left, fill] = fillGeometry(bar_.progress_, w, bar_.t_);
    if (fill <= 0) return true;
    // t_ = 0.5 gives floor(1.5) = 1, the second row. The modulo keeps the index inside the table
    // even if t_ were to reach 1.
    const auto& pal = kPalettes[static_cast<int>(std::floor(3 * bar_.t_)) % 3];
    // The gradient runs from 2t − 1 to 2t + 1 of the capsule (−1 left edge, 1 right edge).
    const double x0 = left + (2 * bar_.t_ - 1 + 1) / 2 * fill;
    const double x1 = left + (2 * bar_.t_ + 1 + 1) / 2 * fill;
    auto grad = Cairo::LinearGradient::create(x0 - fill, 0, x1, 0);
    for (int i = 0; i < 3; ++i) {
      const auto c = pal[i];
      grad->add_color_stop_rgb(i / 2.0, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    }
    roundedRect(cr, left, 0, fill, h, h / 2);
    cr->set_source(grad);
    cr->fill();
    // Shimmer band.
    const double band = 0.35 * fill;
    // For a fill 100 wide the band is 35 wide and its left edge travels from left − 35 to left +
    // 100. It is outside the fill at both ends of the loop, so the restart does not show.
    const double bx = left + 1.35 * fill * bar_.t_ - band;
    auto shine = Cairo::LinearGradient::create(bx, 0, bx + band, 0);
    shine->add_color_stop_rgba(0, 1, 1, 1, 0);
    shine->add_color_stop_rgba(0.5, 1, 1, 1, 0.42);
    shine->add_color_stop_rgba(1, 1, 1, 1, 0);
    // The band is a plain rectangle that can reach past the fill, so it is clipped to the capsule;
    // restore lifts the clip again.
    cr->save();
    roundedRect(cr, left, 0, fill, h, h / 2);
    cr->clip();
    cr->rectangle(bx, 0, band, h);
    cr->set_source(shine);
    cr->fill();
    cr->restore();
    return true;
  }

 private:
  ComposerUploadBar& bar_;
};

class ComposerUploadBar::Rocket : public Gtk::DrawingArea {
 public:
  explicit Rocket(ComposerUploadBar& bar) : bar_(bar) { set_size_request(22, 22); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double t = bar_.t_;
    // The scale swings between 0.76 and 1.0, so the disc of radius 11 never outgrows the 22 pixel
    // area. Moving the origin to the centre first makes both scaling and rotation pivot there.
    const double s = 0.88 + 0.12 * std::sin(2 * M_PI * t);
    cr->translate(11, 11);
    cr->scale(s, s);
    setColor(cr, 0xFF7C6FF0, 0.14);
    cr->arc(0, 0, 11, 0, 2 * M_PI);
    cr->fill();
    cr->rotate(0.7 * M_PI * t);
    setColor(cr, 0xFF7C6FF0, 1.0);
    // A small rocket: body and two fins.
    cr->move_to(0, -6.5);
    cr->curve_to(3, -3, 3, 2, 2, 4);
    cr->line_to(-2, 4);
    cr->curve_to(-3, 2, -3, -3, 0, -6.5);
    cr->fill();
    cr->move_to(-2, 1);
    cr->line_to(-4.5, 5);
    cr->line_to(-1.5, 4);
    cr->fill();
    cr->move_to(2, 1);
    cr->line_to(4.5, 5);
    cr->line_to(1.5, 4);
    cr->fill();
    return true;
  }

 private:
  ComposerUploadBar& bar_;
};

// A known progress fills from the left edge: 0.5 of 200 pixels gives {0, 100}, while 0.01 gives 2,
// raised to the 12 pixel stub. An unknown one gives a moving segment: t = 0.25 on 200 pixels gives
// a fill of 100 at left 31. The stub is capped by the width so that the clamp bounds stay ordered
// on a very narrow track; width 0 gives fill 0.
std::pair<double, double> ComposerUploadBar::fillGeometry(std::optional<double> progress, double width, double t) {
  width = std::max(0.0, width);
  const double stub = std::min(12.0, width);
  if (progress) {
    const double fill = std::clamp(std::clamp(*progress, 0.0, 1.0) * width, stub, width);
    return {0.0, fill};
  }
  const double fill = std::clamp((0.28 + 0.22 * std::sin(2 * M_PI * t)) * width, stub, width);
  // The upper bound keeps the segment's right end inside the track however wide it is at that
  // moment.
  const double left = std::clamp(t * 0.62 * width, 0.0, std::max(0.0, width - fill));
  return {left, fill};
}

// Negative means upwards: a bar 60 high starts 21 pixels above its place and eases to 0.
// Out-of-range clock values are clamped.
double ComposerUploadBar::entryOffset(double enter, double height) {
  return -0.35 * std::max(0.0, height) * (1 - kEaseOutCubic(std::clamp(enter, 0.0, 1.0)));
}

double ComposerUploadBar::entryOpacity(double enter) { return intervalValue(enter, 0.15, 1.0, kEaseOut); }

ComposerUploadBar::ComposerUploadBar(std::function<void()> onCancel, std::function<void()> onBackground,
                                     std::string cancelTooltip, std::string backgroundText)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), onCancel_(std::move(onCancel)), onBackground_(std::move(onBackground)) {
  set_name("composer-upload-bar");
  set_border_width(10);
  upload_style::applyCss(*this,
                         "#composer-upload-bar { background-image: linear-gradient(90deg, rgba(124,111,240,0.08),"
                         " rgba(92,203,180,0.08), rgba(111,177,240,0.08)); border: 1px solid rgba(124,111,240,0.25);"
                         " border-radius: 14px; }");
  rocket_ = std::make_unique<Rocket>(*this);
  track_ = std::make_unique<Track>(*this);
  label_.set_xalign(0);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_hexpand(true);
  background_.set_relief(Gtk::RELIEF_NONE);
  // add_label gives the button the Gtk::Label child that the cast below relies on. The caller's
  // text is escaped there, since an ampersand or angle bracket would break the markup.
  background_.add_label("");
  static_cast<Gtk::Label*>(background_.get_child())
      ->set_markup("<span size=\"11264\" weight=\"bold\" foreground=\"#7c6ff0\">" +
                   Glib::Markup::escape_text(backgroundText) + "</span>");
  background_.signal_clicked().connect([this] {
    if (onBackground_) onBackground_();
  });
  close_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_size_request(32, 32);
  close_.set_tooltip_text(cancelTooltip);
  close_.signal_clicked().connect([this] {
    if (onCancel_) onCancel_();
  });
  line_.pack_start(*rocket_, Gtk::PACK_SHRINK);
  line_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  line_.pack_start(background_, Gtk::PACK_SHRINK);
  line_.pack_start(close_, Gtk::PACK_SHRINK);
  pack_start(line_, Gtk::PACK_SHRINK);
  pack_start(*track_, Gtk::PACK_SHRINK);
  // Transparent until the first tick, so the bar does not flash at full strength before its entry
  // starts.
  set_opacity(0);
  tick_ = add_tick_callback(sigc::mem_fun(*this, &ComposerUploadBar::onTick));
  show_all_children();
}

// The tick handler is bound to this object, so it is removed before the members it uses are
// destroyed.
ComposerUploadBar::~ComposerUploadBar() {
  removeTickCallback(*this, tick_);
}

bool ComposerUploadBar::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // Zero means not started. Counting from the first tick rather than from construction keeps a
  // delay before display from eating into the entry.
  if (!start_) start_ = now;
  const double ms = (now - start_) / 1000.0;
  // For example 3500 ms leaves 700 of the second loop, so t_ is 0.25.
  t_ = std::fmod(ms, kLoopMs) / kLoopMs;
  // Read before enter_ changes, so the tick that reaches 1 still applies the final opacity and
  // position. Later ticks redraw just the rocket and the track.
  const bool wasEntering = enter_ < 1;
  auto settings = Gtk::Settings::get_default();
  // With animations turned off the entry is complete on the first tick; missing settings count as
  // animations on.
  const bool animate = !settings || settings->property_gtk_enable_animations().get_value();
  enter_ = animate ? std::min(1.0, ms / kEntryMs) : 1.0;
  if (wasEntering) {
    set_opacity(entryOpacity(enter_));
    queue_draw();  // the slide is drawn, not laid out: the bar keeps its place
  }
  rocket_->queue_draw();
  track_->queue_draw();
  return true;
}

bool ComposerUploadBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Drawn higher while it enters; the toolkit clips it to the bar's own area, so it slides in
  // from under its top edge.
  cr->save();
  // The box draws its children within this call too, so one translation moves the whole bar.
  cr->translate(0, entryShift());
  Gtk::Box::on_draw(cr);
  cr->restore();
  return true;
}

// No value switches the track to the moving segment. The fraction is stored as given, because
// fillGeometry clamps it.
void ComposerUploadBar::setProgress(std::optional<double> progress, const std::string& label) {
  progress_ = progress;
  label_.set_markup("<span size=\"11776\" weight=\"bold\">" + Glib::Markup::escape_text(label) + "</span>");
  track_->queue_draw();
}

}  // namespace vantrel
