#pragma once
// The quick offer's floating card: a small "phone" frame tilted by 0.11 rad holding the offered
// picture, a close button on its corner and a send button beside it. A tap on the picture edits,
// a horizontal drag of 90 px or more flings the card out and dismisses it, a shorter one snaps
// back. The card moves as a whole: its parent places it at its resting place plus `offset()`.
#include <functional>
#include <optional>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include "application/core/media/media_quick_offer.h"

namespace vantrel {

struct MediaQuickOfferActions {
  std::function<void()> dismiss;
  std::function<void()> send;
  std::function<void()> edit;
  std::function<void()> missingFile;  // the picture failed to load
};

class MediaQuickOfferOverlay : public Gtk::DrawingArea {
 public:
  static constexpr int kBoxWidth = 184, kBoxHeight = 290;
  // Room above the box for the close button, which reaches past the tilted frame.
  static constexpr int kTopRoom = 20;

  explicit MediaQuickOfferOverlay(MediaQuickOfferActions actions);
  ~MediaQuickOfferOverlay() override;

  void setOffer(const MediaQuickOffer& offer);
  const std::optional<MediaQuickOffer>& offer() const { return offer_; }

  double offset() const { return offset_; }
  bool flinging() const { return flinging_; }
  bool animating() const { return tick_ != 0; }
  bool pictureLoaded() const { return bool(picture_); }
  // Emitted when the drag offset moves (the parent places the card anew).
  sigc::signal<void>& signalOffsetChanged() { return offsetChanged_; }

  // Where the controls sit, in the widget's coordinates (tests tap these as a user would).
  struct Point {
    double x, y;
  };
  Point closeCentre() const;
  Point sendCentre() const;
  Point pictureCentre() const;
  // A tap (press and release without moving) at a point of the widget.
  void tapAt(double x, double y);
  // A horizontal drag to `offset`, then its end.
  void dragTo(double offset);
  void endDrag();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  void loadPicture();
  void setOffset(double v);
  void animateTo(double target, double ms, bool easeIn, std::function<void()> done);
  void stopAnimation();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  MediaQuickOfferActions actions_;
  std::optional<MediaQuickOffer> offer_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  bool missingReported_ = false;
  double offset_ = 0;
  bool flinging_ = false;
  // The running animation.
  guint tick_ = 0;
  gint64 animStart_ = 0;
  double animFrom_ = 0, animTo_ = 0, animMs_ = 0;
  bool animEaseIn_ = false;
  std::function<void()> animDone_;
  // The pointer held on the card.
  bool pressed_ = false, dragging_ = false;
  double pressX_ = 0, pressY_ = 0, pressRootX_ = 0, pressOffset_ = 0;
  sigc::signal<void> offsetChanged_;
  sigc::connection missingIdle_;
};

}  // namespace vantrel
