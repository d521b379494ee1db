#pragma once
// A cat's health page: the offline banner, the information card, weight history, resting vitals,
// vaccinations, blood tests, daily activity, events, notes, weight against activity and the past
// weekly reports; the app bar records a
// weigh-in with the gram dial.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "application/models/pet_health/vetrane_kitten.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

struct AppPage;
class KittenInformationCard;
class KittenVitalsSection;
class KittenDailyActivitySummary;
class KittenWeightActivityComparisonSection;

class KittenHealthDetailScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenHealthDetailScreen";
  explicit KittenHealthDetailScreen(const AppPage& page);
  ~KittenHealthDetailScreen() override;

  enum class Body { hidden, loading, failed, record };
  Body body() const { return body_; }
  std::string bodyText() const { return bodyText_; }
  std::string title() const { return title_->get_text(); }
  Gtk::Button& addWeightButton() { return *addWeight_; }
  bool offlineBannerShown() const { return bannerShown_; }
  // The section titles shown, in order.
  std::vector<std::string> sectionTitles() const { return sections_; }
  KittenInformationCard* informationCard() { return info_.get(); }
  KittenVitalsSection* vitalsSection() { return vitals_; }
  KittenDailyActivitySummary* dailyActivity() { return daily_; }
  KittenWeightActivityComparisonSection* comparison() { return comparison_; }

  // The add-weight flow: the dial from the newest weight, then the post and a reload.
  platform::Task<void> showAddWeight();
  // Saves a weight and reloads; a failure says so.
  platform::Task<void> saveWeight(int grams);
  platform::Task<void> pullToRefresh();
  // Exports the pet's report (the server's, else built here) and hands it on, saying which.
  platform::Task<void> exportReport();
  Gtk::Button& exportButton() { return *export_; }

 private:
  void update();
  void reload();
  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  std::string id_;
  Body body_ = Body::loading;
  std::string bodyText_;
  Gtk::Label* title_ = nullptr;
  Gtk::Button* addWeight_ = nullptr;
  Gtk::Button* export_ = nullptr;
  Gtk::Box* bodyBox_ = nullptr;
  // Kept across reloads of the same record, so a revealed number stays revealed.
  std::unique_ptr<KittenInformationCard> info_;
  KittenVitalsSection* vitals_ = nullptr;
  KittenDailyActivitySummary* daily_ = nullptr;
  KittenWeightActivityComparisonSection* comparison_ = nullptr;
  // The two paged sections' pages, kept across reloads of the record.
  int dailyPage_ = 0, comparisonPage_ = 0;
  std::vector<std::string> sections_;
  bool bannerShown_ = false;
  std::optional<VetraneKitten> shown_;
  std::optional<std::string> shownPetId_;
};

}  // namespace vantrel
