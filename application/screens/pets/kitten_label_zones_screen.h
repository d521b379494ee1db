/*
 * Declares a map page with two separate editing flows on top of its base class. Drawing a new zone
 * is marked by creating_, which sketching() reports to the base; reshaping an existing one keeps
 * the zone's id in reshapeId_ and its working corners in reshape_, beside a list of corner
 * handles. The protected overrides are the points where the base reaches this page for painting
 * and for tracking or sketch changes. Saving, renaming and deleting are coroutines, so the page
 * can change between their start and their end.
 */
#pragma once
// The yard labels (page type "KittenLabelZonesScreen", from the pet map's labels button and the
// tracking settings): named amber zones on the map and in a list. Founders draw one by taps,
// reshape one by dragging its corners (the map stops panning meanwhile), rename and delete
// (asked first); everyone else sees the labels and the map buttons only.
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include "application/screens/pets/kitten_zone_map_page.h"

namespace vantrel {

// A forward declaration is enough for the unique_ptr vector below, as long as code that destroys
// or resizes that vector sees the full type.
class LabelZoneVertexHandle;

class KittenLabelZonesScreen : public KittenZoneMapPage {
 public:
  static constexpr std::string_view kPageType = "KittenLabelZonesScreen";
  KittenLabelZonesScreen();
  // Defined out of line because destroying handles_ needs the complete LabelZoneVertexHandle,
  // which this header doesn't have.
  ~KittenLabelZonesScreen() override;

  // What tests read and press.
  Gtk::Button& actionButton() { return action_; }
  Gtk::Entry& nameEntry() { return name_; }
  Gtk::Button& undoButton() { return undo_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Button& reshapeSaveButton() { return reshapeSave_; }
  Gtk::Button& reshapeCancelButton() { return reshapeCancel_; }
  std::vector<Gtk::Button*> mapButtons() { return {&fabFit_, &fabOthers_, &fabHome_, &styleButton()}; }
  bool creating() const { return creating_; }
  const std::optional<std::string>& reshapedZone() const { return reshapeId_; }
  const std::vector<GeoPoint>& reshapePoints() const { return reshape_; }
  bool othersShown() const { return showOthers_; }
  std::string pointCount() const;
  // Gives an empty string while the label is hidden, even if the label still holds text.
  std::string emptyText() const { return empty_.get_visible() ? std::string(empty_.get_text()) : std::string(); }
  std::vector<std::string> rowTitles() const;
  std::vector<std::string> rowSubtitles() const;
  Gtk::ListBoxRow* rowFor(const std::string& zoneId);
  Gtk::Button* rowButton(const std::string& zoneId, int which);  // 0 edit shape, 1 rename, 2 delete
  const std::vector<std::unique_ptr<LabelZoneVertexHandle>>& handles() const { return handles_; }
  bool labelsFitted() const { return labelFitted_; }

 protected:
  bool sketching() const override { return creating_; }
  // Differs from the base hook's other possible answer on purpose of this page: the camera fit for
  // labels has its own method, fitLabels(), and its own flag, labelFitted_.
  bool fitsZones() const override { return false; }
  void paintZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) override;
  void paintExtra(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) override;
  void onTrackingChanged() override;
  void onSketchChanged() override;

 private:
  struct LabelRow {
    std::string zoneId;
    Gtk::ListBoxRow* row = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* subtitle = nullptr;
    // Three slots, in the order that rowButton() numbers them; each is null until a button is
    // assigned.
    std::array<Gtk::Button*, 3> buttons{};
  };
  std::vector<GeofenceZone> labelZones();
  std::vector<GeofenceZone> visibleLabelZones();
  void pressAction();
  void clearCreateMode();
  void clearEditMode();
  void startEditZone(const GeofenceZone& zone);
  void fitLabels();
  void refresh();
  void rebuildList();
  void rebuildHandles();
  void placeHandles();
  platform::Task<void> saveZone();
  platform::Task<void> saveEditedShape();
  // Takes the zone by value, so the coroutine frame holds its own copy across suspensions and
  // doesn't depend on the caller's list.
  platform::Task<void> renameZone(GeofenceZone zone);
  platform::Task<void> deleteZone(GeofenceZone zone);

  bool creating_ = false, showOthers_ = true, labelFitted_ = false, fitQueued_ = false;
  bool saving_ = false, reshaping_ = false, renaming_ = false;
  std::optional<std::string> reshapeId_;
  std::vector<GeoPoint> reshape_;
  Gtk::Button action_, undo_, save_, reshapeCancel_, reshapeSave_, fabFit_, fabOthers_, fabHome_;
  Gtk::Box createPanel_{Gtk::ORIENTATION_VERTICAL, 6}, reshapePanel_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label nameLabel_, count_, reshapeHint_, reshapeCount_, empty_;
  Gtk::Entry name_;
  Gtk::ScrolledWindow listScroll_;
  Gtk::ListBox list_;
  std::vector<LabelRow> rows_;
  // Being optional, it can tell "nothing listed yet" from "an empty list was listed".
  std::optional<std::vector<GeofenceZone>> listedZones_;
  std::optional<std::string> listedReshape_;
  bool listedForEditor_ = false;
  std::vector<std::unique_ptr<LabelZoneVertexHandle>> handles_;
};

}  // namespace vantrel
