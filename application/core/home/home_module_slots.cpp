#include "application/core/home/home_module_slots.h"

#include "application/core/home/home_feature.h"

namespace vantrel {

HomeModuleSlots homeModuleSlotsFor(const HomeModuleSlotInputs& in) {
  HomeModuleSlots s;
  s.people = !in.hidePeoplePanelOnHome;
  s.petTracker = in.kittenModuleEnabled && in.trackerServerEnabled && in.trackerHasAccess && in.trackingEnabled &&
                 in.trackerHomeCardEnabled;
  s.petHealth = in.kittenModuleEnabled && in.vetraneShowHealth;
  s.activity = !in.hideActivityCard;
  s.newGroup = !in.hideGroupChatCardOnHome;
  return s;
}

HomeModuleSlots currentHomeModuleSlots() {
  const auto& prefs = preloadedHomeStartupPrefs();
  HomeModuleSlotInputs in;
  in.hidePeoplePanelOnHome = prefs.hidePeoplePanelOnHome;
  in.hideGroupChatCardOnHome = prefs.hideGroupChatCardOnHome;
  return homeModuleSlotsFor(in);
}

}  // namespace vantrel
