#pragma once
// The application-wide floating video window, above every page of the root view. It shows the
// session of pipVideoProvider: a small rounded window that flies in from where the video stood,
// follows drags inside the safe area, grows from its corner grip (1 to 2.5 times the clip's chat
// thumbnail), shows its controls on a tap for 3 s, steps to the gallery's next or previous video,
// and opens into an expanded view on black. It drives the session's video but never destroys
// it; closing it, and signing out, end the session.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>

#include "application/core/media_viewer/pip_video.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class PipVideoOverlay : public Gtk::Overlay {
 public:
  static constexpr int kMotionMs = 360;
  static constexpr int kControlsHideMs = 3000;
  static constexpr int kControlsFadeMs = 280;
  static constexpr double kInset = 12;
  static constexpr double kGrip = 36;
  static constexpr double kShadow = 14;  // the shadow's reach around the floating window

  explicit PipVideoOverlay(Gtk::Widget& content);
  ~PipVideoOverlay() override;

  // What the window shows now.
  bool showing() const;
  bool expanded() const { return expanded_; }
  bool expandedShown() const { return expanded_ && !animating_; }
  bool animating() const { return animating_; }
  bool controlsVisible() const { return controlsVisible_; }
  bool muted() const { return muted_; }
  double scale() const { return scale_; }
  PipRect displayedRect() const;
  double cornerRadius() const;
  // The neighbour the window offers (none: the cell is empty).
  enum class Neighbor { next, previous };
  std::optional<Neighbor> offeredNeighbor() const;

  // The window's moves, as its pointer handling makes them (deltas in pixels).
  void dragBy(double dx, double dy);
  void resizeBy(double dx, double dy);
  // A tap on the window outside its buttons.
  void tapWindow();

  Gtk::Widget& window();
  Gtk::Button& closeButton();
  Gtk::Button& muteButton();
  Gtk::Button& fullscreenButton();
  Gtk::Button& playButton();
  Gtk::Button& backFiveButton();
  Gtk::Button& neighborButton();
  Gtk::Button& floatButton();
  Gtk::Button& expandedPlayButton();
  Gtk::Label& positionClock();
  Gtk::Label& durationClock();

 private:
  PipVideoNotifier& notifier();
  const std::optional<PipSession>& session();
  void onSession(const std::optional<PipSession>& next);
  void bind(const PipSession& session);
  void unbind(bool releaseScreen);
  bool placeIntro();
  PipSize bounds() const;
  PipInsets insets() const;
  PipSize windowSize() const;
  void fitSettledToThumb();
  void animateTo(PipRect target);
  void goFull();
  void goFloat();
  void showControls();
  void hideControls();
  void setControlsVisible(bool on);
  void togglePlay();
  void toggleMute();
  void backFive();
  void onNeighbor();
  platform::Task<void> playClip(int target);
  void syncKeepScreenOn();
  void onVideoTick();
  void refreshControls();
  // The icons and texts of the buttons whose look never changes (again on a new language).
  void labelFixedButtons();
  void relayout();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void ensureTicks();
  bool drawVideo(const Cairo::RefPtr<Cairo::Context>& cr);
  bool drawShadow(const Cairo::RefPtr<Cairo::Context>& cr);
  bool drawTrack(const Cairo::RefPtr<Cairo::Context>& cr);
  void seekTrackAt(double x);
  bool childPosition(Gtk::Widget* child, Gdk::Rectangle& allocation);
  void onPointerBegin(double x, double y);
  void onPointerUpdate();
  void onPointerEnd();

  // The bound controller is the session's; the session owns it.
  VideoController* controller_ = nullptr;
  platform::Subscription controllerChanges_;
  PipSize thumbSize_;
  double scale_ = 1;
  std::optional<PipRect> settled_, animFrom_, animTo_;
  std::optional<PipOffset> floatOffset_;
  bool expanded_ = false;
  bool barrier_ = false;
  bool controlsVisible_ = false;
  bool muted_ = true;
  bool animating_ = false;
  bool switching_ = false;
  bool rewinding_ = false;  // onVideoTick's pause and seek to the start are under way
  bool preferPrevious_ = false;
  double motion_ = 0;
  gint64 motionStart_ = 0;
  double controlsOpacity_ = 0;
  gint64 fadeStart_ = 0;
  guint tick_ = 0;
  platform::Timer hideTimer_;

  // Pointer state of the floating window.
  bool pointerDown_ = false, pointerMoved_ = false, pointerResizes_ = false;
  GtkButton* pressedButton_ = nullptr;
  double lastRootX_ = 0, lastRootY_ = 0;

  // The floating window's widgets, built when the first video comes (most runs never show one).
  struct Parts {
    Gtk::DrawingArea shadow;
    Gtk::EventBox backdrop;
    Gtk::EventBox window;
    Gtk::Overlay frame;
    Gtk::DrawingArea video;
    Gtk::Box floatControls{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box floatTop{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Grid floatGrid;
    Gtk::Button close, mute, fullscreen, play, back5, neighbor;
    Gtk::Box expandedTop{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button xClose, xFloat;
    Gtk::Box expandedBar{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button xPlay, xMute;
    Gtk::Label xPosition, xDuration;
    Gtk::DrawingArea xTrack;
    Glib::RefPtr<Gtk::GestureDrag> pointer;
    Glib::RefPtr<Gtk::GestureDrag> trackDrag;
  };
  std::unique_ptr<Parts> p_;
  Parts& parts();
  platform::state::WatchScope scope_;
  platform::Lifetime life_;
};

}  // namespace vantrel
