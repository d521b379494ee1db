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
  bool hideActivityCard = false;  // the activity card's own switch
};

struct HomeModuleSlots {
  bool people = true;
  bool petTracker = false;
  bool petHealth = false;
  bool activity = true;
  bool newGroup = true;
  bool operator==(const HomeModuleSlots&) const = default;
};

// The activity (statistics) slot follows its own switch only: the server's statistics are not a
// pet feature, so switching the pet module off does not take them away.
HomeModuleSlots homeModuleSlotsFor(const HomeModuleSlotInputs& in);
// The slots of the signed-in account: the home preferences loaded at start-up, the server's
// module switch, the pet tracker's state and whether pet health is shown.
extern const platform::state::Provider<HomeModuleSlots> homeModuleSlotsProvider;

}  // namespace vantrel
