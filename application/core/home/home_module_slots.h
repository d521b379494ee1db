#pragma once
// Which optional modules the home shows.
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
// The slots from the home preferences loaded at start-up; the pet modules are not built yet, so
// their slots stay off.
HomeModuleSlots currentHomeModuleSlots();

}  // namespace vantrel
