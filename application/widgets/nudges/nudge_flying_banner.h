#pragma once
// The banner a received nudge flies across the window with when its chat is not on screen:
// "<name> nudged you", left to right over 7.6 s, fading in and out, letting taps through. One at
// a time; a new one replaces the one flying.
#include <string>

#include <gtkmm/drawingarea.h>

namespace vantrel {

class NudgeFlyingBanner : public Gtk::DrawingArea {
 public:
  static constexpr int kRunMs = 7600;
  static constexpr int kBackstopMs = 8400;
  // Over the root overlay host; nothing without one.
  static void show(const std::string& senderName, bool hungarian);
  static void hide();
  static NudgeFlyingBanner* current();

  const std::string& text() const { return text_; }
  double progress() const { return t_; }
  // Centre x (from the window's centre, in widths), opacity, for animation value t.
  static double centreOffset(double t);
  static double opacity(double t);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  explicit NudgeFlyingBanner(std::string text);
  bool tick();

  std::string text_;
  double t_ = 0;
  gint64 startUs_ = 0;
  guint tickId_ = 0;
};

// "<name> nudged you" / "<name> megbökött".
std::string nudgeBannerText(const std::string& senderName, bool hungarian);

// Makes this banner the one a received nudge flies (core/nudges/nudges_feature.h); the chat
// screen feature calls it when it registers.
void installNudgeFlyingBanner();

}  // namespace vantrel
