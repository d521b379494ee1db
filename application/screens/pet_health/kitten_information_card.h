#pragma once
// The top card of a cat's page: its picture, the latest weight change, the profile rows, the
// identification numbers (admins only, fetched once after the first frame and shown on request)
// and the last-weight panel.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "application/models/pet_health/vetrane_kitten.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class KittenInformationCard : public Gtk::Box {
 public:
  KittenInformationCard(VetraneKitten kitten, std::uint32_t accent);
  // A new record keeps the reveal flags; the numbers follow the record when they change.
  void setKitten(VetraneKitten kitten);
  const std::string& kittenId() const { return kitten_.id; }

  bool canViewSensitive() const;
  bool sensitiveLoading() const { return loading_; }
  bool sensitiveLoaded() const { return loaded_; }
  // The two identification rows as shown: (value text, pill text or empty).
  std::pair<std::string, std::string> microchipRow() const { return row(microchip_, microchipRevealed_); }
  std::pair<std::string, std::string> passportRow() const { return row(passport_, passportRevealed_); }
  Gtk::Button* microchipPill() { return microchipPill_; }
  Gtk::Button* passportPill() { return passportPill_; }
  std::vector<std::pair<std::string, std::string>> profileRows() const;
  platform::Task<void> toggleMicrochip();
  platform::Task<void> togglePassport();
  platform::Task<void> ensureSensitiveLoaded();

 private:
  void rebuild();
  std::pair<std::string, std::string> row(const std::optional<std::string>& v, bool revealed) const;
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  VetraneKitten kitten_;
  std::uint32_t accent_;
  std::optional<std::string> microchip_, passport_;
  bool microchipRevealed_ = false, passportRevealed_ = false, loading_ = false, loaded_ = false;
  Gtk::Button *microchipPill_ = nullptr, *passportPill_ = nullptr;
  Gtk::Box* content_ = nullptr;
};

// "Male (Neutered)", "Female", "Spayed Female" …
std::string formatKittenSex(const std::string& sex);

}  // namespace vantrel
