/*
 * Checks which entries the settings home lists, in what order and with which subtitles. The
 * conditions decide whether an entry is there, the language flag picks the titles, and the order
 * follows from the titles after lower-casing. The lower-casing therefore has a test of its own.
 */
#include "application/core/settings/settings_home_entries.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// Keeps the order of the entries, so comparing the result checks sorting and presence together.
std::vector<std::string> titles(const std::vector<SettingsHomeEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.title);
  return out;
}

}  // namespace

// With every condition on there are 14 entries in both languages, but their order differs since
// each language sorts its own titles. Lower-cased, "É" becomes "é" (U+00E9), which lies above "z"
// (U+007A).
TEST(SettingsHomeEntries, EveryEntrySortsByTheLowerCasedTitlesCodePointsInBothLanguages) {
  const SettingsHomeConditions all{.ubuntuTouchSession = true, .admin = true, .petEntryVisible = true};
  EXPECT_EQ(titles(settingsHomeEntries(all, false, "System keyboard", "English")),
            (std::vector<std::string>{"Administrator", "App Maker", "Bugs & feature requests", "Camera", "Car",
                                      "Keyboard", "Kitten Tracking & Health", "Language", "Notes and what not",
                                      "Notifications", "Privacy & account", "Read aloud", "Storage",
                                      "Sync settings"}));
  // "Értesítések" comes after every title with a plain first letter.
  EXPECT_EQ(titles(settingsHomeEntries(all, true, "Rendszerbillentyűzet", "Magyar")),
            (std::vector<std::string>{"Adatvédelem és fiók", "Adminisztrátor", "Appkészítő", "Autó",
                                      "Beállítások szinkronizálása", "Billentyűzet", "Felolvasás",
                                      "Hibák és funkciókérések", "Jegyzetek és több", "Kamera",
                                      "Macskakövetés és egészség", "Nyelv", "Tárhely", "Értesítések"}));
}

// With no condition set, 10 of the 14 entries remain. The pet condition alone adds one, and the
// admin entry comes first because "ad" sorts before "ap" of "App Maker".
TEST(SettingsHomeEntries, ConditionsHideTheirEntries) {
  const auto plain = titles(settingsHomeEntries({}, false, "", "System default"));
  EXPECT_EQ(plain, (std::vector<std::string>{"App Maker", "Bugs & feature requests", "Camera", "Car", "Language",
                                             "Notes and what not", "Privacy & account", "Read aloud", "Storage",
                                             "Sync settings"}))
      << "no keyboard, notifications, pet or admin entry on a desktop for a user (read aloud works there)";
  EXPECT_EQ(titles(settingsHomeEntries({.petEntryVisible = true}, false, "", "")).size(), plain.size() + 1);
  EXPECT_EQ(titles(settingsHomeEntries({.admin = true}, false, "", ""))[0], "Administrator");
}

// Rows are found by page type, which doesn't change with the language as titles do. A row without
// a subtitle holds nullopt, not an empty string.
TEST(SettingsHomeEntries, TheKeyboardAndLanguageRowsCarryTheCallersSubtitles) {
  for (const auto& e : settingsHomeEntries({.ubuntuTouchSession = true}, false, "Vantrel Keyboard · AZERTY", "Magyar")) {
    if (e.pageType == "SettingsInAppKeyboardScreen") {
      EXPECT_EQ(e.subtitle, std::optional<std::string>("Vantrel Keyboard · AZERTY"));
    }
    if (e.pageType == "LanguageSettingsScreen") {
      EXPECT_EQ(e.subtitle, std::optional<std::string>("Magyar"));
    }
    if (e.pageType == "SettingsPrivacyScreen") {
      EXPECT_EQ(e.subtitle, std::nullopt);
    }
  }
}

// "Ő" and "Ű" lie outside Latin-1, and their small letters are the next code point (U+0150 to
// U+0151), whereas "É" moves by 0x20 (U+00C9 to U+00E9). Small letters, spaces, "&" and an empty
// title come back unchanged.
TEST(SettingsHomeEntries, LowerCasingCoversTheHungarianCapitals) {
  const std::pair<const char*, const char*> cases[] = {
      {"Értesítések", "értesítések"}, {"ŐSZ", "ősz"}, {"ÜŰÖÓÚÁÍ", "üűöóúáí"}, {"Sync & X", "sync & x"}, {"", ""}};
  for (auto [in, want] : cases) EXPECT_EQ(settingsTitleLowered(in), want) << in;
}
