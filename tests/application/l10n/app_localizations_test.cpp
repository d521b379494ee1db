/*
 * Checks how the interface language is chosen and how its texts are found. A stored name is parsed
 * into a choice, the choice and the device's language give a locale code, and the code selects a
 * table of texts. Unknown stored names fall back to the system choice and unknown device languages
 * to English, but asking for a table that does not exist throws.
 */
#include "application/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vantrel;

TEST(AppLocalizations, ResolvesTheLanguageFromTheChoice) {
  struct Case {
    AppLanguage choice;
    const char* device;
    const char* expected;
  } cases[] = {
      {AppLanguage::system, "hu_HU.UTF-8", "hu"}, {AppLanguage::system, "hu_RO", "hu"},
      {AppLanguage::system, "de_DE", "en"},       {AppLanguage::system, "C", "en"},
      {AppLanguage::en, "hu_HU", "en"},           {AppLanguage::hu, "de", "hu"},
  };
  // The device's language counts only for the system choice: hu stays "hu" on a German device,
  // while system gives "en" there.
  for (const auto& c : cases) EXPECT_EQ(resolveAppLocale(c.choice, c.device), c.expected) << c.device;
  // "iw" is the old code for Hebrew and "he" the current one; the region is dropped as well.
  EXPECT_EQ(canonicalLanguageCode("iw_IL"), "he");
}

TEST(AppLocalizations, TablesAndLookup) {
  EXPECT_EQ(lookupAppLocalizations("hu_RO")->localeName(), "hu");
  EXPECT_EQ(lookupAppLocalizations("en-US")->localeName(), "en");
  EXPECT_THROW(lookupAppLocalizations("de"), std::invalid_argument);
  EXPECT_FALSE(isSupportedAppLocale("fr"));
  auto en = lookupAppLocalizations("en"), hu = lookupAppLocalizations("hu");
  EXPECT_EQ(en->mediaBankSectionCount(3), "3 items");
  EXPECT_EQ(en->mediaBankSectionCount(1), "1 item");
  // Hungarian keeps the noun singular after a number, so both counts read "elem".
  EXPECT_EQ(hu->mediaBankSectionCount(1), "1 elem");
  EXPECT_EQ(hu->mediaBankSectionCount(3), "3 elem");
  EXPECT_EQ(hu->readAloudLinkFromDomain("x.hu"), "Link innen: x.hu");
  EXPECT_EQ(en->readAloudIntroOpponentSays("Ann"), "Ann says:");
  EXPECT_EQ(hu->appUpdatesRestartNow(), "Újraindítás a frissítéshez");
  EXPECT_EQ(hu->commonHome(), "Kezdőlap");
  EXPECT_EQ(hu->settingsOpenLastTabOnStart(), "Utolsó lap megnyitása indításkor");
  EXPECT_EQ(en->routeTitle("settings/privacy"), "Privacy");
  EXPECT_EQ(hu->pick("Yes", "Igen"), "Igen");
  EXPECT_EQ(en->pick("Yes", "Igen"), "Yes");
}

TEST(AppLocalizations, LocaleFollowsTheChoiceAtOnce) {
  platform::state::ProviderContainer c;
  setDeviceLanguageForTesting("de_DE");
  EXPECT_EQ(c.read(appLocaleProvider), "en");
  // The container is the same as before, so the second read shows that the locale is worked out
  // anew.
  platform::state::notifierOf(c, appLanguageProvider).hydrate(AppLanguage::hu);
  EXPECT_EQ(c.read(appLocaleProvider), "hu");
  setDeviceLanguageForTesting("");
}

TEST(AppLocalizations, StoredLanguageNamesMatchExactlyAndLabelsFollowTheInterface) {
  const std::pair<const char*, AppLanguage> stored[] = {
      {"en", AppLanguage::en},       {"hu", AppLanguage::hu},     {"system", AppLanguage::system},
      {"HU", AppLanguage::system},   {"En", AppLanguage::system}, {" hu", AppLanguage::system},
      {"hu_HU", AppLanguage::system}, {"", AppLanguage::system},  {"de", AppLanguage::system},
  };
  // Only the exact lower-case names count; a space, a capital or a region gives system.
  for (auto [text, want] : stored) EXPECT_EQ(parseAppLanguage(text), want) << '"' << text << '"';
  for (AppLanguage l : {AppLanguage::system, AppLanguage::en, AppLanguage::hu})
    EXPECT_EQ(parseAppLanguage(appLanguageName(l)), l) << "the stored name reads back";
  EXPECT_EQ(languageLabel(AppLanguage::system, false), "System default");
  EXPECT_EQ(languageLabel(AppLanguage::system, true), "Rendszer alapértelmezett");
  for (bool hu : {false, true}) {
    EXPECT_EQ(languageLabel(AppLanguage::en, hu), "English");
    EXPECT_EQ(languageLabel(AppLanguage::hu, hu), "Magyar");
  }
}
