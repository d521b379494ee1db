/*
 * Shows a small dark pill over a pending media message and keeps it in step with that message's
 * upload job. The queue listener and setMessage() both look the job up with
 * pendingMediaUploadJob(), store it in job_ and then call apply(), which sets visibility, percent
 * text and margins and finally refreshes the Indicator. The Indicator keeps no copy of the job but
 * reads job_ through its owner, so job_ has to be current before apply() runs.
 */
#include "application/widgets/upload/pending_media_send_overlay.h"

#include <gdkmm/frameclock.h>

#include <algorithm>
#include <cmath>

#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "application/widgets/upload/upload_view_style.h"

namespace vantrel {

// Holds a plain reference to the pill that owns it through indicator_. That member is declared
// after job_, so the indicator is destroyed before the data it reads.
class PendingMediaSendOverlay::Indicator : public Gtk::DrawingArea {
 public:
  explicit Indicator(PendingMediaSendOverlay& owner) : owner_(owner) { set_size_request(16, 16); }
  ~Indicator() override { stopSpin(); }
  void update() {
    // Spins while the progress is missing or at most 2%. on_draw() tests the same 0.02, and the
    // two must agree, or the short arc would stand still or the tick would run behind a
    // determinate ring.
    const bool spin = owner_.running() && (!owner_.job_->progress || *owner_.job_->progress <= 0.02);
    if (spin && !tick_) {
      tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& c) {
        // Frame time is in microseconds, so the arc turns once per second: 2,250,000 gives 4.5 pi,
        // which fmod reduces to 0.5 pi, a quarter turn.
        angle_ = std::fmod(c->get_frame_time() / 1e6 * 2 * M_PI, 2 * M_PI);
        queue_draw();
        return true;
      });
    } else if (!spin) {
      stopSpin();
    }
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double c = 8;
    // running() is false without a job, so the dereference of job_ further down is reached only
    // when one is set.
    if (!owner_.running()) {
      // Scheduled send: a clock face with an arrow.
      cr->set_source_rgb(1, 1, 1);
      cr->set_line_width(1.6);
      cr->arc(c, c, 6, 0.25 * M_PI, 1.9 * M_PI);
      cr->stroke();
      cr->move_to(c, c - 3.5);
      cr->line_to(c, c);
      cr->line_to(c + 2.5, c + 1.5);
      cr->stroke();
      cr->move_to(c + 6.5, c + 1);
      cr->line_to(c + 4, c + 4.5);
      cr->line_to(c + 7.5, c + 4.5);
      cr->close_path();
      cr->fill();
      return true;
    }
    cr->set_line_width(2);
    cr->set_source_rgba(1, 1, 1, 0.22);
    cr->arc(c, c, 7, 0, 2 * M_PI);
    cr->stroke();
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    const auto& p = owner_.job_->progress;
    if (p && *p > 0.02) {
      // Starts at twelve o'clock and grows clockwise; a progress of 0.25 ends at angle 0, three
      // o'clock. The cap at 1.0 stops an overshooting value from passing a full turn.
      cr->arc(c, c, 7, -M_PI / 2, -M_PI / 2 + std::min(1.0, *p) * 2 * M_PI);
    } else {
      cr->arc(c, c, 7, angle_, angle_ + 1.4 * M_PI / 2);
    }
    cr->stroke();
    return true;
  }

 private:
  void stopSpin() {
    removeTickCallback(*this, tick_);
  }
  PendingMediaSendOverlay& owner_;
  guint tick_ = 0;
  double angle_ = 0;
};

PendingMediaSendOverlay::PendingMediaSendOverlay(platform::state::ProviderContainer& container, Message message,
                                                 std::string conversationId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6),
      scope_(container),
      message_(std::move(message)),
      conversationId_(std::move(conversationId)) {
  set_name("pending-media-pill");
  set_halign(Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_END);
  set_margin_end(8);
  set_margin_bottom(8);
  upload_style::applyCss(*this,
                         "#pending-media-pill { background-color: rgba(0,0,0,0.52); border: 1px solid"
                         " rgba(255,255,255,0.18); border-radius: 999px; padding: 6px; }");
  indicator_ = std::make_unique<Indicator>(*this);
  pack_start(*indicator_, Gtk::PACK_SHRINK);
  pack_start(label_, Gtk::PACK_SHRINK);
  show_all_children();
  // Set after show_all_children(), so a later show_all() from a parent cannot reveal a label that
  // apply() has hidden.
  label_.set_no_show_all(true);
  // Queue changes that do not change this message's job do not reach the pill.
  scope_.listen(mediaUploadQueueProvider, [this](const MediaUploadJobList*, const MediaUploadJobList& next) {
    auto found = pendingMediaUploadJob(conversationId_, next, message_);
    if (found != job_) {
      job_ = std::move(found);
      apply(next);
    }
  });
  job_ = pendingMediaUploadJob(conversationId_, scope_.read(mediaUploadQueueProvider), message_);
  apply(scope_.read(mediaUploadQueueProvider));
}

// Defaulted here because the unique_ptr needs the complete Indicator type, which the header only
// declares.
PendingMediaSendOverlay::~PendingMediaSendOverlay() = default;

void PendingMediaSendOverlay::setMessage(Message message) {
  message_ = std::move(message);
  job_ = pendingMediaUploadJob(conversationId_, scope_.read(mediaUploadQueueProvider), message_);
  // Runs even when the job is unchanged, since the pill's visibility also depends on the message's
  // pending and failed flags.
  apply(scope_.read(mediaUploadQueueProvider));
}

bool PendingMediaSendOverlay::running() const {
  return job_ && (job_->phase == MediaUploadPhase::preparing || job_->phase == MediaUploadPhase::uploading ||
                  job_->phase == MediaUploadPhase::finalizing);
}

std::optional<long long> PendingMediaSendOverlay::percent() const {
  if (!job_ || !job_->progress) return std::nullopt;
  // Clamped before rounding, so the text stays within 0 to 100; 0.374 gives 37.
  return std::llround(std::clamp(*job_->progress, 0.0, 1.0) * 100);
}

// Works from message_ and job_, not from the list passed in. A percent is shown only while the job
// runs, so a waiting job with a progress value still gets the bare clock.
void PendingMediaSendOverlay::apply(const MediaUploadJobList&) {
  set_visible(message_.pending && !message_.failed);
  const auto p = percent();
  const bool withText = running() && p;
  label_.set_visible(withText);
  if (withText) {
    // Pango counts size in 1024ths of a point, so 11264 is 11 pt. Tabular figures keep the pill
    // from jittering as digits change.
    label_.set_markup("<span size=\"11264\" weight=\"bold\" foreground=\"#ffffff\" font_features=\"tnum\">" +
                      std::to_string(*p) + "%</span>");
  }
  set_margin_start(0);
  indicator_->set_margin_start(withText ? 2 : 0);
  label_.set_margin_end(withText ? 2 : 0);
  indicator_->update();
}

}  // namespace vantrel
