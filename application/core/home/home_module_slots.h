#pragma once
// Which optional modules the home shows.
#include "platform/state/providers.h"

namespace vantrel {

struct HomeModuleSlotInputs {
  bool hidePeoplePanelOnHome = false;
  bool hideGroupChatCardOnHome = false;
  bool kittenModuleEnabled = true;  // the server's pet-module switch
  // The pet-tracking state (the tracker card's own conditions).
  bool trackerServerEnabled = false;
  bool trackerHasAccess = false;
  bool trackingEnabled = false;
  bool trackerHomeCardEnabled = false;
  bool vetraneShowHealth = false;
  bool hideActivityCard = false;  // the tracker settings' switch of the statistics card
};

struct HomeModuleSlots {
  bool people = true;
  bool petTracker = false;
  bool petHealth = false;
  bool activity = true;
  bool newGroup = true;
  bool operator==(const HomeModuleSlots&) const = default;
};

// With the server's pet-module switch off, the pet-tracker, pet-health and activity slots are off
// whatever the tracker and pet health say.
HomeModuleSlots homeModuleSlotsFor(const HomeModuleSlotInputs& in);
// The slots of the signed-in account: the home preferences loaded at start-up, the server's
// module switch, the tracker's activity-card switch and, only while the module is on, the
// tracker's home-card condition and whether pet health is shown.
extern const platform::state::Provider<HomeModuleSlots> homeModuleSlotsProvider;

}  // namespace vantrel
