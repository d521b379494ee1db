#pragma once
// A tracked cat's resting vitals: the compact two-line column of the list cards, and the detail
// page's section with a chip per reading, the seven-day history charts (the tracker's normal
// range as the safe zone) and the tracker's note.
#include <cstdint>
#include <string>

#include <gtkmm/box.h>

#include "application/models/pets/kitten_models.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class VetraneTrendChart;

// Two lines (heart over respiratory), each keeping its height when empty.
Gtk::Widget* kittenVitalsCompactColumn(const TractivePet* pet, bool centred, int px, const char* weight);
// A weekly summary: one paragraph, or one line per non-blank line when there are two or more.
Gtk::Widget* vetraneHealthSummaryBody(const std::string& text, const char* cssClass);

class KittenVitalsSection : public Gtk::Box {
 public:
  KittenVitalsSection(const TractivePet& pet, std::uint32_t accent);
  int chartCount() const { return charts_; }

 private:
  void updateCharts();
  platform::state::WatchScope scope_;
  std::string petId_;
  std::optional<int> heartLower_, heartUpper_, respLower_, respUpper_;
  std::uint32_t accent_;
  Gtk::Box* charts_box_ = nullptr;
  int charts_ = 0;
};

}  // namespace vantrel
