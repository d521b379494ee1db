/*
 * Decides which language the interface uses and builds the English tables. The user's choice lives
 * in appLanguageProvider, appLocaleProvider combines it with the device language into "en" or
 * "hu", and AppLocalizations::of() turns that into one of two long-lived objects. The English
 * tables are expanded from the macro lists at compile time and checked there, so a gap stops the
 * build.
 */
#include "application/l10n/app_localizations.h"

#include <glib.h>

#include <cctype>
#include <stdexcept>

#include "application/core/common/app_provider_container.h"
#include "application/l10n/app_localizations_en.h"
#include "application/l10n/app_localizations_hu.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {
// Read by AppLanguageNotifier::build(), so preloadAppLanguage has to run before the notifier is
// first built. Later changes go through hydrate or setLanguage.
AppLanguage gPreloaded = AppLanguage::system;
std::string gDeviceLanguageOverride;

constexpr TextEntry kEnglishFixed[] = {
#define VANTREL_ENGLISH_ENTRY(key, english) {TextKey::key, english},
    VANTREL_FIXED_TEXTS(VANTREL_ENGLISH_ENTRY)
#undef VANTREL_ENGLISH_ENTRY
};
// AppLocalizations::text() uses the key's number as an index without comparing keys, so one entry
// out of place would show the wrong text for it and its neighbours.
static_assert(hasEveryTextInOrder(kEnglishFixed));

// Each entry becomes a lambda without captures, which converts to the plain function pointer in
// FormattedTexts. The body arrives through the variadic part, so commas inside it do not break the
// macro.
constexpr FormattedTexts kEnglishFormatted{
#define VANTREL_ENGLISH_FORMATTED(key, params, args, ...) .key = [] params -> std::string __VA_ARGS__,
    VANTREL_FORMATTED_TEXTS(VANTREL_ENGLISH_FORMATTED)
#undef VANTREL_ENGLISH_FORMATTED
};
static_assert(hasEveryFormattedText(kEnglishFormatted));

}  // namespace

const LanguageTexts& englishTexts() {
  static constexpr LanguageTexts texts{kEnglishFixed, &kEnglishFormatted, kEnglishRouteTitles};
  return texts;
}

std::string AppLocalizations::routeTitle(const std::string& routeName) const {
  for (const auto& r : texts_->routes)
    if (r.route == routeName) return std::string(r.title);
  return routeName;
}

// Keeps the lower-cased part before the first separator, then replaces old codes: "hu_HU.UTF-8"
// gives "hu", "IW-il" gives "iw" and then "he". An empty locale stays empty.
std::string canonicalLanguageCode(const std::string& locale) {
  std::string code;
  for (char c : locale) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (code == "iw") return "he";
  if (code == "in") return "id";
  if (code == "ji") return "yi";
  if (code == "jw") return "jv";
  if (code == "mo") return "ro";
  return code;
}

bool isSupportedAppLocale(const std::string& locale) {
  auto code = canonicalLanguageCode(locale);
  return code == "en" || code == "hu";
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const std::string& locale) {
  auto code = canonicalLanguageCode(locale);
  if (code == "en") return std::make_unique<AppLocalizationsEn>();
  if (code == "hu") return std::make_unique<AppLocalizationsHu>();
  throw std::invalid_argument("AppLocalizations.delegate failed to load unsupported locale \"" + locale + "\"");
}

// The returned reference stays valid but keeps its language, so fetch it again after a switch.
const AppLocalizations& AppLocalizations::of() {
  static const AppLocalizationsEn en;
  static const AppLocalizationsHu hu;
  return appProviderContainer().read(appLocaleProvider) == "hu" ? static_cast<const AppLocalizations&>(hu) : en;
}

const char* appLanguageName(AppLanguage l) {
  switch (l) {
    case AppLanguage::en: return "en";
    case AppLanguage::hu: return "hu";
    default: return "system";
  }
}

AppLanguage parseAppLanguage(const std::string& stored) {
  if (stored == "en") return AppLanguage::en;
  if (stored == "hu") return AppLanguage::hu;
  return AppLanguage::system;
}

std::string languageLabel(AppLanguage l, bool interfaceHungarian) {
  switch (l) {
    case AppLanguage::en: return "English";
    case AppLanguage::hu: return "Magyar";
    default: return interfaceHungarian ? "Rendszer alapértelmezett" : "System default";
  }
}

std::string deviceLanguageCode() {
  if (!gDeviceLanguageOverride.empty()) return canonicalLanguageCode(gDeviceLanguageOverride);
  const gchar* const* names = g_get_language_names();
  return names && names[0] ? canonicalLanguageCode(names[0]) : "en";
}

void setDeviceLanguageForTesting(const std::string& code) { gDeviceLanguageOverride = code; }

// Only `system` looks at the device: "hu_HU" gives "hu", while "de_DE" or an empty code falls back
// to "en".
std::string resolveAppLocale(AppLanguage choice, const std::string& deviceLanguage) {
  switch (choice) {
    case AppLanguage::en: return "en";
    case AppLanguage::hu: return "hu";
    default: return canonicalLanguageCode(deviceLanguage) == "hu" ? "hu" : "en";
  }
}

platform::Task<AppLanguage> loadSavedAppLanguage() {
  return platform::readyTask(
      parseAppLanguage(platform::prefs::Preferences::instance().getString(kAppLocaleKey).value_or("")));
}
void preloadAppLanguage(AppLanguage l) { gPreloaded = l; }
AppLanguage preloadedAppLanguage() { return gPreloaded; }

platform::Task<void> AppLanguageNotifier::setLanguage(AppLanguage l) {
  setState(l);
  platform::prefs::Preferences::instance().setString(kAppLocaleKey, appLanguageName(l));
  return platform::readyTask();
}

const platform::state::NotifierProvider<AppLanguageNotifier> appLanguageProvider({.name = "appLanguageProvider"});
// Watching the choice recomputes the locale when it changes. The device language is not watched,
// so changing the test override alone does not trigger this.
const platform::state::Provider<std::string> appLocaleProvider(
    [](platform::state::Ref& ref) { return resolveAppLocale(ref.watch(appLanguageProvider), deviceLanguageCode()); },
    {.name = "appLocaleProvider"});

}  // namespace vantrel
