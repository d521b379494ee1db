#include "application/core/home/home_module_slots.h"

#include "application/core/home/home_feature.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pets/kitten_tracking.h"
#include "application/core/session/app_feature_flags.h"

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

const platform::state::Provider<HomeModuleSlots> homeModuleSlotsProvider(
    [](platform::state::Ref& ref) {
      const auto& prefs = preloadedHomeStartupPrefs();
      HomeModuleSlotInputs in;
      in.hidePeoplePanelOnHome = prefs.hidePeoplePanelOnHome;
      in.hideGroupChatCardOnHome = prefs.hideGroupChatCardOnHome;
      in.kittenModuleEnabled = ref.watch(appFeatureFlagsProvider).kittenModuleEnabled;
      const auto& tracking = ref.watch(kittenTrackingProvider);
      in.hideActivityCard = tracking.hideActivityCard;
      in.trackerServerEnabled = tracking.serverEnabled;
      in.trackerHasAccess = tracking.hasAccess;
      in.trackingEnabled = tracking.trackingEnabled;
      in.trackerHomeCardEnabled = tracking.homeCardEnabled;
      // Pet health is only asked about while the pet module is on.
      if (in.kittenModuleEnabled) in.vetraneShowHealth = ref.watch(vetraneShowHealthProvider);
      return homeModuleSlotsFor(in);
    },
    {.name = "homeModuleSlots", .scope = platform::state::Scope::session});

}  // namespace vantrel
