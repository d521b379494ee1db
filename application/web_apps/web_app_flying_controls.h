#pragma once
// The control cluster over the web-app viewer: a 256 x 52 panel of five controls (Back, Home,
// the popup switch, the ad switch, Close) that a long press lets the user drag about, and a
// 36 x 84 water-drop leaf docked at the left edge that slides up and down. Close docks the panel,
// a tap or a sideways swipe on the leaf brings it back, a long press on Close leaves the viewer.
// Between the forms one 720 ms animation morphs the outline: panel, pill, sphere, water drop.
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/overlay.h>

namespace vantrel {

struct WebAppControlsInputs {
  bool canGoBack = false;
  std::function<void()> back, home, exit;
  bool popupBlocking = true, adBlocking = true;
  std::function<void()> togglePopups, toggleAds, blockedItems;
  std::string backLabel, homeLabel, hideLabel, holdToExitLabel, popupsLabel, adsLabel, blockedItemsLabel;
};

// The pure geometry of the morph, for a box of W x H at openness t = 1 - m.
struct WebAppMorphStages {
  double t, a, b, c, p, h;
  static WebAppMorphStages at(double m);
};
double webAppEase(double x1, double y1, double x2, double y2, double t);  // a cubic-Bezier easing
std::pair<double, double> webAppControlsBoxSize(double m);  // _sizeForMorph

class WebAppFlyingControls : public Gtk::EventBox {
 public:
  WebAppFlyingControls();
  ~WebAppFlyingControls() override;
  // Every build of the viewer hands the current inputs over.
  void setInputs(WebAppControlsInputs inputs);
  // The screen (the viewer's area) and its insets.
  void setScreen(double width, double height, double insetTop = 0, double insetBottom = 0, double insetLeft = 0,
                 double insetRight = 0);

  void dock();
  void restore();
  bool docked() const { return docked_; }
  bool morphing() const { return tick_ != 0; }
  double morph() const { return m_; }
  // The box's top-left corner and size where it is drawn now.
  std::pair<double, double> boxOrigin() const;
  std::pair<double, double> boxSize() const { return webAppControlsBoxSize(m_); }
  std::optional<std::pair<double, double>> position() const { return position_; }
  // A long-press drag of the floating panel by (dx, dy) from where it started (tests drive the
  // gesture's steps through these).
  void dragStart();
  void dragBy(double dx, double dy);
  void dragEnd();
  void slideLeafBy(double dy);

  Gtk::Button& backButton() { return back_; }
  Gtk::Button& popupButton() { return popups_; }
  Gtk::Button& adButton() { return ads_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& leafButton() { return leaf_; }
  // A long press on a control, as the gesture reports it.
  void longPressClose();
  void longPressAds();

 private:
  void place();
  void startMorph(double target, std::function<void()> done);
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
  void stagger();
  void syncToggles();
  double clampFloatX(double x) const;
  double clampFloatY(double y) const;
  double clampDockY(double y) const;
  double clampCenterY(double y, double h) const;

  WebAppControlsInputs in_;
  double screenW_ = 390, screenH_ = 844, top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
  double m_ = 0;
  std::optional<std::pair<double, double>> position_;
  std::optional<std::pair<double, double>> dragOrigin_;
  bool docked_ = false;
  bool dragging_ = false;
  std::optional<double> dockCentre_;
  double leafDragLast_ = 0;  // the vertical offset of the leaf's drag so far
  guint tick_ = 0;
  gint64 morphStart_ = 0;
  double morphFrom_ = 0, morphTo_ = 0;
  std::function<void()> morphDone_;
  // The slide of the panel's place after undocking.
  std::optional<std::pair<double, double>> slideFrom_;
  gint64 slideStart_ = 0;
  guint slideTick_ = 0;

  Gtk::Overlay stack_;
  Gtk::DrawingArea painter_;
  Gtk::Box panel_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button back_, home_, popups_, ads_, close_;
  Gtk::Button leaf_;
  Glib::RefPtr<Gtk::GestureLongPress> closeHold_, adsHold_, panelHold_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
};

}  // namespace vantrel
