#pragma once
// Where the cats went (page type "KittenHistoryScreen", from the pet map's app bar): one smoothed
// line per chosen cat over the last 6, 12, 24 or 48 hours. Tracks load two cats at a time, are
// kept per cat for the range shown, and a load that a newer one overtook changes nothing. Each
// cat's chip carries its picture (else its initial); today's walks run along the map's top.
#include <map>
#include <set>
#include <string_view>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <gtkmm/cssprovider.h>

#include "application/core/pets/kitten_history.h"
#include "application/widgets/pets/kitten_map_marker_painter.h"
#include "application/screens/pets/kitten_zone_map_page.h"

namespace vantrel {

class KittenPetAvatar;

class KittenHistoryScreen : public KittenZoneMapPage {
 public:
  static constexpr std::string_view kPageType = "KittenHistoryScreen";
  KittenHistoryScreen();

  // What tests read and press.
  int rangeHours() const { return hours_; }
  Gtk::Button& rangeButton() { return range_; }
  Gtk::Button* rangeItem(int hours);
  Gtk::Button* chipFor(const std::string& petId);
  const std::vector<std::string>& selectedPets() const { return selected_; }
  const std::map<std::string, std::vector<MapLatLng>>& shownTracks() const { return shown_; }
  bool loading() const { return loading_; }
  std::string pillText() const;
  Gtk::Button& pill() { return pill_; }
  std::vector<Gtk::Button*> mapButtons() { return {&fabZones_, &fabLabels_, &styleButton()}; }
  KittenPetAvatar* avatarFor(const std::string& petId) { return avatars_.contains(petId) ? avatars_[petId] : nullptr; }
  std::vector<KittenWalkPill> walkPills();

 protected:
  bool sketching() const override { return false; }
  bool fitsZones() const override { return false; }
  void paintZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) override;
  void paintExtra(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) override;
  void onTrackingChanged() override;

 private:
  platform::Task<void> bootstrap();
  platform::Task<void> load(bool force, bool prefetchAll);
  platform::Task<void> fetchInto(std::string petId, Timestamp from, Timestamp to, std::uint64_t generation);
  void syncTracks();
  void fitTracks();
  void togglePet(const std::string& petId);
  void chooseRange(int hours);
  void rebuildChips();
  void refreshOverlays();
  void loadPhotos();
  std::uint32_t colourOf(const std::string& petId);

  int hours_ = 24, cachedHours_ = -1;
  bool loading_ = false, failed_ = false;
  std::uint64_t generation_ = 0;
  std::vector<std::string> selected_;
  std::map<std::string, std::vector<MapLatLng>> cache_, shown_;
  std::set<std::string> failedPets_;
  KittenHistoryFetchOptions fetchOptions_;
  Gtk::Button range_, pill_, fabZones_, fabLabels_;
  Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::ScrolledWindow chipScroll_;
  Gtk::Box loadingCard_;
  Gtk::Spinner spinner_;
  std::map<std::string, Gtk::Button*> chipButtons_;
  std::vector<std::string> chipIds_;
  std::map<int, Gtk::Button*> rangeItems_;
  std::map<std::string, KittenPetAvatar*> avatars_;
  std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> photos_;
  std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> chipCss_;
  std::set<std::string> photoAsked_;
};

}  // namespace vantrel
