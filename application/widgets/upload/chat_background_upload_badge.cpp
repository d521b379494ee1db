/*
 * Draws a floating upload badge and morphs it between a small box and a queue panel. One clock
 * value, linear_, drives the morph: setMorphClock curves it into t_, from which the opacities, the
 * panel's existence, the scrim and the box's place follow. A tap on the box runs the clock
 * forward, a tap on the scrim runs it back, and onMorphTick advances it frame by frame. Queue
 * changes come in through apply, which refreshes the jobs, ring and panel and closes an open panel
 * once its list is empty. The inner widgets read the badge's state through a reference to their
 * owner.
 */
#include "application/widgets/upload/chat_background_upload_badge.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "application/widgets/upload/upload_view_style.h"

namespace vantrel {

using upload_style::roundedRect;
using upload_style::setColor;

namespace {
constexpr double kRing = 60;

// Without a default settings object animations count as on.
bool animationsOn() {
  auto settings = Gtk::Settings::get_default();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

// A child is measured before it is placed, as the toolkit expects.
void place(Gtk::Widget& child, int x, int y, int width, int height) {
  int minW = 0, natW = 0, minH = 0, natH = 0;
  child.get_preferred_width(minW, natW);
  child.get_preferred_height(minH, natH);
  // At least one pixel each way, so a box rounded down to nothing still gets a valid allocation.
  Gtk::Allocation a(x, y, std::max(1, width), std::max(1, height));
  child.size_allocate(a);
}
}  // namespace

// The collapsed look: the tinted square with the ring, the wobbling arrow and the three lines.
class ChatBackgroundUploadBadge::Shell : public Gtk::DrawingArea {
 public:
  explicit Shell(ChatBackgroundUploadBadge& owner) : owner_(owner) {}
  void setProgress(double p, BadgeRingStyle style) {
    // progress_ starts at -1, so a first call with progress 0 still gets through and paints.
    if (p == progress_ && style == style_) return;  // repaint only on a visible change
    progress_ = p;
    style_ = style;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double radius = uploadBadgeShellRadius(owner_.t_);
    // A radius of zero or less from the geometry falls back to 35.
    roundedRect(cr, 6, 6, std::max(0.0, w - 12), std::max(0.0, h - 12), radius > 0 ? radius : 35);
    setColor(cr, 0xFF1F6B5A, 0.18);
    cr->fill();
    // From here on coordinates are relative to the centre of the square.
    cr->translate(w / 2, h / 2);
    const bool cyan = style_ == BadgeRingStyle::preparingVideo;
    // With a 60 px ring and a 3 px stroke r is 28.5, so the stroke covers 27 to 30 and its inner
    // edge meets the disc of radius 27 filled below.
    const double r = (kRing - 3) / 2;
    cr->set_line_width(3);
    setColor(cr, cyan ? 0xFFB2EBF2 : 0xFFFFE894, cyan ? 0.45 : 0.28);
    cr->arc(0, 0, r, 0, 2 * M_PI);
    cr->stroke();
    // Progress 0, like the initial -1, leaves just the pale track.
    if (progress_ > 0) {
      setColor(cr, cyan ? 0xFF26C6DA : 0xFFFFEB3B, 0.95);
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      // Starts at twelve o'clock and runs clockwise, since y grows downwards: progress 0.25 ends
      // at angle 0, three o'clock.
      cr->arc(0, 0, r, -M_PI / 2, -M_PI / 2 + std::clamp(progress_, 0.0, 1.0) * 2 * M_PI);
      cr->stroke();
    }
    setColor(cr, 0xFF12463B, 0.92);
    cr->arc(0, 0, 27, 0, 2 * M_PI);
    cr->fill();
    const std::string speed = owner_.speedText();
    const double v = owner_.wobbleT_;
    // Draws one centred line with its top at y and returns the height it took, so the caller can
    // stack the next one. A text 80 px wide and 16 high is scaled by 0.625 to 50 by 10.
    auto line = [&](const std::string& text, double pt, bool bold, double y) {
      auto layout = create_pango_layout(text);
      Pango::FontDescription font;
      font.set_size(static_cast<int>(pt * PANGO_SCALE));
      if (bold) font.set_weight(Pango::WEIGHT_BOLD);
      layout->set_font_description(font);
      int lw = 0, lh = 0;
      layout->get_pixel_size(lw, lh);
      const double scale = lw > 50 ? 50.0 / lw : 1.0;  // shrunk to fit the disc
      cr->save();
      cr->translate(-lw * scale / 2, y);
      cr->scale(scale, scale);
      cr->set_source_rgb(1, 1, 1);
      layout->show_in_cairo_context(cr);
      cr->restore();
      return lh * scale;
    };
    // The arrow wobbles with the 800 ms clock.
    cr->save();
    // Bobs 1.75 px either way around 16 px above the centre, while the tilt stays within 0.09 rad.
    cr->translate(0, -16 + 1.75 * std::sin(2 * M_PI * v));
    cr->rotate(0.09 * std::sin(1.35 * 2 * M_PI * v));
    cr->set_source_rgb(1, 1, 1);
    // When there is a speed line, the arrow and the other two texts shrink to make room for it.
    const double a = speed.empty() ? 6 : 5;
    cr->move_to(0, -a);
    cr->line_to(a, 0);
    cr->line_to(-a, 0);
    cr->close_path();
    cr->fill();
    cr->rectangle(-a / 3, 0, 2 * a / 3, a);
    cr->fill();
    cr->restore();
    double y = -9;
    y += line(owner_.counterText(), speed.empty() ? 10 : 9, true, y);
    y += line(owner_.phaseText(), speed.empty() ? 7 : 6.5, false, y);
    if (!speed.empty()) line(speed, 6, false, y);
    return true;
  }

 private:
  ChatBackgroundUploadBadge& owner_;
  double progress_ = -1;
  BadgeRingStyle style_ = BadgeRingStyle::idle;
};

// The morphing box: its own window, so it takes the pointer above the scrim and its children
// are clipped to its rounded shape. It holds the shell and, late in the morph, the panel.
class ChatBackgroundUploadBadge::Box : public Gtk::Fixed {
 public:
  explicit Box(ChatBackgroundUploadBadge& owner) : owner_(owner) {
    set_has_window(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::BUTTON1_MOTION_MASK);
  }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override {
    // The base class is not called: it would give children their own preferred size, while here
    // they fill the box. They start at 0, 0 because the box's window is their origin.
    set_allocation(a);
    if (get_realized()) get_window()->move_resize(a.get_x(), a.get_y(), a.get_width(), a.get_height());
    for (auto* child : get_children())
      if (child->get_visible()) place(*child, 0, 0, a.get_width(), a.get_height());
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->save();
    roundedRect(cr, 0, 0, get_allocated_width(), get_allocated_height(), uploadBadgeMorphRadius(owner_.t_));
    cr->clip();
    Gtk::Fixed::on_draw(cr);
    cr->restore();
    return true;
  }
  bool on_button_press_event(GdkEventButton* e) override {
    // A double click also sends a GDK_2BUTTON_PRESS event; it is ignored, so each press is counted
    // once.
    if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
    // Root coordinates, because the box's window moves with the drag and positions relative to it
    // would shift under the pointer.
    owner_.onBoxPress(e->x_root, e->y_root);
    return true;
  }
  bool on_motion_notify_event(GdkEventMotion* e) override {
    owner_.onBoxMotion(e->x_root, e->y_root);
    return true;
  }
  bool on_button_release_event(GdkEventButton* e) override {
    if (e->button != 1) return false;
    owner_.onBoxRelease();
    return true;
  }

 private:
  ChatBackgroundUploadBadge& owner_;
};

// Dims the host while the box is open or moving and closes the panel on a tap.
class ChatBackgroundUploadBadge::Scrim : public Gtk::EventBox {
 public:
  explicit Scrim(ChatBackgroundUploadBadge& owner) : owner_(owner) {
    set_visible_window(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgba(0, 0, 0, uploadBadgeScrimAlpha(owner_.t_));
    cr->paint();
    return true;
  }
  // Swallowed so the press does not travel on to the host; the panel closes on the release.
  bool on_button_press_event(GdkEventButton*) override { return true; }
  bool on_button_release_event(GdkEventButton* e) override {
    if (e->button == 1) owner_.closePanel();
    return true;
  }

 private:
  ChatBackgroundUploadBadge& owner_;
};

ChatBackgroundUploadBadge::ChatBackgroundUploadBadge(platform::state::ProviderContainer& container,
                                                     std::string conversationId, double topInset)
    : scope_(container), conversationId_(std::move(conversationId)), topInset_(topInset) {
  set_name("chat-upload-badge");
  scrim_ = std::make_unique<Scrim>(*this);
  box_ = std::make_unique<Box>(*this);
  shell_ = std::make_unique<Shell>(*this);
  put(*scrim_, 0, 0);
  put(*box_, 0, 0);
  box_->put(*shell_, 0, 0);
  shell_->show();
  box_->show();
  // The scrim and the badge both ignore a host's show_all: setMorphClock shows the scrim and
  // syncVisibility the badge.
  scrim_->set_no_show_all(true);
  set_no_show_all(true);
  const auto& now = scope_.watch(mediaUploadQueueProvider, [this](const MediaUploadJobList& next) { apply(next); });
  apply(now);
}

// The tick callbacks use this object's members, so they are removed while those still exist. The
// panel goes before the box that holds it.
ChatBackgroundUploadBadge::~ChatBackgroundUploadBadge() {
  removeTickCallback(*this, wobble_);
  removeTickCallback(*this, morphTick_);
  panel_.reset();
}

Gtk::Widget& ChatBackgroundUploadBadge::boxWidget() { return *box_; }
Gtk::Widget& ChatBackgroundUploadBadge::scrimWidget() { return *scrim_; }

void ChatBackgroundUploadBadge::setTopInset(double inset) {
  topInset_ = inset;
  // A new allocation is enough to run layout again: the preferred size is zero whatever the insets
  // are.
  gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

void ChatBackgroundUploadBadge::setKeyboardInset(double inset) {
  keyboardInset_ = inset;
  gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

std::string ChatBackgroundUploadBadge::counterText() const {
  // Reached while an emptied panel is still morphing shut.
  if (jobs_.empty()) return "0/0";
  const int completed = platform::state::notifierOf(scope_.container(), mediaUploadQueueProvider).completedCount();
  return badgeCounter(completed, jobs_.size());
}
std::string ChatBackgroundUploadBadge::phaseText() const {
  // expanded_ stays true until the closing run has ended, so the text changes to the collapsed
  // progress only then.
  const double p = expanded_ ? badgeActiveProgress(jobs_) : badgeCollapsedProgress(jobs_);
  return badgePhaseSubline(jobs_, p);
}
std::string ChatBackgroundUploadBadge::speedText() const { return badgeSpeedLine(jobs_); }

void ChatBackgroundUploadBadge::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;  // it fills whatever layer it is put in
}
void ChatBackgroundUploadBadge::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void ChatBackgroundUploadBadge::on_size_allocate(Gtk::Allocation& allocation) {
  // The base class would put the children back at their put() positions, so layout places them
  // instead.
  set_allocation(allocation);
  layout();
}

void ChatBackgroundUploadBadge::layout() {
  const auto a = get_allocation();
  const double w = a.get_width(), h = a.get_height();
  const auto band = uploadBadgeBand(topInset_, h);
  // The badge's own size stands in for the screen until it sits in a real window; get_toplevel can
  // return a plain widget before that, hence the second check.
  UploadPanelHost host{w, h, w, h, keyboardInset_};
  if (auto* top = get_toplevel(); top && top->get_is_toplevel()) {
    host.screenWidth = top->get_allocated_width();
    host.screenHeight = top->get_allocated_height();
  }
  const auto badge = uploadBadgeCollapsedBox(band, w, dragX_, dragY_);
  // At rest the drag offset alone moves the box. Once t_ is above 0 the box lies between that
  // place and the panel's, which depends on the job count.
  placed_ = t_ > 0 ? uploadBadgeMorphBox(badge, uploadPanelBox(band, host, jobs_.size()), t_) : badge;
  // The children sit in the parent's window: the badge has none of its own.
  if (scrim_->get_visible()) place(*scrim_, a.get_x(), a.get_y(), a.get_width(), a.get_height());
  place(*box_, a.get_x() + static_cast<int>(std::lround(placed_.x)), a.get_y() + static_cast<int>(std::lround(placed_.y)),
        static_cast<int>(std::lround(placed_.width)), static_cast<int>(std::lround(placed_.height)));
}

// Does nothing while expanded_ is set, and that includes a closing run that has not ended.
void ChatBackgroundUploadBadge::openPanel() {
  if (expanded_) return;
  expanded_ = true;
  pressed_ = dragging_ = false;
  // expanded_ alone is enough to show the badge, even without jobs. This comes before runMorph,
  // which animates only a mapped widget.
  syncVisibility();
  runMorph(true);
}

void ChatBackgroundUploadBadge::closePanel() {
  // Both are checked because an opening run has expanded_ set while t_ is still 0 before its first
  // step.
  if (t_ == 0 && !expanded_) return;
  runMorph(false);
}

// Starts a run, or turns the current one, from wherever the clock stands. A tick callback already
// in place is kept and simply gets a new starting point and direction.
void ChatBackgroundUploadBadge::runMorph(bool forward) {
  if (!morphTick_) openingCurve_ = forward;  // a run that turns keeps its curve, so nothing jumps
  opening_ = forward;
  runFrom_ = linear_;
  // Zero means that the first tick supplies the start time.
  runStart_ = 0;
  // An unmapped widget gets no frames, so a run there would not finish; the clock jumps to its end
  // instead and the end handler runs at once.
  if (!animationsOn() || !get_mapped()) {
    removeTickCallback(*this, morphTick_);
    setMorphClock(forward ? 1 : 0);
    onMorphEnd();
    return;
  }
  if (!morphTick_) morphTick_ = add_tick_callback(sigc::mem_fun(*this, &ChatBackgroundUploadBadge::onMorphTick));
}

// Frame time is in microseconds, hence the division to milliseconds and then to a share of the
// run. A close begun at 0.4 gives 0.3 after a tenth of the duration and stops at 0.
bool ChatBackgroundUploadBadge::onMorphTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (!runStart_) runStart_ = now;
  const double step = (now - runStart_) / 1000.0 / kUploadBadgeMorphMs;
  const double linear = opening_ ? std::min(1.0, runFrom_ + step) : std::max(0.0, runFrom_ - step);
  setMorphClock(linear);
  if (opening_ ? linear < 1 : linear > 0) return true;
  // Returning false removes the callback, so its id is cleared by hand. A stale id would keep
  // drags blocked and stop the next run from adding a tick.
  morphTick_ = 0;
  onMorphEnd();
  return false;
}

// The one place that writes linear_ and t_. t_ comes first because all the steps below, and the
// drawing and layout they queue, are derived from it.
void ChatBackgroundUploadBadge::setMorphClock(double linear) {
  linear_ = linear;
  t_ = uploadBadgeMorphCurve(linear, openingCurve_);
  const double shell = uploadBadgeShellOpacity(t_);
  shell_->set_opacity(shell);
  // Hidden once fully transparent, when the panel has taken over the box.
  shell_->set_visible(shell > 0);
  if (uploadPanelBuilt(t_) && !panel_) {
    panel_ = std::make_unique<ChatUploadQueuePanel>(
        [this](const std::string& id) { platform::state::notifierOf(scope_.container(), mediaUploadQueueProvider).cancel(id); },
        [this] {
          platform::state::notifierOf(scope_.container(), mediaUploadQueueProvider)
              .cancelActiveForConversation(conversationId_);
        });
    // Filled before it is shown: apply only updates a panel that already exists.
    panel_->setJobs(jobs_);
    box_->put(*panel_, 0, 0);
    panel_->show();
  } else if (!uploadPanelBuilt(t_) && panel_) {
    // Destroying the widget also takes it out of the box.
    panel_.reset();
  }
  if (panel_) panel_->set_opacity(uploadPanelOpacity(t_));
  if (t_ > 0 && !scrim_->get_visible()) {
    scrim_->show();
    // Shown later than the box, the scrim would stack above it and take its taps.
    if (auto window = scrim_->get_window(); window && scrim_->get_realized()) window->lower();
  } else if (t_ <= 0 && scrim_->get_visible()) {
    scrim_->hide();
  }
  scrim_->queue_draw();
  box_->queue_draw();
  gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

// Opening leaves nothing to tidy. After closing, the badge hides as well if no jobs are left.
void ChatBackgroundUploadBadge::onMorphEnd() {
  if (opening_) return;
  expanded_ = false;
  syncVisibility();
}

void ChatBackgroundUploadBadge::onBoxPress(double rootX, double rootY) {
  pressed_ = true;
  dragging_ = false;
  pressX_ = lastX_ = rootX;
  pressY_ = lastY_ = rootY;
}

void ChatBackgroundUploadBadge::onBoxMotion(double rootX, double rootY) {
  if (!pressed_) return;
  if (!dragging_) {
    int threshold = 8;
    if (auto settings = Gtk::Settings::get_default()) threshold = settings->property_gtk_dnd_drag_threshold().get_value();
    // With a threshold of 8, a move of 3 by 4 px is 5 long and still a tap, while 6 by 8 is 10
    // long and starts a drag.
    if (std::hypot(rootX - pressX_, rootY - pressY_) < threshold) return;
    dragging_ = true;  // the drag starts here: the slop is not applied
    lastX_ = rootX;
    lastY_ = rootY;
    return;
  }
  const double dx = rootX - lastX_, dy = rootY - lastY_;
  // Updated even when the drag is refused below, so a later accepted move adds only its own
  // distance.
  lastX_ = rootX;
  lastY_ = rootY;
  // No drag while open or while the box morphs.
  if (expanded_ || morphTick_ || t_ != 0) return;
  dragX_ += dx;
  dragY_ += dy;
  gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
}

void ChatBackgroundUploadBadge::onBoxRelease() {
  // Read before the flags are cleared. A release after a drag does not open the panel, nor does
  // one while the morph is under way.
  const bool tap = pressed_ && !dragging_;
  pressed_ = dragging_ = false;
  if (tap && t_ == 0) openPanel();
}

void ChatBackgroundUploadBadge::syncVisibility() {
  const bool visible = badgeShown();
  set_visible(visible);
  // The wobble callback exists only while the badge is visible, so a hidden badge asks for no
  // frames.
  if (visible && !wobble_) {
    wobble_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      // Turns microseconds into a phase from 0 up to 1: a frame time of 1,000,000 is 1000 ms,
      // which leaves 200 of 800 and gives 0.25.
      wobbleT_ = std::fmod(clock->get_frame_time() / 1000.0, 800.0) / 800.0;
      shell_->queue_draw();
      return true;
    });
  } else if (!visible && wobble_) {
    removeTickCallback(*this, wobble_);
    wobbleT_ = 0;
  }
}

void ChatBackgroundUploadBadge::apply(const MediaUploadJobList& all) {
  // Replaced first, since visibility, ring, texts and panel height are all worked out from jobs_.
  jobs_ = activeChatUploadJobs(all, conversationId_);
  syncVisibility();
  shell_->setProgress(badgeCollapsedProgress(jobs_), badgeRingStyle(jobs_));
  // setProgress skips the repaint when the ring is unchanged, but the counter, phase or speed text
  // may still differ.
  shell_->queue_draw();
  if (panel_) panel_->setJobs(jobs_);
  gtk_widget_queue_allocate(GTK_WIDGET(gobj()));  // the panel's height follows the job count
  if (expanded_ && jobs_.empty()) {
    // After this frame, so the panel's last state is drawn once; only if the badge still exists.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<void>(life_.token())] {
      // The idle call can outlive the badge, so the token is tested before any member is touched.
      if (!alive.expired()) closePanel();
    });
  }
}

}  // namespace vantrel
