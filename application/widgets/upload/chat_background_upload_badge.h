#pragma once
// The floating badge of a chat's background uploads: a progress ring with the job counter, a
// phase word and the speed, shown while the conversation has active jobs. It fills the host's
// overlay layer and places its own box: collapsed at the end edge, where a drag moves it; a tap
// morphs the box into the queue panel over a dimming scrim, and a tap on the scrim (or the list
// emptying) morphs it back. The host adds it with input passing through, so only the box and the
// scrim take taps.
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>

#include <memory>
#include <string>
#include <utility>

#include "application/core/upload/media_upload_job.h"
#include "application/widgets/upload/chat_upload_queue_panel.h"
#include "application/widgets/upload/upload_badge_geometry.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatBackgroundUploadBadge : public Gtk::Fixed {
 public:
  // `topInset`: from the top of the host area to the bottom of the chat header.
  ChatBackgroundUploadBadge(platform::state::ProviderContainer& container, std::string conversationId,
                            double topInset = 0);
  ~ChatBackgroundUploadBadge() override;

  void setTopInset(double inset);
  // The soft keyboard's height at the bottom of the window (0 when closed).
  void setKeyboardInset(double inset);

  void openPanel();
  void closePanel();
  bool expanded() const { return expanded_; }
  bool badgeShown() const { return !jobs_.empty() || expanded_; }
  // The morph's curved value (0 collapsed, 1 expanded) and whether its clock runs.
  double morph() const { return t_; }
  bool morphRunning() const { return morphTick_ != 0; }
  // The box as last placed, in the badge's own coordinates.
  UploadBadgeRect box() const { return placed_; }
  std::pair<double, double> dragOffset() const { return {dragX_, dragY_}; }

  std::string counterText() const;
  std::string phaseText() const;
  std::string speedText() const;
  // The panel exists only in the second half of the morph and while expanded.
  ChatUploadQueuePanel* panel() { return panel_.get(); }
  Gtk::Widget& boxWidget();
  Gtk::Widget& scrimWidget();

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  class Shell;
  class Box;
  class Scrim;
  void apply(const MediaUploadJobList& all);
  void syncVisibility();
  void runMorph(bool forward);
  bool onMorphTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void setMorphClock(double linear);
  void onMorphEnd();
  void onBoxPress(double rootX, double rootY);
  void onBoxMotion(double rootX, double rootY);
  void onBoxRelease();
  void layout();

  platform::state::WatchScope scope_;
  std::string conversationId_;
  double topInset_ = 0;
  double keyboardInset_ = 0;
  MediaUploadJobList jobs_;
  bool expanded_ = false;
  double dragX_ = 0, dragY_ = 0;
  // The pointer on the box: where it went down, the last position applied to the drag, and
  // whether it has moved far enough to be a drag instead of a tap.
  bool pressed_ = false, dragging_ = false;
  double pressX_ = 0, pressY_ = 0, lastX_ = 0, lastY_ = 0;
  std::unique_ptr<Scrim> scrim_;
  std::unique_ptr<Box> box_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<ChatUploadQueuePanel> panel_;
  UploadBadgeRect placed_;
  guint wobble_ = 0;
  double wobbleT_ = 0;
  guint morphTick_ = 0;
  double linear_ = 0;  // the morph clock, 0..1
  double t_ = 0;       // its curved value
  bool opening_ = true;       // the clock's direction
  bool openingCurve_ = true;  // the curve in use: kept when the direction turns mid-run
  double runFrom_ = 0;
  gint64 runStart_ = 0;
  platform::Lifetime life_;
};

}  // namespace vantrel
