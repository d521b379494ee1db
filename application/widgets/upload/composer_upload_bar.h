#pragma once
// The animated bar of one upload a screen follows in the foreground: a pulsing rocket, the
// status text, "Background", a close button and a progress track (a breathing segment while the
// progress is unknown). It reports presses through its callbacks only.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

namespace vantrel {

class ComposerUploadBar : public Gtk::Box {
 public:
  ComposerUploadBar(std::function<void()> onCancel, std::function<void()> onBackground, std::string cancelTooltip,
                    std::string backgroundText);
  ~ComposerUploadBar() override;
  void setProgress(std::optional<double> progress, const std::string& label);

  // The fill of the track: left edge and width in pixels for a track `width` wide at loop value t.
  static std::pair<double, double> fillGeometry(std::optional<double> progress, double width, double t);
  // The entry at clock value `enter` (0..1 over its 520 ms): how far the bar is drawn above its
  // place, for a bar `height` high, and its opacity.
  static double entryOffset(double enter, double height);
  static double entryOpacity(double enter);
  // The current entry offset (0 once the bar has slid into place).
  double entryShift() const { return entryOffset(enter_, get_allocated_height()); }
  bool entered() const { return enter_ >= 1; }
  std::string labelText() const { return label_.get_text(); }
  Gtk::Button& backgroundButton() { return background_; }
  Gtk::Button& closeButton() { return close_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  class Track;
  class Rocket;
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  std::function<void()> onCancel_, onBackground_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<Rocket> rocket_;
  Gtk::Label label_;
  Gtk::Button background_;
  Gtk::Button close_;
  std::unique_ptr<Track> track_;
  guint tick_ = 0;
  gint64 start_ = 0;
  std::optional<double> progress_;
  double t_ = 0;
  double enter_ = 0;
};

}  // namespace vantrel
