#pragma once
// The text tables (English and Hungarian) and how the active one is chosen. Every user text is a
// member: a fixed text is a method without arguments, a text with placeholders takes them. The
// texts themselves are written once per language: app_texts_en.h (which also lists the keys)
// and app_texts_hu.cpp.
#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "application/l10n/app_texts_en.h"

#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

// Every fixed text's key, in the order of the English table (app_texts_en.h).
enum class TextKey : std::size_t {
#define VANTREL_TEXT_KEY(key, english) key,
  VANTREL_FIXED_TEXTS(VANTREL_TEXT_KEY)
#undef VANTREL_TEXT_KEY
  count
};
inline constexpr std::size_t kTextKeyCount = static_cast<std::size_t>(TextKey::count);

struct TextEntry {
  TextKey key;
  std::string_view text;
};

// One language's texts with placeholders: a function per key, none until the language gives it.
struct FormattedTexts {
#define VANTREL_FORMATTED_SLOT(key, params, args, ...) std::string(*key) params = nullptr;
  VANTREL_FORMATTED_TEXTS(VANTREL_FORMATTED_SLOT)
#undef VANTREL_FORMATTED_SLOT
};

struct RouteTitle {
  std::string_view route;
  std::string_view title;
};

inline constexpr RouteTitle kEnglishRouteTitles[] = {
#define VANTREL_ROUTE_ENTRY(route, title) {route, title},
    VANTREL_ROUTE_TITLES(VANTREL_ROUTE_ENTRY)
#undef VANTREL_ROUTE_ENTRY
};

// One language: its fixed texts in key order, its texts with placeholders, its route titles.
struct LanguageTexts {
  std::span<const TextEntry> fixed;
  const FormattedTexts* formatted;
  std::span<const RouteTitle> routes;
};
const LanguageTexts& englishTexts();
const LanguageTexts& hungarianTexts();

// The compile-time checks of a language's tables.
template <std::size_t N>
constexpr bool hasEveryTextInOrder(const TextEntry (&table)[N]) {
  if (N != kTextKeyCount) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(table[i].key) != i || table[i].text.empty()) return false;
  return true;
}
constexpr bool hasEveryFormattedText(const FormattedTexts& texts) {
  bool all = true;
#define VANTREL_FORMATTED_PRESENT(key, params, args, ...) all = all && texts.key != nullptr;
  VANTREL_FORMATTED_TEXTS(VANTREL_FORMATTED_PRESENT)
#undef VANTREL_FORMATTED_PRESENT
  return all;
}
template <std::size_t N>
constexpr bool hasEveryRouteInOrder(const RouteTitle (&table)[N]) {
  if (N != std::size(kEnglishRouteTitles)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (table[i].route != kEnglishRouteTitles[i].route || table[i].title.empty()) return false;
  return true;
}

class AppLocalizations {
 public:
  AppLocalizations(std::string localeName, const LanguageTexts& texts)
      : localeName_(std::move(localeName)), texts_(&texts) {}
  virtual ~AppLocalizations() = default;
  const std::string& localeName() const { return localeName_; }
  bool isHungarian() const { return localeName_ == "hu"; }
  // Picks one of a pair that code keeps next to itself.
  const std::string& pick(const std::string& en, const std::string& hu) const { return isHungarian() ? hu : en; }

  // The table in force (the application locale in the process container).
  static const AppLocalizations& of();

  std::string text(TextKey key) const { return std::string(texts_->fixed[static_cast<std::size_t>(key)].text); }

#define VANTREL_FIXED_METHOD(key, english) \
  std::string key() const { return this->text(TextKey::key); }
  VANTREL_FIXED_TEXTS(VANTREL_FIXED_METHOD)
#undef VANTREL_FIXED_METHOD

#define VANTREL_FORMATTED_METHOD(key, params, args, ...) \
  std::string key params const { return texts_->formatted->key args; }
  VANTREL_FORMATTED_TEXTS(VANTREL_FORMATTED_METHOD)
#undef VANTREL_FORMATTED_METHOD

  // Title of a page of the route table ("settings/privacy" ...); the name itself when unknown.
  std::string routeTitle(const std::string& routeName) const;

 private:
  std::string localeName_;
  const LanguageTexts* texts_;
};

// "en" or "hu" (only the language part counts); anything else throws std::invalid_argument.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const std::string& locale);
bool isSupportedAppLocale(const std::string& locale);

enum class AppLanguage { system, en, hu };
const char* appLanguageName(AppLanguage l);
AppLanguage parseAppLanguage(const std::string& stored);
// The short label of a choice: "English" and "Magyar" each in its own language; the device's
// choice in the interface's language ("System default" / "Rendszer alapértelmezett").
std::string languageLabel(AppLanguage l, bool interfaceHungarian);
// The device's language code, deprecated codes replaced ("iw" -> "he").
std::string deviceLanguageCode();
std::string canonicalLanguageCode(const std::string& locale);
std::string resolveAppLocale(AppLanguage choice, const std::string& deviceLanguage);

inline constexpr const char* kAppLocaleKey = "app_locale";
platform::Task<AppLanguage> loadSavedAppLanguage();
void preloadAppLanguage(AppLanguage l);
AppLanguage preloadedAppLanguage();

class AppLanguageNotifier : public platform::state::Notifier<AppLanguage> {
 public:
  AppLanguage build() override { return preloadedAppLanguage(); }
  platform::Task<void> setLanguage(AppLanguage l);
  // The bootstrap's hydration: the stored choice once it is loaded.
  void hydrate(AppLanguage l) { setState(l); }
};
extern const platform::state::NotifierProvider<AppLanguageNotifier> appLanguageProvider;
// "en" or "hu".
extern const platform::state::Provider<std::string> appLocaleProvider;
// Tests: the device language that `system` resolves against (empty: the real one).
void setDeviceLanguageForTesting(const std::string& code);

}  // namespace vantrel
