/*
 * Decides which optional home modules have a place, with a pure rule over flags and a
 * session-scoped provider that collects them. Two small providers narrow the tracking state to one
 * bool each, and homeModuleSlotsProvider watches these instead of the full state. It then hands
 * the inputs to homeModuleSlotsFor, which makes the decision.
 */
#include "application/core/home/home_module_slots.h"

#include "application/core/home/home_prefs.h"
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
  s.activity = in.kittenModuleEnabled && !in.hideActivityCard;
  s.newGroup = !in.hideGroupChatCardOnHome;
  return s;
}

namespace {

// The slots follow only these selections of the tracking state, so a new position or battery
// reading of a pet does not recompute them.
const platform::state::Provider<bool> trackerHideActivityCardProvider(
    [](platform::state::Ref& ref) { return ref.watch(kittenTrackingProvider).hideActivityCard; },
    {.name = "homeTrackerHideActivityCard", .scope = platform::state::Scope::session});

// Folds the tracker's conditions into one bool, so a change in one of them while another is false
// leaves the result as it was.
const platform::state::Provider<bool> trackerHomeCardConditionProvider(
    [](platform::state::Ref& ref) {
      const auto& t = ref.watch(kittenTrackingProvider);
      return t.serverEnabled && t.hasAccess && t.trackingEnabled && t.homeCardEnabled;
    },
    {.name = "homeTrackerHomeCardCondition", .scope = platform::state::Scope::session});

}  // namespace

const platform::state::Provider<HomeModuleSlots> homeModuleSlotsProvider(
    [](platform::state::Ref& ref) {
      HomeModuleSlotInputs in;
      in.hidePeoplePanelOnHome = ref.watch(hidePeoplePanelOnHomeProvider);
      in.hideGroupChatCardOnHome = ref.watch(hideGroupChatCardOnHomeProvider);
      in.kittenModuleEnabled = ref.watch(appFeatureFlagsProvider).kittenModuleEnabled;
      in.hideActivityCard = ref.watch(trackerHideActivityCardProvider);
      // The tracker and pet health are only asked about while the pet module is on.
      if (in.kittenModuleEnabled) {
        const bool tracker = ref.watch(trackerHomeCardConditionProvider);
        // The combined bool goes into all four fields, so the conjunction in homeModuleSlotsFor
        // gives it back unchanged. With the module off they keep their default false, and the
        // watches above and below are not made.
        in.trackerServerEnabled = in.trackerHasAccess = in.trackingEnabled = in.trackerHomeCardEnabled = tracker;
        in.vetraneShowHealth = ref.watch(vetraneShowHealthProvider);
      }
      return homeModuleSlotsFor(in);
    },
    {.name = "homeModuleSlots", .scope = platform::state::Scope::session});

}  // namespace vantrel
