#pragma once
// The small views a cat's row is made of, on the home's pet card and the pet map: the name with
// the battery (icon by level, an amber bolt while charging, the percentage) and an optional
// suffix, the pet map's title row (live mark, battery, how long since the tracker reported), the
// zone and activity line, and the tracker's picture with its status pill. The title row and the
// zone line redraw themselves every 30 s while shown, so their ages stay current; their timer
// runs from the moment they are mapped until they are unmapped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "application/core/pets/kitten_l10n.h"
#include "platform/async/timer.h"

namespace vantrel {

// A 15 px battery in `kittenBatteryColor`, the full form above 13 % and the alert form at 13 %
// and below; while charging a 10 px amber bolt sits over its top right corner, 5 px above and
// 4 px beyond the battery.
class KittenBatteryIcon : public Gtk::DrawingArea {
 public:
  KittenBatteryIcon(int percent, bool charging);
  bool alertForm() const { return alert_; }
  std::uint32_t colour() const { return colour_; }
  bool charging() const { return charging_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::uint32_t colour_;
  bool alert_, charging_;
};

struct KittenNameWithBatteryContent {
  std::string name;
  std::optional<int> batteryPercent;
  bool charging = false;
  double fontPx = 14;  // the name's size; the percentage and the suffix are 1 px smaller
  int weight = 600;
  std::optional<std::string> suffix;
  bool suffixRefreshIcon = false;  // a 13 px blue refresh mark before the suffix
  bool operator==(const KittenNameWithBatteryContent&) const = default;
};

// One line: the name; " - ", the battery and its percentage when known; " - ", the suffix icon
// and the suffix text in black at 54 % when given. The name and the suffix give way with an
// ellipsis when the line is short of room.
class KittenPetNameWithBattery : public Gtk::Box {
 public:
  KittenPetNameWithBattery();
  void set(const KittenNameWithBatteryContent& content);
  // The line as plain text ("Borak - 82% - 1 minute ago").
  std::string text() const;
  const KittenBatteryIcon* battery() const { return battery_; }

 private:
  KittenNameWithBatteryContent content_;
  KittenBatteryIcon* battery_ = nullptr;
};

// Redraws its owner every 30 s from the moment `widget` is mapped until it is unmapped.
class KittenRowTicker {
 public:
  KittenRowTicker(Gtk::Widget& widget, std::function<void()> tick);
  ~KittenRowTicker();
  bool running() const { return timer_.isActive(); }

 private:
  platform::Timer timer_;
  sigc::connection mapped_, unmapped_;
};

// The pet map's title: "Live · " before the name while live, the battery, and the age of the
// tracker's last report ("1 minute ago") after the refresh mark; always 13 px semi-bold.
class KittenTrackingPetTitleRow : public Gtk::Box {
 public:
  KittenTrackingPetTitleRow();
  void setPet(const TractivePet& pet);
  std::string text() const { return line_.text(); }
  int redraws() const { return redraws_; }
  bool ticking() const { return ticker_.running(); }

 private:
  void render();
  TractivePet pet_;
  KittenPetNameWithBattery line_;
  int redraws_ = 0;
  KittenRowTicker ticker_{*this, [this] { render(); }};
};

struct KittenZoneActivityContent {
  std::string zone, activity;
  std::uint32_t zoneColour = 0xFF000000, restColour = 0xFF000000;
  bool zoneEmphasis = false;  // bold zone text
  double fontPx = 11;
};

// "<zone> · <activity>" and, when the fix is old and the tracker silent since, " · pin 5 min old";
// the zone in its colour (bold when emphasised), the rest in the rest colour. One line.
class KittenPetZoneActivityLine : public Gtk::Label {
 public:
  KittenPetZoneActivityLine();
  void set(const TractivePet& pet, const KittenZoneActivityContent& content);
  // Heard after every redraw with the line's plain text.
  void onRedrawn(std::function<void(const std::string&)> fn) { redrawn_ = std::move(fn); }
  const std::string& plainText() const { return plain_; }
  bool ticking() const { return ticker_.running(); }

 private:
  void render();
  TractivePet pet_;
  KittenZoneActivityContent content_;
  std::string plain_;
  std::function<void(const std::string&)> redrawn_;
  KittenRowTicker ticker_{*this, [this] { render(); }};
};

// The tracker's picture by model and colour, fitted into its display size inside 48 x 40 (a GPS
// mark without one), and below it, 3 px apart, the status pill unless the status is unknown.
class KittenTrackerDeviceColumn : public Gtk::Box {
 public:
  explicit KittenTrackerDeviceColumn(const TractivePet& pet);
  const std::optional<std::string>& asset() const { return asset_; }
  std::optional<std::string> pillText() const { return pill_; }

 private:
  std::optional<std::string> asset_, pill_;
};

// The tracker status pill: the status's text and colours, 9 px bold on its pale colour.
Gtk::Widget* makeKittenTrackerStatusPill(KittenTrackerStatus status);

}  // namespace vantrel
