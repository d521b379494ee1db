#pragma once
// The zones screen (page type "KittenGeofencesScreen", from the pet map's app bar): every zone
// but the yard labels on a map and in a short list, the pets outside their safe zones, and for
// founders drawing a zone by taps, deleting one (asked first) and the house-zone editor.
#include <optional>
#include <string_view>

#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include "application/screens/pets/kitten_zone_map_page.h"

namespace vantrel {

class KittenGeofencesScreen : public KittenZoneMapPage {
 public:
  static constexpr std::string_view kPageType = "KittenGeofencesScreen";
  KittenGeofencesScreen();

  // What tests read and press.
  Gtk::Button& drawButton() { return draw_; }
  Gtk::Entry& nameEntry() { return name_; }
  Gtk::Button& undoButton() { return undo_; }
  Gtk::Button& saveButton() { return save_; }
  bool drawing() const { return drawing_; }
  std::string pointCount() const { return count_.get_text(); }
  std::vector<std::string> rowTitles() const;
  std::vector<std::string> rowSubtitles() const;
  Gtk::Button* deleteButtonFor(const std::string& zoneId);
  Gtk::Widget* rowFor(const std::string& zoneId);
  std::string outsideText() const { return outside_.get_visible() ? std::string(outside_.get_text()) : std::string(); }

 protected:
  bool sketching() const override { return drawing_; }
  void onTrackingChanged() override { rebuildList(); }
  void onSketchChanged() override;

 private:
  struct ZoneRow {
    std::string zoneId;
    Gtk::Widget* row = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* subtitle = nullptr;
    Gtk::Button* remove = nullptr;
  };
  std::vector<GeofenceZone> shownZones();
  void toggleDrawing();
  void rebuildList();
  platform::Task<void> saveZone();
  platform::Task<void> deleteZone(GeofenceZone zone);

  bool drawing_ = false, saving_ = false;
  Gtk::Button draw_, undo_, save_;
  Gtk::Label nameLabel_, count_, empty_, outside_;
  Gtk::Entry name_;
  Gtk::ScrolledWindow listScroll_;
  Gtk::ListBox list_;
  std::vector<ZoneRow> rows_;
  std::optional<std::vector<GeofenceZone>> listedZones_;
  bool listedForEditor_ = false;
};

}  // namespace vantrel
