#pragma once
// The value types of the in-app keyboard's stored options. The stored form of every enumerated
// option is the value's name; the order of the first five enumerations is the order their
// parsers try.
#include <optional>

namespace vantrel {

enum class InAppKeyboardLayout { qwerty, azerty };
enum class InAppKeyboardAppearance { purple, white, gray, seeThrough, frostedWhite };
// Key height step; miniRound also draws circular keys.
enum class InAppKeyboardSize { normal, compact, mini, miniRound };
// When a key press registers: on release, on contact after a short deferral, or on contact.
enum class InAppKeyboardResponseSpeed { normal, fast, fastest };
enum class InAppKeyboardBorderColor { white, gray, black };

// The optional outline drawn around every key; width is 0.5 or 1.0 logical pixels.
struct InAppKeyboardBorderSettings {
  bool enabled = false;
  double width = 0.5;
  InAppKeyboardBorderColor color = InAppKeyboardBorderColor::gray;

  InAppKeyboardBorderSettings copyWith(std::optional<bool> newEnabled, std::optional<double> newWidth = std::nullopt,
                                       std::optional<InAppKeyboardBorderColor> newColor = std::nullopt) const {
    InAppKeyboardBorderSettings c = *this;
    if (newEnabled) c.enabled = *newEnabled;
    if (newWidth) c.width = *newWidth;
    if (newColor) c.color = *newColor;
    return c;
  }
  bool operator==(const InAppKeyboardBorderSettings&) const = default;
};

}  // namespace vantrel
