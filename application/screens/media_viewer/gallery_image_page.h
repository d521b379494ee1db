#pragma once
// One picture of the gallery: fitted into the page on the gallery's background, zoomed with the
// wheel, a double tap (2.5 about the tap, animated) or a pinch, never beyond 1..4 and never
// showing a gap at its edges, panned while zoomed. Taps, vertical drags, horizontal flings and
// pinches go to the gallery, which owns the chrome, the paging (the page following a horizontal
// drag) and the drag to close; the page only draws itself moved and faded as the gallery says.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <cairomm/surface.h>

#include <functional>
#include <optional>

#include "application/core/media_viewer/gallery_rules.h"
#include "platform/async/timer.h"

namespace vantrel {

// A decoded picture made ready for the screen on a worker: the decode as a surface (for zoom) and
// a copy scaled once to its fitted rectangle in a page of the given size, in device pixels, which
// the unzoomed page draws pixel for pixel. Surfaces only: safe to make off the main thread.
struct GalleryPictureSurfaces {
  Cairo::RefPtr<Cairo::ImageSurface> full, fitted;
};
GalleryPictureSurfaces galleryPictureSurfaces(GdkPixbuf* picture, double pageWidth, double pageHeight, int deviceScale);
// The picture as a surface of its own size (premultiplied), on any thread.
Cairo::RefPtr<Cairo::ImageSurface> galleryPictureSurface(GdkPixbuf* picture);

class GalleryImageView : public Gtk::DrawingArea {
 public:
  struct Callbacks {
    std::function<void(bool)> onZoomChanged;
    std::function<void(bool)> onPinchActiveChanged;
    std::function<void(double)> onDismissDrag;  // a vertical step while not zoomed
    std::function<void()> onDismissEnd;
    std::function<void()> onTap;         // a single tap while not zoomed
    // A horizontal drag while not zoomed: the page follows `dx`; its end with the speed (px/s).
    std::function<void(double dx)> onPageDrag;
    std::function<void(double dx, double velocityX)> onPageDragEnd;
  };

  GalleryImageView();
  ~GalleryImageView() override;
  void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
  // A new picture starts unzoomed; `aspect` (width / height) lays the page out until it arrives.
  void setPicture(Glib::RefPtr<Gdk::Pixbuf> picture);
  // The same with its surfaces made ahead (galleryPictureSurfaces). A first look has only the
  // fitted surface and no picture: it draws unzoomed and scaled until setZoomPicture.
  void setPicture(Glib::RefPtr<Gdk::Pixbuf> picture, GalleryPictureSurfaces surfaces);
  // The picture at the decode width after a first look, zoom and fitted copy kept.
  void setZoomPicture(Glib::RefPtr<Gdk::Pixbuf> picture, Cairo::RefPtr<Cairo::ImageSurface> full);
  // The last paint drew the ready-scaled copy (no scaling on the main thread).
  bool drewFitted() const { return drewFitted_; }
  void setSeedAspect(double aspect);
  bool hasPicture() const { return bool(picture_); }
  // Something of the picture is drawn: the picture or its first look.
  bool showsPicture() const { return picture_ || fitted_; }
  const Glib::RefPtr<Gdk::Pixbuf>& picture() const { return picture_; }
  // The "HQ" badge 16 px above the bottom.
  void setHqBadge(bool shown);
  bool hqBadge() const { return hq_; }
  // The expanded layout zooms with the wheel by e^(-dy/900); the compact one pinches too.
  void setExpanded(bool expanded) { expanded_ = expanded; }
  // Where the drag to close has moved the page, and its opacity.
  void setDismiss(double offset, double fade);

  double zoom() const { return zoom_.scale; }
  const GalleryZoom& zoomState() const { return zoom_; }
  bool zoomAnimating() const { return animTick_ != 0; }
  // About the middle of the picture, limited to 1..4 (no animation).
  void setZoom(double zoom);
  void resetZoom();
  // A double tap at (x, y) of the page, as the gesture runs it.
  void doubleTapAt(double x, double y);
  // The fitted picture's rectangle in the page (empty before a layout).
  struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
  };
  Rect imageRect() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  void applyZoom(GalleryZoom z);
  void animateTo(GalleryZoom target);
  void stopAnimation();
  bool onAnimTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void setPinching(bool pinching);

  Callbacks callbacks_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  Cairo::RefPtr<Cairo::Surface> surface_;
  Cairo::RefPtr<Cairo::ImageSurface> fitted_;
  bool drewFitted_ = false;
  double seedAspect_ = 0.75;
  bool hq_ = false;
  bool expanded_ = true;
  double dismissOffset_ = 0, fade_ = 1;
  GalleryZoom zoom_;
  bool reportedZoomed_ = false;
  // The zoom animation: from, to, its start on the frame clock.
  GalleryZoom animFrom_, animTo_;
  gint64 animStart_ = 0;
  guint animTick_ = 0;
  // Gestures: the pan's start, the last vertical offset fed to the drag to close, the pinch.
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  GalleryZoom panStart_;
  double lastDragY_ = 0;
  bool dragMoved_ = false;
  // The drag's axis, fixed when it leaves the tap's slop; the last two samples give its speed.
  enum class DragAxis { none, horizontal, vertical } axis_ = DragAxis::none;
  double prevDragX_ = 0, lastDragX_ = 0;
  guint32 prevDragAt_ = 0, lastDragAt_ = 0;  // the events' times (ms)
  bool pinching_ = false;
  double pinchBase_ = 1;
  platform::Timer tapTimer_;
};

}  // namespace vantrel
