#pragma once
// The built-in keyboard's stored options: one preference, one preloaded value and one notifier
// each. A notifier starts from its preloaded value; `hydrate` sets both without writing; a
// setter hydrates first (every watcher sees the value at once) and then writes the key.
// Enumerated options are stored by the value's name.
#include <optional>
#include <string>
#include <string_view>

#include "application/core/keyboard/keyboard_prefs_types.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

// Which keyboard an Ubuntu Touch session uses: the system input method or the built-in one.
enum class InAppKeyboardSource { system, vantrel };

std::string_view inAppKeyboardSourceName(InAppKeyboardSource v);
std::string_view inAppKeyboardLayoutName(InAppKeyboardLayout v);
std::string_view inAppKeyboardAppearanceName(InAppKeyboardAppearance v);
std::string_view inAppKeyboardSizeName(InAppKeyboardSize v);
std::string_view inAppKeyboardResponseSpeedName(InAppKeyboardResponseSpeed v);
std::string_view inAppKeyboardBorderColorName(InAppKeyboardBorderColor v);

// Pure; no text and empty text give nothing.
std::optional<InAppKeyboardSource> parseInAppKeyboardSource(const std::optional<std::string>& text);
std::optional<InAppKeyboardLayout> parseInAppKeyboardLayout(const std::optional<std::string>& text);
std::optional<InAppKeyboardResponseSpeed> parseInAppKeyboardResponseSpeed(const std::optional<std::string>& text);
// The legacy mini-round appearance reads as purple; otherwise a name matched exactly or ignoring case.
std::optional<InAppKeyboardAppearance> parseInAppKeyboardAppearance(const std::optional<std::string>& text);
// "mini_round" and "miniround" in any case read as miniRound; otherwise as the appearance.
std::optional<InAppKeyboardSize> parseInAppKeyboardSize(const std::optional<std::string>& text);
// AZERTY when the device language begins with "fr".
InAppKeyboardLayout defaultInAppKeyboardLayout();
// Above 0.75 is 1.0, anything else 0.5.
double snapInAppKeyboardBorderWidth(double width);

namespace in_app_keyboard_keys {
inline constexpr const char* kSource = "in_app_keyboard_source_v1";
inline constexpr const char* kLegacySource = "ubuntu_touch_keyboard_source_v1";
inline constexpr const char* kLayout = "in_app_keyboard_layout_v1";
inline constexpr const char* kAppearance = "in_app_keyboard_appearance_v1";
inline constexpr const char* kSize = "in_app_keyboard_size_v1";
inline constexpr const char* kResponseSpeed = "in_app_keyboard_response_speed_v1";
inline constexpr const char* kReturnToLetters = "in_app_keyboard_return_to_letters_after_symbol_v1";
inline constexpr const char* kAutoCapitalize = "in_app_keyboard_auto_capitalize_v1";
inline constexpr const char* kSplitView = "in_app_keyboard_split_view_v1";
inline constexpr const char* kHaptics = "in_app_keyboard_haptics_v1";
inline constexpr const char* kDigitHints = "in_app_keyboard_digit_hints_v1";
inline constexpr const char* kXdKey = "in_app_keyboard_xd_key_v1";
inline constexpr const char* kBorderEnabled = "in_app_keyboard_border_enabled_v1";
inline constexpr const char* kBorderWidth = "in_app_keyboard_border_width_v1";
inline constexpr const char* kBorderColor = "in_app_keyboard_border_color_v1";
}  // namespace in_app_keyboard_keys

// Start-up loads: they read and never write, except the appearance load's migration of the
// legacy mini-round appearance (appearance "purple", then size "miniRound").
platform::Task<InAppKeyboardSource> loadSavedInAppKeyboardSource();
platform::Task<InAppKeyboardLayout> loadSavedInAppKeyboardLayout();
platform::Task<InAppKeyboardAppearance> loadSavedInAppKeyboardAppearance();
platform::Task<InAppKeyboardSize> loadSavedInAppKeyboardSize();
platform::Task<InAppKeyboardResponseSpeed> loadSavedInAppKeyboardResponseSpeed();
platform::Task<bool> loadSavedInAppKeyboardReturnToLettersAfterSymbol();
platform::Task<bool> loadSavedInAppKeyboardAutoCapitalize();
platform::Task<bool> loadSavedInAppKeyboardSplitView();
platform::Task<bool> loadSavedInAppKeyboardHaptics();
platform::Task<bool> loadSavedInAppKeyboardDigitHints();
platform::Task<bool> loadSavedInAppKeyboardXdKey();
platform::Task<InAppKeyboardBorderSettings> loadSavedInAppKeyboardBorderSettings();

// The preloaded values (a notifier's first state).
void preloadInAppKeyboardSource(InAppKeyboardSource v);  // also applies the source to the probe
void preloadInAppKeyboardLayout(InAppKeyboardLayout v);
void preloadInAppKeyboardAppearance(InAppKeyboardAppearance v);
void preloadInAppKeyboardSize(InAppKeyboardSize v);
void preloadInAppKeyboardResponseSpeed(InAppKeyboardResponseSpeed v);
void preloadInAppKeyboardBorderSettings(InAppKeyboardBorderSettings v);
void preloadInAppKeyboardReturnToLettersAfterSymbol(bool v);
void preloadInAppKeyboardAutoCapitalize(bool v);
void preloadInAppKeyboardSplitView(bool v);
void preloadInAppKeyboardHaptics(bool v);
void preloadInAppKeyboardDigitHints(bool v);
void preloadInAppKeyboardXdKey(bool v);

// One option's notifier: its first state is the preloaded value; `hydrate` sets both.
template <class T>
class InAppKeyboardOptionNotifier : public platform::state::Notifier<T> {
 public:
  T build() override { return preloaded(); }
  void hydrate(T value);

 protected:
  virtual T preloaded() const = 0;
  virtual void preload(T value) = 0;
  virtual void write(const T& value) = 0;
  platform::Task<void> persist(T value) {
    hydrate(value);
    write(value);
    return platform::readyTask();
  }
};

template <class T>
void InAppKeyboardOptionNotifier<T>::hydrate(T value) {
  preload(value);
  this->setState(value);
}

// Hydrating (and so setting) a source also applies it to the system-keyboard probe.
class InAppKeyboardSourceNotifier : public InAppKeyboardOptionNotifier<InAppKeyboardSource> {
 public:
  platform::Task<void> setSource(InAppKeyboardSource v) { return persist(v); }

 private:
  InAppKeyboardSource preloaded() const override;
  void preload(InAppKeyboardSource v) override { preloadInAppKeyboardSource(v); }
  void write(const InAppKeyboardSource& v) override;
};

class InAppKeyboardLayoutNotifier : public InAppKeyboardOptionNotifier<InAppKeyboardLayout> {
 public:
  platform::Task<void> setLayout(InAppKeyboardLayout v) { return persist(v); }

 private:
  InAppKeyboardLayout preloaded() const override;
  void preload(InAppKeyboardLayout v) override { preloadInAppKeyboardLayout(v); }
  void write(const InAppKeyboardLayout& v) override;
};

class InAppKeyboardAppearanceNotifier : public InAppKeyboardOptionNotifier<InAppKeyboardAppearance> {
 public:
  platform::Task<void> setAppearance(InAppKeyboardAppearance v) { return persist(v); }

 private:
  InAppKeyboardAppearance preloaded() const override;
  void preload(InAppKeyboardAppearance v) override { preloadInAppKeyboardAppearance(v); }
  void write(const InAppKeyboardAppearance& v) override;
};

class InAppKeyboardSizeNotifier : public InAppKeyboardOptionNotifier<InAppKeyboardSize> {
 public:
  platform::Task<void> setSize(InAppKeyboardSize v) { return persist(v); }

 private:
  InAppKeyboardSize preloaded() const override;
  void preload(InAppKeyboardSize v) override { preloadInAppKeyboardSize(v); }
  void write(const InAppKeyboardSize& v) override;
};

class InAppKeyboardResponseSpeedNotifier : public InAppKeyboardOptionNotifier<InAppKeyboardResponseSpeed> {
 public:
  platform::Task<void> setSpeed(InAppKeyboardResponseSpeed v) { return persist(v); }

 private:
  InAppKeyboardResponseSpeed preloaded() const override;
  void preload(InAppKeyboardResponseSpeed v) override { preloadInAppKeyboardResponseSpeed(v); }
  void write(const InAppKeyboardResponseSpeed& v) override;
};

// The three border keys form one value; each setter changes one field and writes all three
// (enabled, width, colour).
class InAppKeyboardBorderSettingsNotifier : public InAppKeyboardOptionNotifier<InAppKeyboardBorderSettings> {
 public:
  platform::Task<void> setEnabled(bool enabled) { return persist(state().copyWith(enabled)); }
  // Snapped to 0.5 or 1.0 first.
  platform::Task<void> setWidth(double width) {
    return persist(state().copyWith(std::nullopt, snapInAppKeyboardBorderWidth(width)));
  }
  platform::Task<void> setColor(InAppKeyboardBorderColor color) {
    return persist(state().copyWith(std::nullopt, std::nullopt, color));
  }

 private:
  InAppKeyboardBorderSettings preloaded() const override;
  void preload(InAppKeyboardBorderSettings v) override { preloadInAppKeyboardBorderSettings(v); }
  void write(const InAppKeyboardBorderSettings& v) override;
};

// The six on/off options, each under its own key.
class InAppKeyboardFlagNotifier : public InAppKeyboardOptionNotifier<bool> {
 public:
  platform::Task<void> setEnabled(bool enabled) { return persist(enabled); }

 protected:
  explicit InAppKeyboardFlagNotifier(const char* key) : key_(key) {}
  bool preloaded() const override;
  void preload(bool v) override;
  void write(const bool& v) override;

 private:
  const char* key_;
};

#define VANTREL_IN_APP_KEYBOARD_FLAG(Name, key)                  \
  class Name : public InAppKeyboardFlagNotifier {                \
   public:                                                       \
    Name() : InAppKeyboardFlagNotifier(in_app_keyboard_keys::key) {} \
  };
VANTREL_IN_APP_KEYBOARD_FLAG(InAppKeyboardReturnToLettersAfterSymbolNotifier, kReturnToLetters)
VANTREL_IN_APP_KEYBOARD_FLAG(InAppKeyboardAutoCapitalizeNotifier, kAutoCapitalize)
VANTREL_IN_APP_KEYBOARD_FLAG(InAppKeyboardSplitViewNotifier, kSplitView)
VANTREL_IN_APP_KEYBOARD_FLAG(InAppKeyboardHapticsNotifier, kHaptics)
VANTREL_IN_APP_KEYBOARD_FLAG(InAppKeyboardDigitHintsNotifier, kDigitHints)
VANTREL_IN_APP_KEYBOARD_FLAG(InAppKeyboardXdKeyNotifier, kXdKey)
#undef VANTREL_IN_APP_KEYBOARD_FLAG

extern const platform::state::NotifierProvider<InAppKeyboardSourceNotifier> inAppKeyboardSourceProvider;
extern const platform::state::NotifierProvider<InAppKeyboardLayoutNotifier> inAppKeyboardLayoutProvider;
extern const platform::state::NotifierProvider<InAppKeyboardAppearanceNotifier> inAppKeyboardAppearanceProvider;
extern const platform::state::NotifierProvider<InAppKeyboardSizeNotifier> inAppKeyboardSizeProvider;
extern const platform::state::NotifierProvider<InAppKeyboardResponseSpeedNotifier> inAppKeyboardResponseSpeedProvider;
extern const platform::state::NotifierProvider<InAppKeyboardBorderSettingsNotifier> inAppKeyboardBorderSettingsProvider;
extern const platform::state::NotifierProvider<InAppKeyboardReturnToLettersAfterSymbolNotifier>
    inAppKeyboardReturnToLettersAfterSymbolProvider;
extern const platform::state::NotifierProvider<InAppKeyboardAutoCapitalizeNotifier> inAppKeyboardAutoCapitalizeProvider;
extern const platform::state::NotifierProvider<InAppKeyboardSplitViewNotifier> inAppKeyboardSplitViewProvider;
extern const platform::state::NotifierProvider<InAppKeyboardHapticsNotifier> inAppKeyboardHapticsProvider;
extern const platform::state::NotifierProvider<InAppKeyboardDigitHintsNotifier> inAppKeyboardDigitHintsProvider;
extern const platform::state::NotifierProvider<InAppKeyboardXdKeyNotifier> inAppKeyboardXdKeyProvider;

// The start-up load of every option in its order, then the hydration of the notifiers of
// `container` (the keyboard's preload step).
platform::Task<void> loadAndHydrateInAppKeyboardPrefs(platform::state::ProviderContainer& container);

}  // namespace vantrel
