#pragma once
// The journal's start-up switches.
namespace vantrel {

class FeatureRegistry;

struct JournalStartupPrefs {
  bool showPhoneQuickRef = true;
  bool showAddressQuickRef = true;
  bool ticketRemindersEnabled = true;
};
JournalStartupPrefs loadSavedJournalStartupPrefs();
const JournalStartupPrefs& preloadedJournalStartupPrefs();

void registerJournalFeature(FeatureRegistry& registry);  // step 19

}  // namespace vantrel
