#include "application/core/home/home_cards_rules.h"

#include "application/core/home/home_texts.h"

namespace vantrel {

namespace {

struct FigureSpec {
  const char* key;
  const char* icon;
  std::uint32_t colour;
  bool compact;
  const char* en;
  const char* hu;
};

constexpr FigureSpec kFigures[] = {
    {"totalMessages", "mail-send-receive-symbolic", 0xFF7C6FF0, true, " messages", " üzenet"},
    {"messagesToday", "weather-storm-symbolic", 0xFFF6B964, false, " today", " ma"},
    {"conversations", "user-available-symbolic", 0xFF6FB1F0, false, " chats", " csevegés"},
    {"activeUsers", "system-users-symbolic", 0xFF5CCBB4, false, " members", " tag"},
    {"mediaShared", "image-x-generic-symbolic", 0xFFF38FB6, true, " media", " média"},
};

}  // namespace

HomeStatusBanner homeStatusBannerFor(bool airplaneMode, bool showOfflineBanner) {
  if (airplaneMode) return HomeStatusBanner::airplane;
  return showOfflineBanner ? HomeStatusBanner::offline : HomeStatusBanner::none;
}

std::string plainStatNumber(const nlohmann::json& v) {
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d == static_cast<double>(static_cast<std::int64_t>(d))) return std::to_string(static_cast<std::int64_t>(d));
    return v.dump();
  }
  return "0";
}

std::vector<ActivityFigure> activityFigures(const nlohmann::json& stats, bool hu) {
  std::vector<ActivityFigure> out;
  for (const auto& f : kFigures) {
    nlohmann::json v = 0;
    if (stats.is_object()) {
      const auto it = stats.find(f.key);
      if (it != stats.end() && it->is_number()) v = *it;
    }
    std::string number;
    if (f.compact) {
      const double d = v.get<double>();
      number = v.is_number_float() && d != static_cast<double>(static_cast<std::int64_t>(d)) && d < 1000
                   ? plainStatNumber(v)
                   : compactStatNumber(static_cast<std::int64_t>(d));
    } else {
      number = plainStatNumber(v);
    }
    // English counts one of a thing in the singular ("1 chat").
    std::string unit = hu ? f.hu : f.en;
    if (!hu && number == "1" && unit.size() > 1 && unit.back() == 's') unit.pop_back();
    out.push_back({f.key, number + unit, f.colour, f.icon});
  }
  return out;
}

StatsSlot statsSlotFor(bool loading, bool hasValue, bool offline) {
  if (hasValue) return StatsSlot::figures;
  if (loading && !offline) return StatsSlot::placeholder;
  return StatsSlot::emptyCard;
}

std::vector<HomeCard> mobileHomeCards(const HomeCardsInputs& in) {
  std::vector<HomeCard> out;
  if (in.modulesPresent) out.push_back(HomeCard::modules);
  if (in.trackerSlotVisible) out.push_back(HomeCard::kittenTracking);
  if (in.slots.petHealth && in.classicPetLayout) out.push_back(HomeCard::kittenWeight);
  if (in.slots.activity) out.push_back(in.stats == StatsSlot::placeholder ? HomeCard::statsPlaceholder : HomeCard::stats);
  if (in.slots.newGroup) out.push_back(in.conversationsLoading ? HomeCard::newGroupPlaceholder : HomeCard::newGroup);
  return out;
}

std::vector<FooterEntry> homeFooterButtons(bool captureProtectionOn) {
  std::vector<FooterButton> buttons{FooterButton::feedback};
  if (captureProtectionOn) buttons.push_back(FooterButton::oneScreenshot);
  buttons.push_back(FooterButton::settings);
  buttons.push_back(FooterButton::board);
  std::vector<FooterEntry> out;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const FooterAlign a = i == 0 ? FooterAlign::start : i + 1 == buttons.size() ? FooterAlign::end : FooterAlign::centre;
    out.push_back({buttons[i], a});
  }
  return out;
}

}  // namespace vantrel
