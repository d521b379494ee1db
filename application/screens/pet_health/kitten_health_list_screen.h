#pragma once
// The pet-health entry page: one card per cat the pet-health service knows, with its picture,
// latest weight change, vaccination dots (and a sash when one is due), age, last weight, tracker
// vitals and the weekly summary. A card opens the cat's page; pulling refreshes the list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "application/models/pet_health/vetrane_kitten.h"
#include "application/models/pets/kitten_models.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class KittenVaccinationDots;
class PetHealthMotion;
class VantrelRefreshIndicator;

class KittenHealthListScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenHealthListScreen";
  KittenHealthListScreen();
  ~KittenHealthListScreen() override;

  enum class Body { hidden, loading, failed, empty, cards };
  Body body() const { return body_; }
  std::string bodyText() const { return bodyText_; }
  // The cards shown, in order (each opens the cat's page when clicked).
  const std::vector<Gtk::Button*>& cards() const { return cards_; }
  Gtk::Button* tivolanButton() { return tivolan_; }
  bool sideBySide() const { return sideBySide_; }
  // Every card's and tile's entrance has ended (for pictures of a still page).
  bool motionSettled() const;
  platform::Task<void> refresh();

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void update();
  Gtk::Widget* cardFor(const VetraneKitten& k, std::size_t index);

  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  Body body_ = Body::loading;
  std::string bodyText_;
  std::vector<TractivePet> pets_;  // copied on open and after every pull
  Gtk::Button* tivolan_ = nullptr;
  Gtk::Box* bodyBox_ = nullptr;
  Gtk::ScrolledWindow* scroll_ = nullptr;
  Gtk::Box* column_ = nullptr;
  std::vector<Gtk::Button*> cards_;
  std::vector<std::unique_ptr<PetHealthMotion>> motions_;
  std::vector<KittenVaccinationDots*> dots_;
  bool sideBySide_ = false;
  int lastWidth_ = 0;
};

// The horizontal inset of the cards (and the Tivolan button): side by side from 480 px.
double kittenHealthListHorizontalInset(bool sideBySide, double width);

}  // namespace vantrel
