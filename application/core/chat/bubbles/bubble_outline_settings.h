#pragma once
// The optional thin outline around chat bubbles: its value, its three preferences, the value
// preloaded at start-up and the notifier settings screens change it through.
#include <optional>

#include "application/core/chat/bubbles/bubble_rules.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

enum class BubbleOutlineColor { white, gray, black };

struct BubbleOutlineSettings {
  bool enabled = false;
  double width = 1.0;  // 0.5 or 1.0
  BubbleOutlineColor color = BubbleOutlineColor::white;
  bool operator==(const BubbleOutlineSettings&) const = default;
  struct BorderSide {
    Argb colour;
    double width;
  };
  std::optional<BorderSide> borderSide() const;
};

inline constexpr const char* kBubbleOutlineEnabledKey = "bubble_white_outline_enabled";
inline constexpr const char* kBubbleOutlineWidthKey = "bubble_outline_width";
inline constexpr const char* kBubbleOutlineColorKey = "bubble_outline_color";

Argb bubbleOutlineColourArgb(BubbleOutlineColor c);
const char* bubbleOutlineColorName(BubbleOutlineColor c);
// Above 0.75 (or not a number) 1.0, else 0.5.
double normaliseBubbleOutlineWidth(double width);
BubbleOutlineColor parseBubbleOutlineColor(const std::optional<std::string>& name);

// Reads the three keys (missing: off, 1.0, white); start-up stores it as the preloaded value.
BubbleOutlineSettings loadSavedBubbleOutlineSettings();
const BubbleOutlineSettings& preloadedBubbleOutline();
void preloadBubbleOutline(const BubbleOutlineSettings& s);

class BubbleOutlineSettingsNotifier : public platform::state::Notifier<BubbleOutlineSettings> {
 public:
  BubbleOutlineSettings build() override { return preloadedBubbleOutline(); }
  void hydrate(const BubbleOutlineSettings& s) { setState(s); }  // the stored choice, read after this was built
  // Each sets the state, the preloaded value, then writes the three keys.
  platform::Task<void> setEnabled(bool enabled);
  platform::Task<void> setWidth(double width);
  platform::Task<void> setColor(BubbleOutlineColor color);

 private:
  platform::Task<void> persist(BubbleOutlineSettings next);
};

extern const platform::state::NotifierProvider<BubbleOutlineSettingsNotifier> bubbleOutlineSettingsProvider;

}  // namespace vantrel
