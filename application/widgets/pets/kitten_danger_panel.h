#pragma once
// The chat header's pet panel: up to four pets with their zones, sliding down (280 ms) when it
// shows and up when it hides; hidden, it takes no taps.
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/revealer.h>

#include "application/core/pets/kitten_zones.h"

namespace vantrel {

class KittenDangerPanel : public Gtk::Revealer {
 public:
  static constexpr int kRowHeight = 28;
  static constexpr std::size_t kMaxRows = 4;
  explicit KittenDangerPanel(bool hungarian);
  void update(bool visible, const std::vector<TractivePet>& pets, const std::vector<GeofenceZone>& zones,
              const KittenMapPositionPrefs& prefs);
  bool shown() const { return get_reveal_child(); }
  // The rows' texts, top to bottom: "<name> · <zone>".
  std::vector<std::string> rowTexts() const { return rowTexts_; }

 private:
  bool hungarian_;
  Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<std::string> rowTexts_;
};

}  // namespace vantrel
