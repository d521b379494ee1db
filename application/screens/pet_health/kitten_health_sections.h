#pragma once
// The record sections of a cat's page: weight history (the trend chart with the adult band),
// vaccinations, blood tests, events, notes and the past weekly reports.
#include <cstdint>
#include <string>

#include <gtkmm/box.h>

#include "application/core/pet_health/vetrane_trend_rules.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class VetraneTrendChart;

// The weight chart's configuration for a record (points by date text order, velocities, band).
struct VetraneTrendChartConfig;
VetraneTrendChartConfig kittenWeightChartConfig(const VetraneKitten& k, std::uint32_t accent);

Gtk::Widget* kittenWeightHistoryBody(const VetraneKitten& k, std::uint32_t accent);
Gtk::Widget* kittenVaccinationsBody(const VetraneKitten& k);
Gtk::Widget* kittenBloodTestsBody(const VetraneKitten& k);
Gtk::Widget* kittenEventsBody(const VetraneKitten& k);
Gtk::Widget* kittenNotesBody(const VetraneKitten& k);

class KittenPastHealthReports : public Gtk::Box {
 public:
  KittenPastHealthReports(std::string kittenId, std::uint32_t accent);

 private:
  void update();
  platform::state::WatchScope scope_;
  std::string id_;
  std::uint32_t accent_;
  Gtk::Box* body_ = nullptr;
};

}  // namespace vantrel
