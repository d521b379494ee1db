/*
 * Declares the journal's start-up switches, all on by default, with access to their saved and
 * preloaded values and the call that registers the feature.
 */
#pragma once
// The journal's start-up switches.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

inline constexpr std::string_view kJournalChanged = "journal:changed";

struct JournalStartupPrefs {
  bool showPhoneQuickRef = true;
  bool showAddressQuickRef = true;
  bool ticketRemindersEnabled = true;
};
JournalStartupPrefs loadSavedJournalStartupPrefs();
const JournalStartupPrefs& preloadedJournalStartupPrefs();

void registerJournalFeature(FeatureRegistry& registry);  // step 19

}  // namespace vantrel
