#pragma once
// The house-zone editor (page type "KittenHouseGeofenceScreen"): the house outline ("house:main")
// on the map; a founder redraws it by taps starting from the current outline, saves it or clears
// it (asked first). Everyone else sees the outline and the status line only.
#include <string_view>

#include "application/screens/pets/kitten_zone_map_page.h"

namespace vantrel {

class KittenHouseGeofenceScreen : public KittenZoneMapPage {
 public:
  static constexpr std::string_view kPageType = "KittenHouseGeofenceScreen";
  KittenHouseGeofenceScreen();

  // What tests read and press.
  Gtk::Button& editButton() { return edit_; }
  Gtk::Button& clearButton() { return clear_; }
  Gtk::Button& undoButton() { return undo_; }
  Gtk::Button& saveButton() { return save_; }
  bool editing() const { return editing_; }
  std::string statusText() const { return status_.get_visible() ? std::string(status_.get_text()) : std::string(); }
  std::string pointCount() const { return count_.get_text(); }

 protected:
  bool sketching() const override { return editing_; }
  void onTrackingChanged() override { refresh(); }
  void onSketchChanged() override;

 private:
  std::vector<GeoPoint> houseOutline();
  void toggleEditing();
  void refresh();
  platform::Task<void> save();
  platform::Task<void> clear();

  bool editing_ = false, saving_ = false;
  Gtk::Button edit_, clear_, undo_, save_;
  Gtk::Label hint_, count_, status_;
};

}  // namespace vantrel
