#pragma once
// Picks one value from a few labelled choices, shown as a grid of tiles: two columns for four
// or more choices or under 320 px, else one column per choice (at most three); tiles 56 px high
// with 8 px gaps. Tapping an enabled tile calls onChanged with its value, also when it is
// already selected; the picker never moves its own selection (the caller calls setValue).
#include <gtkmm/drawingarea.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/widgets/kit/settings_style.h"

namespace vantrel {

template <class T>
struct SettingsChoice {
  T value;
  std::string label;
  std::string icon;
  bool enabled = true;
  std::optional<unsigned> accent;
};

int settingsChoiceColumns(int choiceCount, double width);

// The untyped grid: tiles by index.
class SettingsChoiceGrid : public Gtk::DrawingArea {
 public:
  struct Tile {
    std::string label;
    std::string icon;
    bool enabled = true;
    bool selected = false;
    std::optional<unsigned> accent;
  };
  SettingsChoiceGrid();
  void setTiles(std::vector<Tile> tiles);
  const std::vector<Tile>& tiles() const { return tiles_; }
  void setAccent(unsigned accent) { accent_ = accent; }
  std::function<void(int index)> onTapped;
  // The tile's rectangle at the current width (x, y, w, h).
  std::vector<std::array<double, 4>> tileRects(double width) const;
  // Like a tap on that tile (tests drive the grid through it too).
  void tapTile(int index);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  int tileAt(double x, double y) const;
  std::vector<Tile> tiles_;
  unsigned accent_ = kSettingsAccent;
  int pressed_ = -1;
};

template <class T>
class SettingsChoicePicker : public SettingsChoiceGrid {
 public:
  SettingsChoicePicker(std::vector<SettingsChoice<T>> choices, T value, std::function<void(const T&)> onChanged)
      : choices_(std::move(choices)), value_(std::move(value)), onChanged_(std::move(onChanged)) {
    onTapped = [this](int i) {
      if (onChanged_ && i >= 0 && i < static_cast<int>(choices_.size())) onChanged_(choices_[i].value);
    };
    sync();
  }
  void setValue(T value) {
    value_ = std::move(value);
    sync();
  }
  // Which choices are enabled, by value.
  void setEnabled(const std::function<bool(const T&)>& enabled) {
    for (auto& c : choices_) c.enabled = enabled(c.value);
    sync();
  }
  const T& value() const { return value_; }

 private:
  void sync() {
    std::vector<Tile> tiles;
    for (const auto& c : choices_) tiles.push_back({c.label, c.icon, c.enabled, c.value == value_, c.accent});
    setTiles(std::move(tiles));
  }
  std::vector<SettingsChoice<T>> choices_;
  T value_;
  std::function<void(const T&)> onChanged_;
};

}  // namespace vantrel
