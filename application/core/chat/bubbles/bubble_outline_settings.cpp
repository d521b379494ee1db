/*
 * Carries the outline choice between three stored preferences, a process-wide preloaded copy and
 * the notifier's state. Start-up loads and preloads the value, and the notifier's build() begins
 * from that copy. Each setter copies the current state, changes one field and hands the result to
 * persist, which updates state, preloaded copy and preferences in that order.
 */
#include "application/core/chat/bubbles/bubble_outline_settings.h"

#include <cmath>

#include "platform/prefs/preferences.h"

namespace vantrel {
namespace {
using platform::prefs::Preferences;
BubbleOutlineSettings gPreloaded;
}  // namespace

std::optional<BubbleOutlineSettings::BorderSide> BubbleOutlineSettings::borderSide() const {
  if (!enabled) return std::nullopt;
  return BorderSide{bubbleOutlineColourArgb(color), width};
}

// White leaves the switch and shares the final return, so a value outside the enum also paints
// white.
Argb bubbleOutlineColourArgb(BubbleOutlineColor c) {
  switch (c) {
    case BubbleOutlineColor::gray: return 0xFF9E9EA3;
    case BubbleOutlineColor::black: return 0xFF000000;
    case BubbleOutlineColor::white: break;
  }
  return 0xFFFFFFFF;
}
// These names are the stored format: parseBubbleOutlineColor must know each one, or a saved choice
// reads back as white.
const char* bubbleOutlineColorName(BubbleOutlineColor c) {
  switch (c) {
    case BubbleOutlineColor::gray: return "gray";
    case BubbleOutlineColor::black: return "black";
    case BubbleOutlineColor::white: break;
  }
  return "white";
}
double normaliseBubbleOutlineWidth(double width) { return std::isnan(width) || width > 0.75 ? 1.0 : 0.5; }
BubbleOutlineColor parseBubbleOutlineColor(const std::optional<std::string>& name) {
  if (name == "gray") return BubbleOutlineColor::gray;
  if (name == "black") return BubbleOutlineColor::black;
  return BubbleOutlineColor::white;
}

BubbleOutlineSettings loadSavedBubbleOutlineSettings() {
  auto& p = Preferences::instance();
  BubbleOutlineSettings s;
  s.enabled = p.getBool(kBubbleOutlineEnabledKey).value_or(false);
  const auto w = p.getDouble(kBubbleOutlineWidthKey);
  s.width = w ? normaliseBubbleOutlineWidth(*w) : 1.0;
  s.color = parseBubbleOutlineColor(p.getString(kBubbleOutlineColorKey));
  return s;
}
const BubbleOutlineSettings& preloadedBubbleOutline() { return gPreloaded; }
void preloadBubbleOutline(const BubbleOutlineSettings& s) { gPreloaded = s; }

platform::Task<void> BubbleOutlineSettingsNotifier::setEnabled(bool enabled) {
  BubbleOutlineSettings next = state();
  next.enabled = enabled;
  return persist(next);
}
platform::Task<void> BubbleOutlineSettingsNotifier::setWidth(double width) {
  BubbleOutlineSettings next = state();
  next.width = normaliseBubbleOutlineWidth(width);
  return persist(next);
}
platform::Task<void> BubbleOutlineSettingsNotifier::setColor(BubbleOutlineColor color) {
  BubbleOutlineSettings next = state();
  next.color = color;
  return persist(next);
}
// Takes its value by copy, since the setter's local is gone once the setter has returned the task.
platform::Task<void> BubbleOutlineSettingsNotifier::persist(BubbleOutlineSettings next) {
  setState(next);
  // Set before the flush is awaited, so a notifier built meanwhile already starts from the new
  // choice.
  gPreloaded = next;
  auto& p = Preferences::instance();
  p.setBool(kBubbleOutlineEnabledKey, next.enabled);
  p.setDouble(kBubbleOutlineWidthKey, next.width);
  p.setString(kBubbleOutlineColorKey, bubbleOutlineColorName(next.color));
  auto flushed = p.flush();
  co_await std::move(flushed);
}

const platform::state::NotifierProvider<BubbleOutlineSettingsNotifier> bubbleOutlineSettingsProvider(
    {.name = "bubbleOutlineSettingsProvider"});

}  // namespace vantrel
