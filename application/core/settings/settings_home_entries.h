#pragma once
// The entries of the settings home's main card after its two fixed rows: which are shown for the
// user, the session and the server's switches, in the order of their titles in the active
// language (lower-cased, compared code point by code point, not by collation).
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct SettingsHomeConditions {
  bool ubuntuTouchSession = false;
  bool admin = false;
  bool petEntryVisible = false;  // the pet module on, and the tracker with server and access
};

struct SettingsHomeEntry {
  std::string pageType;
  std::string title;
  std::optional<std::string> subtitle;  // the keyboard's summary and the language's label come from the caller
  std::string icon;
};

// Lower-cases ASCII and the accented letters of Hungarian (and Latin-1) in UTF-8.
std::string settingsTitleLowered(const std::string& title);
// The visible entries, sorted. `keyboardSummary` and `languageLabel` are the two computed subtitles.
std::vector<SettingsHomeEntry> settingsHomeEntries(const SettingsHomeConditions& when, bool hungarian,
                                                   const std::string& keyboardSummary,
                                                   const std::string& languageLabel);

}  // namespace vantrel
