#pragma once
// One blood test of one cat: a summary card, the lab's notes, the results by category in tables
// with units, reference ranges and flags, and the assistant's reading of the panel. Loaded from
// the server when online (then kept in the cache), else from the cache.
#include <optional>
#include <string>
#include <string_view>

#include <gtkmm/box.h>

#include "application/models/pet_health/vetrane_blood_test.h"
#include "application/models/pet_health/vetrane_kitten.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

struct AppPage;

// What the cat's page hands the blood test page (its argument is this as JSON).
struct KittenBloodTestInputs {
  std::string kittenId, name;
  std::optional<std::string> sex, birthDate, species;
  std::string testId;
  std::string toArg() const;
  static KittenBloodTestInputs fromArg(const std::string& arg);
  static KittenBloodTestInputs of(const VetraneKitten& k, const std::string& testId);
};

class KittenBloodTestScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KittenBloodTestScreen";
  explicit KittenBloodTestScreen(const AppPage& page);

  enum class Body { loading, failed, empty, detail };
  Body body() const { return body_; }
  std::string bodyText() const { return bodyText_; }
  enum class Reading { loading, failed, pending, text, unavailable };
  Reading reading() const;
  const std::optional<VetraneBloodTestDetail>& detail() const { return detail_; }
  // The section titles shown, in order.
  const std::vector<std::string>& sectionTitles() const { return sections_; }
  Gtk::Button* retryButton() { return retry_; }

  platform::Task<void> load();
  platform::Task<void> loadInterpretation();

 private:
  void update();
  Gtk::Widget* summaryCard();
  Gtk::Widget* sectionCard(const std::string& category, const std::vector<VetraneTestResult>& results);
  Gtk::Widget* interpretationCard();

  platform::state::WatchScope scope_;
  platform::Lifetime lifetime_;
  KittenBloodTestInputs in_;
  Body body_ = Body::loading;
  std::string bodyText_;
  bool loading_ = true;
  std::optional<VetraneBloodTestDetail> detail_;
  std::optional<std::string> error_;
  std::optional<VetraneBloodTestInterpretation> interpretation_;
  bool interpretationLoading_ = false;
  std::optional<std::string> interpretationError_;
  std::vector<std::string> sections_;
  Gtk::Box* bodyBox_ = nullptr;
  Gtk::Button* retry_ = nullptr;
};

}  // namespace vantrel
