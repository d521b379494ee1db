#include "application/widgets/upload/chat_background_upload_badge.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>

#include <cmath>

#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "application/widgets/upload/upload_view_style.h"

namespace vantrel {

using upload_style::roundedRect;
using upload_style::setColor;

class ChatBackgroundUploadBadge::Ring : public Gtk::DrawingArea {
 public:
  explicit Ring(ChatBackgroundUploadBadge& owner) : owner_(owner) { set_size_request(82, 82); }
  void setProgress(double p, BadgeRingStyle style) {
    if (p == progress_ && style == style_) return;  // repaint only on a visible change
    progress_ = p;
    style_ = style;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->translate(6, 6);
    roundedRect(cr, 0, 0, 70, 70, 35);
    setColor(cr, 0xFF1F6B5A, 0.18);
    cr->fill();
    const bool cyan = style_ == BadgeRingStyle::preparingVideo;
    const double c = 35, r = (60 - 3) / 2.0;
    cr->set_line_width(3);
    setColor(cr, cyan ? 0xFFB2EBF2 : 0xFFFFE894, cyan ? 0.45 : 0.28);
    cr->arc(c, c, r, 0, 2 * M_PI);
    cr->stroke();
    if (progress_ > 0) {
      setColor(cr, cyan ? 0xFF26C6DA : 0xFFFFEB3B, 0.95);
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      cr->arc(c, c, r, -M_PI / 2, -M_PI / 2 + std::clamp(progress_, 0.0, 1.0) * 2 * M_PI);
      cr->stroke();
    }
    setColor(cr, 0xFF12463B, 0.92);
    cr->arc(c, c, 27, 0, 2 * M_PI);
    cr->fill();
    const std::string speed = owner_.speedText();
    const double v = owner_.wobbleT_;
    auto line = [&](const std::string& text, double pt, bool bold, double y) {
      auto layout = create_pango_layout(text);
      Pango::FontDescription font;
      font.set_size(static_cast<int>(pt * PANGO_SCALE));
      if (bold) font.set_weight(Pango::WEIGHT_BOLD);
      layout->set_font_description(font);
      int w = 0, h = 0;
      layout->get_pixel_size(w, h);
      const double scale = w > 50 ? 50.0 / w : 1.0;
      cr->save();
      cr->translate(c - w * scale / 2, y);
      cr->scale(scale, scale);
      cr->set_source_rgb(1, 1, 1);
      layout->show_in_cairo_context(cr);
      cr->restore();
      return h * scale;
    };
    // The arrow wobbles with the 800 ms clock.
    cr->save();
    cr->translate(c, 19 + 1.75 * std::sin(2 * M_PI * v));
    cr->rotate(0.09 * std::sin(1.35 * 2 * M_PI * v));
    cr->set_source_rgb(1, 1, 1);
    const double a = speed.empty() ? 6 : 5;
    cr->move_to(0, -a);
    cr->line_to(a, 0);
    cr->line_to(-a, 0);
    cr->close_path();
    cr->fill();
    cr->rectangle(-a / 3, 0, 2 * a / 3, a);
    cr->fill();
    cr->restore();
    double y = 26;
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

ChatBackgroundUploadBadge::ChatBackgroundUploadBadge(platform::state::ProviderContainer& container,
                                                     std::string conversationId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      scope_(container),
      conversationId_(std::move(conversationId)),
      panel_([this](const std::string& id) { platform::state::notifierOf(scope_.container(), mediaUploadQueueProvider).cancel(id); },
             [this] {
               platform::state::notifierOf(scope_.container(), mediaUploadQueueProvider)
                   .cancelActiveForConversation(conversationId_);
             }) {
  set_halign(Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_CENTER);
  set_margin_end(12);
  ring_ = std::make_unique<Ring>(*this);
  tap_.add(*ring_);
  tap_.set_halign(Gtk::ALIGN_END);
  tap_.signal_button_release_event().connect([this](GdkEventButton*) {
    openPanel();
    return true;
  });
  pack_start(tap_, Gtk::PACK_SHRINK);
  panel_.set_size_request(320, -1);
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
  revealer_.set_transition_duration(520);
  revealer_.add(panel_);
  pack_start(revealer_, Gtk::PACK_SHRINK);
  show_all_children();
  set_no_show_all(true);
  const auto& now = scope_.watch(mediaUploadQueueProvider, [this](const MediaUploadJobList& next) { apply(next); });
  apply(now);
}

ChatBackgroundUploadBadge::~ChatBackgroundUploadBadge() {
  if (wobble_) remove_tick_callback(wobble_);
}

std::string ChatBackgroundUploadBadge::counterText() const {
  if (jobs_.empty()) return "0/0";
  const int completed = platform::state::notifierOf(scope_.container(), mediaUploadQueueProvider).completedCount();
  return badgeCounter(completed, jobs_.size());
}
std::string ChatBackgroundUploadBadge::phaseText() const {
  const double p = expanded_ ? badgeActiveProgress(jobs_) : badgeCollapsedProgress(jobs_);
  return badgePhaseSubline(jobs_, p);
}
std::string ChatBackgroundUploadBadge::speedText() const { return badgeSpeedLine(jobs_); }

void ChatBackgroundUploadBadge::openPanel() {
  if (expanded_) return;
  expanded_ = true;
  tap_.hide();
  panel_.setJobs(jobs_);
  revealer_.set_reveal_child(true);
}

void ChatBackgroundUploadBadge::closePanel() {
  if (!expanded_) return;
  expanded_ = false;
  revealer_.set_reveal_child(false);
  tap_.set_visible(!jobs_.empty());
  set_visible(badgeShown());
}

void ChatBackgroundUploadBadge::apply(const MediaUploadJobList& all) {
  jobs_ = activeChatUploadJobs(all, conversationId_);
  const bool visible = badgeShown();
  set_visible(visible);
  if (visible && !wobble_) {
    wobble_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      wobbleT_ = std::fmod(clock->get_frame_time() / 1000.0, 800.0) / 800.0;
      ring_->queue_draw();
      return true;
    });
  } else if (!visible && wobble_) {
    remove_tick_callback(wobble_);
    wobble_ = 0;
    wobbleT_ = 0;
  }
  ring_->setProgress(badgeCollapsedProgress(jobs_), badgeRingStyle(jobs_));
  ring_->queue_draw();
  if (expanded_) {
    panel_.setJobs(jobs_);
    if (jobs_.empty()) {
      // After this frame, so the panel's last state is drawn once.
      Glib::signal_idle().connect_once(sigc::mem_fun(*this, &ChatBackgroundUploadBadge::closePanel));
    }
  } else {
    tap_.set_visible(!jobs_.empty());
  }
}

}  // namespace vantrel
