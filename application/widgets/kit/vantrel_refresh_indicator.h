#pragma once
// Pull-to-refresh around a scrolled list (a scrolled window or a recycling list): pulling past the
// top (touch or mouse drag, touchpad or wheel) grows the brand bird in, also when the content is
// shorter than the view; letting go far enough runs the reload while the bird flaps, until the
// reload's task ends. F5 and Ctrl+R run the same reload from the keyboard.
#include <gtkmm/overlay.h>

#include <functional>

#include "packages/brennic_ui/bird_refresh_indicator.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace Gtk {
class GestureDrag;
class ScrolledWindow;
}  // namespace Gtk

namespace brennic_ui {
class BirdLoader;
}

namespace vantrel {

class VantrelRefreshIndicator : public Gtk::Overlay {
 public:
  using Reload = std::function<platform::Task<void>()>;
  // A wheel notch (or a touchpad's unit of travel) counts as this many pixels of pull.
  static constexpr double kScrollStepPx = 48;
  // Wheels send no end of gesture: this long after the last notch counts as a release.
  static constexpr int kWheelReleaseMs = 180;

  VantrelRefreshIndicator(Reload onRefresh, Gtk::ScrolledWindow& child);
  // Any other scrolling child: `extentBefore` gives the content scrolled out of view above its
  // top, in px.
  using ExtentBefore = std::function<double()>;
  VantrelRefreshIndicator(Reload onRefresh, Gtk::Widget& child, ExtentBefore extentBefore);
  ~VantrelRefreshIndicator() override;

  const brennic_ui::BirdRefreshVisual& visual() const { return gesture_.visual(); }
  // Runs the reload as a release past the trigger would (ignored while one runs).
  void refresh();

 private:
  bool onScroll(GdkEventScroll* e);
  bool onKey(GdkEventKey* e);
  void release();
  void updateOverlay();
  Reload onRefresh_;
  Gtk::Widget& child_;
  ExtentBefore extentBefore_;
  brennic_ui::BirdRefreshGesture gesture_;
  brennic_ui::BirdLoader* bird_ = nullptr;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  double lastDragY_ = 0;
  bool dragging_ = false;
  platform::Timer wheelRelease_;
  platform::Lifetime life_;
};

}  // namespace vantrel
