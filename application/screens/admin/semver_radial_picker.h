#pragma once
// Three number wheels (major, minor, patch, each 0..99) under a large "v1.2.3", drawn with cairo:
// a wheel turns by the mouse wheel, a vertical drag (one step per 46 px) or the arrow keys, and
// reports the picked version at every step. Dimmed and deaf while disabled.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <array>
#include <functional>
#include <string>

namespace vantrel {

struct SemverParts {
  int major = 0, minor = 0, patch = 0;
  bool operator==(const SemverParts&) const = default;
};

// Any version text into wheel parts: a leading "v" goes, anything from the first "-", "+" or
// blank on goes, up to three dot-separated numbers (missing or unreadable ones are 0), each
// clamped to 0..99.
SemverParts parseSemverParts(const std::string& text);
std::string formatSemverParts(const SemverParts& parts);
// Three groups of decimal digits joined by dots, nothing else.
bool isPlainSemver(const std::string& text);

class SemverDigitWheel : public Gtk::DrawingArea {
 public:
  static constexpr int kItemHeight = 46;
  SemverDigitWheel(int maxPart, unsigned accentRgb);
  int value() const { return value_; }
  void setValue(int value);
  void setOnChanged(std::function<void(int)> onChanged) { onChanged_ = std::move(onChanged); }
  // One step up (-1) or down (+1), as a wheel notch or an arrow key makes.
  void step(int delta);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* e) override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton* e) override;
  bool on_key_press_event(GdkEventKey* e) override;

 private:
  int maxPart_;
  unsigned accent_;
  int value_ = 0;
  bool dragging_ = false;
  double dragStartY_ = 0;
  int dragStartValue_ = 0;
  std::function<void(int)> onChanged_;
};

class SemverRadialPicker : public Gtk::Box {
 public:
  SemverRadialPicker(std::string value, int maxPart, std::function<void(std::string)> onChanged);
  // The picked version.
  std::string version() const;
  SemverParts parts() const;
  // Moves the wheels to the parts read from `text` and reports the version.
  void jumpToVersion(const std::string& text);
  void setEnabled(bool enabled);
  SemverDigitWheel& wheel(int index) { return *wheels_[static_cast<std::size_t>(index)]; }
  const Gtk::Label& hero() const { return hero_; }

 private:
  void changed();

  std::array<SemverDigitWheel*, 3> wheels_{};
  Gtk::Label hero_;
  std::function<void(std::string)> onChanged_;
  bool jumping_ = false;
};

}  // namespace vantrel
