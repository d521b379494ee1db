#include "application/core/home/home_module_cards_rules.h"

#include <algorithm>
#include <cstddef>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

constexpr std::size_t kMaxWebApps = 25;

std::string textAt(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? trimmedText(it->get<std::string>()) : std::string();
}

}  // namespace

HomeWebAppsCatalog homeWebAppsCatalogFrom(const nlohmann::json& catalog) {
  HomeWebAppsCatalog out;
  if (!catalog.is_object()) return out;
  if (const auto per = catalog.find("iconsPerRow"); per != catalog.end() && per->is_number()) {
    const auto n = static_cast<long long>(per->get<double>());
    if (n >= 3 && n <= 5) out.iconsPerRow = static_cast<int>(n);
  }
  const auto entries = catalog.find("entries");
  if (entries == catalog.end() || !entries->is_array()) return out;
  for (const auto& e : *entries) {
    if (out.entries.size() == kMaxWebApps) break;
    if (!e.is_object()) continue;
    HomeWebApp app{textAt(e, "id"), textAt(e, "name"), textAt(e, "url")};
    if (app.url.empty()) continue;  // nothing to open
    out.entries.push_back(std::move(app));
  }
  return out;
}

KittenHomeCard kittenHomeCardFor(const KittenHomeCardInputs& in) {
  if (!in.trackerSlot) return KittenHomeCard::hidden;
  if (in.hasPets) return KittenHomeCard::card;
  return in.loaded && !in.refreshing ? KittenHomeCard::hidden : KittenHomeCard::loading;
}

std::vector<HomeModuleCard> homeModuleCards(const HomeModuleCardsInputs& in, bool expanded) {
  std::vector<HomeModuleCard> out;
  if (!expanded && in.updateOffered) out.push_back(HomeModuleCard::appUpdate);
  if (in.ticketPicked) out.push_back(HomeModuleCard::upcomingTicket);
  if (in.showWebAppsOnHome && in.webAppsPresent) out.push_back(HomeModuleCard::webApps);
  // The compact column places the pet card itself, after these.
  if (expanded && in.kitten != KittenHomeCard::hidden) out.push_back(HomeModuleCard::kittenTracking);
  if (expanded && in.kittenWeight) out.push_back(HomeModuleCard::kittenWeight);
  if (expanded && in.updateOffered) out.push_back(HomeModuleCard::appUpdate);
  return out;
}

}  // namespace vantrel
