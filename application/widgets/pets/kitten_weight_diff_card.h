#pragma once
// The home's slim pet weight card: the latest weight change of up to two pets (by name), each
// with its picture, its tracker vitals and their age; a tap opens the pet-health list. It shows
// nothing while pet health is hidden, after a failed load or with no changes, and joins the
// pet card's corners when that card stands right above.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include "application/core/pet_health/vetrane_prefs.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class KittenWeightDiffCard : public Gtk::Box {
 public:
  explicit KittenWeightDiffCard(platform::state::ProviderContainer& container);

  enum class Showing { nothing, loading, chips };
  Showing showing() const { return showing_; }
  // Per chip, left to right: the name, the change's text, the vitals lines and the data age.
  struct ChipView {
    std::string name;
    std::string label;
    std::uint32_t colour = 0;
    std::vector<std::string> vitals;
    std::string age;
    std::array<double, 4> corners{};
  };
  std::vector<ChipView> chips() const { return chipViews_; }
  // Runs the tap (opens the health list after this frame, once while it is open).
  void tap();
  // The row that takes the taps (none unless chips show).
  Gtk::EventBox* tapArea() { return tapArea_; }
  bool navigationPending() const { return pending_; }

 private:
  void update();
  void refreshAges();
  platform::Task<void> openHealthList();

  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  Showing showing_ = Showing::nothing;
  Gtk::EventBox* tapArea_ = nullptr;
  std::vector<ChipView> chipViews_;
  std::vector<VetraneWeightDiff> shownDiffs_;
  bool pending_ = false;
  bool built_ = false;
  platform::Timer ageTimer_;
  std::vector<Gtk::Label*> ageLabels_;
  std::vector<std::string> ageFor_;  // per chip: the tracked pet's id whose vitals age shows
};

}  // namespace vantrel
