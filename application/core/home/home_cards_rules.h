#pragma once
// What the home's banners and cards show, decided from shared state: the status banner, the
// activity figures, the column of home cards and the footer buttons.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/home/home_module_slots.h"

namespace vantrel {

// Airplane mode wins over the offline banner; never both.
enum class HomeStatusBanner { none, airplane, offline };
HomeStatusBanner homeStatusBannerFor(bool airplaneMode, bool showOfflineBanner);

// One chip of the activity card, in table order.
struct ActivityFigure {
  std::string key;
  std::string label;     // the number in its form and the suffix of the language
  std::uint32_t colour;  // 0xAARRGGBB
  std::string icon;
  bool operator==(const ActivityFigure&) const = default;
};
// The five figures of `GET /api/stats/app`; a missing (or non-numeric) key counts as 0.
std::vector<ActivityFigure> activityFigures(const nlohmann::json& stats, bool hungarian);
// The number's ordinary text as received: never shortened.
std::string plainStatNumber(const nlohmann::json& value);

// What the activity slot holds: the skeleton while the figures load online, else the card, whose
// body is the figures once they came and empty otherwise (loading offline, or failed).
enum class StatsSlot { placeholder, emptyCard, figures };
StatsSlot statsSlotFor(bool loading, bool hasValue, bool offline);

// The compact home's cards, top to bottom.
// `modules`: the cards of other modules (update offer, journal ticket, web apps) above the pet cards.
enum class HomeCard { modules, kittenTracking, kittenWeight, statsPlaceholder, stats, newGroupPlaceholder, newGroup };
struct HomeCardsInputs {
  HomeModuleSlots slots;
  bool modulesPresent = false;
  bool trackerSlotVisible = false;
  bool classicPetLayout = false;
  StatsSlot stats = StatsSlot::placeholder;
  bool conversationsLoading = false;
};
std::vector<HomeCard> mobileHomeCards(const HomeCardsInputs& in);

// The compact footer's buttons in order, with their alignment in their equal shares: the first
// to the left, the last to the right, every other one centred.
enum class FooterButton { feedback, oneScreenshot, settings, board };
enum class FooterAlign { start, centre, end };
struct FooterEntry {
  FooterButton button;
  FooterAlign align;
  bool operator==(const FooterEntry&) const = default;
};
std::vector<FooterEntry> homeFooterButtons(bool captureProtectionOn);

}  // namespace vantrel
