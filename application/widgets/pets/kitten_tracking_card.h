#pragma once
// The home's pet tracking card: "KITTENS" with a "LIVE" chip while a pet is tracked live, then a
// row per pet (picture with a red ring when outside its safe zones, name with battery, zone and
// activity with the fix's age, today's walk, vitals, an activity icon and the tracker's picture
// with its status). Its placeholder while the tracker loads; nothing when the tracker's slot or
// state says so. Once it shows its pets it asks the tracker for the "home" watch tier. A tap
// opens the pet-health list while pet health shows, else the pet map. In the classic arrangement
// (the weight card under it) its bottom corners are small and it leaves the vitals out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "application/core/home/home_module_cards_rules.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class KittenTrackingCard : public Gtk::Box {
 public:
  explicit KittenTrackingCard(platform::state::ProviderContainer& container);
  ~KittenTrackingCard() override;
  KittenHomeCard showing() const { return showing_; }
  bool classic() const { return classic_; }

  // What one pet's row shows.
  struct RowView {
    std::string title;    // name with battery: "Mici - 12%"
    std::optional<std::uint32_t> batteryColour;
    bool batteryAlert = false;  // the battery-alert icon (13 % and below)
    bool charging = false;
    std::string zoneLine;  // "Road · Active · pin 5 min old"
    std::uint32_t zoneColour = 0;
    bool zoneEmphasis = false;
    bool redRing = false;  // outside its safe zones
    std::string walk;      // "Today · 1.23 km", or empty
    std::vector<std::string> vitals;
    std::string activity;  // "cat", "sleep" or "dot"
    std::string trackerPicture;  // an asset path, or empty for the GPS icon
    std::string trackerStatus;   // the pill's text, or empty
    std::string letter;          // the fallback picture's letter, empty when a picture is asked for
    bool operator==(const RowView&) const = default;
  };
  const std::vector<RowView>& rows() const { return rows_; }

 private:
  void update();
  void rebuildRows();
  void requestHomeTier();
  struct RowsInput;
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  KittenHomeCard showing_ = KittenHomeCard::hidden;
  bool classic_ = false;
  Gtk::Widget* child_ = nullptr;
  Gtk::Box* pets_ = nullptr;
  Gtk::Label* live_ = nullptr;
  std::vector<RowView> rows_;
  // What the rows shown were made from: a state that changes nothing they show (a refresh
  // starting or ending) leaves them, instead of making every row's widgets anew.
  std::unique_ptr<RowsInput> shownInput_;
};

}  // namespace vantrel
