#pragma once
// The keyboard host's pure rules: the room it keeps for a system keyboard (the Lomiri slot), the
// tablet test, and automatic capitals for a field.
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/layout_mode.h"

namespace vantrel {

inline constexpr int kKeyboardFallbackDelayMs = 2800;
inline constexpr double kKeyboardFallbackHintHeight = 26;
inline constexpr double kKeyboardFallbackHintTextSize = 11;
// A bottom view inset strictly above this is a system keyboard that is already up.
inline constexpr double kSystemKeyboardVisibleInset = 80;

// The screen height times 0.40 (portrait phone), 0.31 (portrait tablet), 0.49 (landscape phone)
// or 0.34 (landscape tablet); portrait is a height at least the width.
double lomiriKeyboardReserveHeight(double screenWidth, double screenHeight, bool isTablet);

// FORM_FACTOR, trimmed and lower-cased, is "tablet".
bool isUbuntuTouchTablet(const Environment& env);
bool isUbuntuTouchTablet();

// Off when the option is off, the field capitalises nothing, or its type is a URL, e-mail,
// visible password, plain number or phone.
bool vantrelAutoCapitalizeForField(TextCapitalization capitalization, KeyboardType type, bool optionOn);

// The numeric page for phone and every number type; letters otherwise.
bool vantrelKeyboardOpensNumeric(KeyboardType type);

}  // namespace vantrel
