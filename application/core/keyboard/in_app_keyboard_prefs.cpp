/*
 * Moves the in-app keyboard's settings between the preference store, a set of preloaded slots and
 * the state notifiers. At start-up loadAndHydrateInAppKeyboardPrefs reads each setting, puts it in
 * its slot and afterwards hands it to its notifier; a notifier's write puts a value back in the
 * store under the setting's key. Enum settings are stored as names from the tables below, and text
 * that matches no name falls back to a default instead of failing. The slots are process-wide
 * statics, so every provider container in the process sees the same ones.
 */
#include "application/core/keyboard/in_app_keyboard_prefs.h"

#include <array>
#include <map>
#include <utility>

#include "application/core/common/pref_reads.h"
#include "application/core/common/text_trim.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/preloaded_value.h"
#include "application/l10n/app_localizations.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace keys = in_app_keyboard_keys;

namespace {

platform::prefs::Preferences& prefs() { return platform::prefs::Preferences::instance(); }

// Pairs each enum value with its stored name. N has to equal the number of entries: more entries
// than N do not compile, while fewer leave blank-named pairs at the end.
template <class E, std::size_t N>
using NameTable = std::array<std::pair<E, std::string_view>, N>;

// The names in these tables are the stored format, so enumerators can be reordered freely, but a
// renamed entry makes text saved under the old name unreadable and that setting returns to its
// default.
constexpr NameTable<InAppKeyboardSource, 2> kSources{{{InAppKeyboardSource::system, "system"},
                                                       {InAppKeyboardSource::vantrel, "vantrel"}}};
constexpr NameTable<InAppKeyboardLayout, 2> kLayouts{{{InAppKeyboardLayout::qwerty, "qwerty"},
                                                       {InAppKeyboardLayout::azerty, "azerty"}}};
constexpr NameTable<InAppKeyboardAppearance, 5> kAppearances{{{InAppKeyboardAppearance::purple, "purple"},
                                                               {InAppKeyboardAppearance::white, "white"},
                                                               {InAppKeyboardAppearance::gray, "gray"},
                                                               {InAppKeyboardAppearance::seeThrough, "seeThrough"},
                                                               {InAppKeyboardAppearance::frostedWhite, "frostedWhite"}}};
constexpr NameTable<InAppKeyboardSize, 4> kSizes{{{InAppKeyboardSize::normal, "normal"},
                                                  {InAppKeyboardSize::compact, "compact"},
                                                  {InAppKeyboardSize::mini, "mini"},
                                                  {InAppKeyboardSize::miniRound, "miniRound"}}};
constexpr NameTable<InAppKeyboardResponseSpeed, 3> kSpeeds{{{InAppKeyboardResponseSpeed::normal, "normal"},
                                                            {InAppKeyboardResponseSpeed::fast, "fast"},
                                                            {InAppKeyboardResponseSpeed::fastest, "fastest"}}};
// Used for writing only: loadSavedInAppKeyboardBorderSettings compares the colour names itself. A
// new colour needs an entry here and a branch there, or it is saved under its name and comes back
// as gray.
constexpr NameTable<InAppKeyboardBorderColor, 3> kColors{{{InAppKeyboardBorderColor::white, "white"},
                                                          {InAppKeyboardBorderColor::gray, "gray"},
                                                          {InAppKeyboardBorderColor::black, "black"}}};

// Linear search by value. The returned view points into a string literal, so it stays valid
// without a copy.
template <class E, std::size_t N>
std::string_view nameIn(const NameTable<E, N>& table, E v) {
  for (const auto& [value, name] : table)
    if (value == v) return name;
  // Reached only for a value the table lacks; the first entry then stands in, so the order of a
  // table decides this fallback. It need not be the default used on loading: kSources begins with
  // system, while loading falls back to vantrel.
  return table[0].second;
}

// Tried in declaration order: an exact name, then (when allowed) the same name ignoring case.
template <class E, std::size_t N>
std::optional<E> parseIn(const NameTable<E, N>& table, const std::optional<std::string>& text, bool ignoringCase) {
  // Absent and empty text both give no value, leaving the default to the caller. Refusing empty
  // text also keeps it from matching a blank table entry.
  if (!text || text->empty()) return std::nullopt;
  const auto lowered = asciiLowered(*text);
  // Whole names are compared, never prefixes: with ignoringCase, "MINI" passes over normal and
  // compact and gives mini, and "miniROUND" passes over mini as well and gives miniRound.
  for (const auto& [value, name] : table)
    if (name == *text || (ignoringCase && asciiLowered(name) == lowered)) return value;
  return std::nullopt;
}

// Recognises both old spellings in any ASCII case, such as "miniRound" and "MINI_ROUND". The
// underscore form is in no table, so parseIn alone would not accept it.
bool isLegacyMiniRound(const std::optional<std::string>& text) {
  if (!text) return false;
  const auto lowered = asciiLowered(*text);
  return lowered == "miniround" || lowered == "mini_round";
}

// One slot per type T, created on first use; initial counts only in that first call. This works
// because the settings below all have different types. Two settings of the same type would share
// one slot, which is why the bool flags go through preloadedFlag instead.
template <class T>
PreloadedValue<T>& preloaded(T initial) {
  static PreloadedValue<T> v(initial);
  return v;
}
PreloadedValue<InAppKeyboardSource>& preloadedSource() { return preloaded(InAppKeyboardSource::vantrel); }
// Until the load has run this says qwerty even on a device set to French, where the load itself
// would choose azerty when nothing is stored.
PreloadedValue<InAppKeyboardLayout>& preloadedLayout() { return preloaded(InAppKeyboardLayout::qwerty); }
PreloadedValue<InAppKeyboardAppearance>& preloadedAppearance() { return preloaded(InAppKeyboardAppearance::purple); }
PreloadedValue<InAppKeyboardSize>& preloadedSize() { return preloaded(InAppKeyboardSize::normal); }
PreloadedValue<InAppKeyboardResponseSpeed>& preloadedSpeed() { return preloaded(InAppKeyboardResponseSpeed::normal); }
PreloadedValue<InAppKeyboardBorderSettings>& preloadedBorder() { return preloaded(InAppKeyboardBorderSettings{}); }

// The six flags start on (their load's default) until the start-up load replaces them.
PreloadedValue<bool>& preloadedFlag(const std::string& key) {
  // Slots are told apart by preference key, so the preload functions and the notifiers meet in the
  // same slot only when they use the same key.
  static std::map<std::string, std::unique_ptr<PreloadedValue<bool>>> flags;
  auto& slot = flags[key];
  // operator[] has just inserted a null pointer for a key seen for the first time; it is filled
  // here before it is dereferenced.
  if (!slot) slot = std::make_unique<PreloadedValue<bool>>(true);
  return *slot;
}

// The value is read before the task is returned, not when it is awaited. A flag that was never
// stored counts as on.
platform::Task<bool> loadFlag(const char* key) { return platform::readyTask(storedFlag(key, true)); }

}  // namespace

std::string_view inAppKeyboardSourceName(InAppKeyboardSource v) { return nameIn(kSources, v); }
std::string_view inAppKeyboardLayoutName(InAppKeyboardLayout v) { return nameIn(kLayouts, v); }
std::string_view inAppKeyboardAppearanceName(InAppKeyboardAppearance v) { return nameIn(kAppearances, v); }
std::string_view inAppKeyboardSizeName(InAppKeyboardSize v) { return nameIn(kSizes, v); }
std::string_view inAppKeyboardResponseSpeedName(InAppKeyboardResponseSpeed v) { return nameIn(kSpeeds, v); }
std::string_view inAppKeyboardBorderColorName(InAppKeyboardBorderColor v) { return nameIn(kColors, v); }

// Case matters here, as it does for layout and response speed: "system" parses, "System" gives
// nullopt. Appearance and size accept any case.
std::optional<InAppKeyboardSource> parseInAppKeyboardSource(const std::optional<std::string>& text) {
  return parseIn(kSources, text, false);
}
std::optional<InAppKeyboardLayout> parseInAppKeyboardLayout(const std::optional<std::string>& text) {
  return parseIn(kLayouts, text, false);
}
std::optional<InAppKeyboardResponseSpeed> parseInAppKeyboardResponseSpeed(const std::optional<std::string>& text) {
  return parseIn(kSpeeds, text, false);
}
// The legacy text has to be caught first: it names no entry of kAppearances and would otherwise
// give nullopt instead of purple.
std::optional<InAppKeyboardAppearance> parseInAppKeyboardAppearance(const std::optional<std::string>& text) {
  if (isLegacyMiniRound(text)) return InAppKeyboardAppearance::purple;
  return parseIn(kAppearances, text, true);
}
// Accepts the legacy spellings too, so "mini_round" found under the size key still gives
// miniRound.
std::optional<InAppKeyboardSize> parseInAppKeyboardSize(const std::optional<std::string>& text) {
  if (isLegacyMiniRound(text)) return InAppKeyboardSize::miniRound;
  return parseIn(kSizes, text, true);
}

// The rfind from position 0 is a prefix test, so "fr", "FR" and "fr-CA" all give azerty and "en"
// gives qwerty.
InAppKeyboardLayout defaultInAppKeyboardLayout() {
  return asciiLowered(deviceLanguageCode()).rfind("fr", 0) == 0 ? InAppKeyboardLayout::azerty
                                                                 : InAppKeyboardLayout::qwerty;
}

// Only two widths exist, and the limit itself goes down: 0.75 gives 0.5 and 0.8 gives 1.0.
// Negative numbers and NaN fail the comparison and also give 0.5.
double snapInAppKeyboardBorderWidth(double width) { return width > 0.75 ? 1.0 : 0.5; }

platform::Task<InAppKeyboardSource> loadSavedInAppKeyboardSource() {
  auto stored = prefs().getString(keys::kSource);
  // Only an absent key falls back to the older key; a stored empty text does not.
  if (!prefs().contains(keys::kSource)) stored = prefs().getString(keys::kLegacySource);
  // Text that is stored but not recognised ends in vantrel, and so does the case where neither key
  // holds anything.
  return platform::readyTask(parseInAppKeyboardSource(stored).value_or(InAppKeyboardSource::vantrel));
}

// The device-based default is not written back, so the layout keeps following the device language
// until one is saved.
platform::Task<InAppKeyboardLayout> loadSavedInAppKeyboardLayout() {
  auto parsed = parseInAppKeyboardLayout(prefs().getString(keys::kLayout));
  return platform::readyTask(parsed ? *parsed : defaultInAppKeyboardLayout());
}

platform::Task<InAppKeyboardAppearance> loadSavedInAppKeyboardAppearance() {
  auto stored = prefs().getString(keys::kAppearance);
  // The mini-round look used to be an appearance; it is now a size of the purple keyboard.
  if (isLegacyMiniRound(stored)) {
    // The old text held a look and a shape in one, so both keys are rewritten together, replacing
    // whatever size was stored. The next load finds "purple" and skips this branch.
    prefs().setString(keys::kAppearance, "purple");
    prefs().setString(keys::kSize, "miniRound");
    return platform::readyTask(InAppKeyboardAppearance::purple);
  }
  return platform::readyTask(parseInAppKeyboardAppearance(stored).value_or(InAppKeyboardAppearance::purple));
}

platform::Task<InAppKeyboardSize> loadSavedInAppKeyboardSize() {
  // Checks the appearance key first, so a legacy look wins over a stored size: appearance
  // "miniRound" with size "compact" gives miniRound. Once the appearance loader has rewritten both
  // keys, the size key gives the same answer, so the two loaders may run in either order.
  if (isLegacyMiniRound(prefs().getString(keys::kAppearance))) return platform::readyTask(InAppKeyboardSize::miniRound);
  return platform::readyTask(parseInAppKeyboardSize(prefs().getString(keys::kSize)).value_or(InAppKeyboardSize::normal));
}

platform::Task<InAppKeyboardResponseSpeed> loadSavedInAppKeyboardResponseSpeed() {
  return platform::readyTask(
      parseInAppKeyboardResponseSpeed(prefs().getString(keys::kResponseSpeed)).value_or(InAppKeyboardResponseSpeed::normal));
}

platform::Task<bool> loadSavedInAppKeyboardReturnToLettersAfterSymbol() { return loadFlag(keys::kReturnToLetters); }
platform::Task<bool> loadSavedInAppKeyboardAutoCapitalize() { return loadFlag(keys::kAutoCapitalize); }
platform::Task<bool> loadSavedInAppKeyboardSplitView() { return loadFlag(keys::kSplitView); }
platform::Task<bool> loadSavedInAppKeyboardHaptics() { return loadFlag(keys::kHaptics); }
platform::Task<bool> loadSavedInAppKeyboardDigitHints() { return loadFlag(keys::kDigitHints); }
platform::Task<bool> loadSavedInAppKeyboardXdKey() { return loadFlag(keys::kXdKey); }

// Each of the three parts has its own default, so one missing entry does not discard the others.
// With nothing stored the border is off, 0.5 wide and gray.
platform::Task<InAppKeyboardBorderSettings> loadSavedInAppKeyboardBorderSettings() {
  InAppKeyboardBorderSettings s;
  s.enabled = storedFlag(keys::kBorderEnabled, false);
  // Snapping on load means a stored width outside the two allowed values never reaches the
  // settings: 0.9 becomes 1.0 and 3.0 does too.
  s.width = snapInAppKeyboardBorderWidth(prefs().getDouble(keys::kBorderWidth).value_or(0.5));
  const auto color = prefs().getString(keys::kBorderColor);
  // Exact, case-sensitive comparison. Gray is the catch-all, covering "gray" itself, an absent
  // entry and unknown text.
  s.color = color == "white"   ? InAppKeyboardBorderColor::white
            : color == "black" ? InAppKeyboardBorderColor::black
                               : InAppKeyboardBorderColor::gray;
  return platform::readyTask(s);
}

// Unlike the other preload functions this one has an effect outside the slots: it tells the Ubuntu
// Touch system keyboard whether the in-app keyboard is the chosen source.
void preloadInAppKeyboardSource(InAppKeyboardSource v) {
  preloadedSource().set(v);
  UbuntuTouchSystemKeyboard::applySource(v == InAppKeyboardSource::vantrel);
}
void preloadInAppKeyboardLayout(InAppKeyboardLayout v) { preloadedLayout().set(v); }
void preloadInAppKeyboardAppearance(InAppKeyboardAppearance v) { preloadedAppearance().set(v); }
void preloadInAppKeyboardSize(InAppKeyboardSize v) { preloadedSize().set(v); }
void preloadInAppKeyboardResponseSpeed(InAppKeyboardResponseSpeed v) { preloadedSpeed().set(v); }
void preloadInAppKeyboardBorderSettings(InAppKeyboardBorderSettings v) { preloadedBorder().set(v); }
void preloadInAppKeyboardReturnToLettersAfterSymbol(bool v) { preloadedFlag(keys::kReturnToLetters).set(v); }
void preloadInAppKeyboardAutoCapitalize(bool v) { preloadedFlag(keys::kAutoCapitalize).set(v); }
void preloadInAppKeyboardSplitView(bool v) { preloadedFlag(keys::kSplitView).set(v); }
void preloadInAppKeyboardHaptics(bool v) { preloadedFlag(keys::kHaptics).set(v); }
void preloadInAppKeyboardDigitHints(bool v) { preloadedFlag(keys::kDigitHints).set(v); }
void preloadInAppKeyboardXdKey(bool v) { preloadedFlag(keys::kXdKey).set(v); }

InAppKeyboardSource InAppKeyboardSourceNotifier::preloaded() const { return preloadedSource().get(); }
// Writes only the current key. From then on that key is present, so the loader no longer looks at
// the legacy one.
void InAppKeyboardSourceNotifier::write(const InAppKeyboardSource& v) {
  prefs().setString(keys::kSource, std::string(inAppKeyboardSourceName(v)));
}
InAppKeyboardLayout InAppKeyboardLayoutNotifier::preloaded() const { return preloadedLayout().get(); }
void InAppKeyboardLayoutNotifier::write(const InAppKeyboardLayout& v) {
  prefs().setString(keys::kLayout, std::string(inAppKeyboardLayoutName(v)));
}
InAppKeyboardAppearance InAppKeyboardAppearanceNotifier::preloaded() const { return preloadedAppearance().get(); }
// Stores a table name, never a legacy spelling, so a value written here does not trigger the
// mini-round migration on the next load.
void InAppKeyboardAppearanceNotifier::write(const InAppKeyboardAppearance& v) {
  prefs().setString(keys::kAppearance, std::string(inAppKeyboardAppearanceName(v)));
}
InAppKeyboardSize InAppKeyboardSizeNotifier::preloaded() const { return preloadedSize().get(); }
void InAppKeyboardSizeNotifier::write(const InAppKeyboardSize& v) {
  prefs().setString(keys::kSize, std::string(inAppKeyboardSizeName(v)));
}
InAppKeyboardResponseSpeed InAppKeyboardResponseSpeedNotifier::preloaded() const { return preloadedSpeed().get(); }
void InAppKeyboardResponseSpeedNotifier::write(const InAppKeyboardResponseSpeed& v) {
  prefs().setString(keys::kResponseSpeed, std::string(inAppKeyboardResponseSpeedName(v)));
}
InAppKeyboardBorderSettings InAppKeyboardBorderSettingsNotifier::preloaded() const { return preloadedBorder().get(); }
// Written as three separate entries that the loader reads one by one. The width goes out as given;
// it is snapped when it is loaded.
void InAppKeyboardBorderSettingsNotifier::write(const InAppKeyboardBorderSettings& v) {
  prefs().setBool(keys::kBorderEnabled, v.enabled);
  prefs().setDouble(keys::kBorderWidth, v.width);
  prefs().setString(keys::kBorderColor, std::string(inAppKeyboardBorderColorName(v.color)));
}
// One implementation serves all the flags: key_ selects the preloaded slot here and the stored
// entry in write, so it has to be the key that the flag's loader and preload function use.
bool InAppKeyboardFlagNotifier::preloaded() const { return preloadedFlag(key_).get(); }
void InAppKeyboardFlagNotifier::preload(bool v) { preloadedFlag(key_).set(v); }
void InAppKeyboardFlagNotifier::write(const bool& v) { prefs().setBool(key_, v); }

// The providers hold no setting themselves. Together with a container, each one leads notifierOf
// to the notifier that holds the value.
const platform::state::NotifierProvider<InAppKeyboardSourceNotifier> inAppKeyboardSourceProvider(
    {.name = "inAppKeyboardSourceProvider"});
const platform::state::NotifierProvider<InAppKeyboardLayoutNotifier> inAppKeyboardLayoutProvider(
    {.name = "inAppKeyboardLayoutProvider"});
const platform::state::NotifierProvider<InAppKeyboardAppearanceNotifier> inAppKeyboardAppearanceProvider(
    {.name = "inAppKeyboardAppearanceProvider"});
const platform::state::NotifierProvider<InAppKeyboardSizeNotifier> inAppKeyboardSizeProvider(
    {.name = "inAppKeyboardSizeProvider"});
const platform::state::NotifierProvider<InAppKeyboardResponseSpeedNotifier> inAppKeyboardResponseSpeedProvider(
    {.name = "inAppKeyboardResponseSpeedProvider"});
const platform::state::NotifierProvider<InAppKeyboardBorderSettingsNotifier> inAppKeyboardBorderSettingsProvider(
    {.name = "inAppKeyboardBorderSettingsProvider"});
const platform::state::NotifierProvider<InAppKeyboardReturnToLettersAfterSymbolNotifier>
    inAppKeyboardReturnToLettersAfterSymbolProvider({.name = "inAppKeyboardReturnToLettersAfterSymbolProvider"});
const platform::state::NotifierProvider<InAppKeyboardAutoCapitalizeNotifier> inAppKeyboardAutoCapitalizeProvider(
    {.name = "inAppKeyboardAutoCapitalizeProvider"});
const platform::state::NotifierProvider<InAppKeyboardSplitViewNotifier> inAppKeyboardSplitViewProvider(
    {.name = "inAppKeyboardSplitViewProvider"});
const platform::state::NotifierProvider<InAppKeyboardHapticsNotifier> inAppKeyboardHapticsProvider(
    {.name = "inAppKeyboardHapticsProvider"});
const platform::state::NotifierProvider<InAppKeyboardDigitHintsNotifier> inAppKeyboardDigitHintsProvider(
    {.name = "inAppKeyboardDigitHintsProvider"});
const platform::state::NotifierProvider<InAppKeyboardXdKeyNotifier> inAppKeyboardXdKeyProvider(
    {.name = "inAppKeyboardXdKeyProvider"});

// Works in two passes: first every setting is loaded and its slot filled, then the notifiers are
// touched. A notifier that asks for its preloaded value from the second pass on therefore gets the
// stored one, not the built-in initial. A new setting needs a line in both passes. The container
// is held by reference across the awaits, so it must outlive the task.
platform::Task<void> loadAndHydrateInAppKeyboardPrefs(platform::state::ProviderContainer& c) {
  const auto layout = co_await loadSavedInAppKeyboardLayout();
  preloadInAppKeyboardLayout(layout);
  const auto source = co_await loadSavedInAppKeyboardSource();
  preloadInAppKeyboardSource(source);
  const bool haptics = co_await loadSavedInAppKeyboardHaptics();
  preloadInAppKeyboardHaptics(haptics);
  const bool splitView = co_await loadSavedInAppKeyboardSplitView();
  preloadInAppKeyboardSplitView(splitView);
  const bool autoCapitalize = co_await loadSavedInAppKeyboardAutoCapitalize();
  preloadInAppKeyboardAutoCapitalize(autoCapitalize);
  const bool returnToLetters = co_await loadSavedInAppKeyboardReturnToLettersAfterSymbol();
  preloadInAppKeyboardReturnToLettersAfterSymbol(returnToLetters);
  const auto speed = co_await loadSavedInAppKeyboardResponseSpeed();
  preloadInAppKeyboardResponseSpeed(speed);
  const auto appearance = co_await loadSavedInAppKeyboardAppearance();
  preloadInAppKeyboardAppearance(appearance);
  const auto size = co_await loadSavedInAppKeyboardSize();
  preloadInAppKeyboardSize(size);
  const bool digitHints = co_await loadSavedInAppKeyboardDigitHints();
  preloadInAppKeyboardDigitHints(digitHints);
  const bool xdKey = co_await loadSavedInAppKeyboardXdKey();
  preloadInAppKeyboardXdKey(xdKey);
  const auto border = co_await loadSavedInAppKeyboardBorderSettings();
  preloadInAppKeyboardBorderSettings(border);

  using platform::state::notifierOf;
  // Passes on the values loaded above instead of reading the store again, so slot and notifier
  // receive the same value.
  notifierOf(c, inAppKeyboardLayoutProvider).hydrate(layout);
  notifierOf(c, inAppKeyboardSourceProvider).hydrate(source);
  notifierOf(c, inAppKeyboardHapticsProvider).hydrate(haptics);
  notifierOf(c, inAppKeyboardSplitViewProvider).hydrate(splitView);
  notifierOf(c, inAppKeyboardAutoCapitalizeProvider).hydrate(autoCapitalize);
  notifierOf(c, inAppKeyboardReturnToLettersAfterSymbolProvider).hydrate(returnToLetters);
  notifierOf(c, inAppKeyboardResponseSpeedProvider).hydrate(speed);
  notifierOf(c, inAppKeyboardAppearanceProvider).hydrate(appearance);
  notifierOf(c, inAppKeyboardSizeProvider).hydrate(size);
  notifierOf(c, inAppKeyboardDigitHintsProvider).hydrate(digitHints);
  notifierOf(c, inAppKeyboardXdKeyProvider).hydrate(xdKey);
  notifierOf(c, inAppKeyboardBorderSettingsProvider).hydrate(border);
}

}  // namespace vantrel
