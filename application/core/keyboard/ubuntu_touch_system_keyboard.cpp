/*
 * Decides between the system and the built-in keyboard, and translates field types to and from GTK
 * input properties. The choice rests on an environment variable and two process-wide flags, which
 * isActive combines. While the built-in keyboard is in use, vantrelKeyboardType turns every type
 * into none, which applyKeyboardType stores as the hint that holds the system keyboard down.
 * keyboardTypeOf and textCapitalizationOf read a field's properties back.
 */
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"

#include <cstring>

#include "application/core/shell/layout_mode.h"

namespace vantrel {

namespace {

// Either flag alone turns the system keyboard off: the first is set by useInAppKeyboard, the
// second follows the selected source.
bool gForcedInApp = false;
bool gInAppSelected = false;

GtkInputHints hintsOf(GtkWidget* field) {
  GtkInputHints hints = GTK_INPUT_HINT_NONE;
  g_object_get(field, "input-hints", &hints, nullptr);
  return hints;
}

}  // namespace

bool UbuntuTouchSystemKeyboard::isArmed() {
  const char* v = g_getenv("VANTREL_UT_MALIIT");
  // Only the exact value "1" arms it; unset, empty or "true" does not.
  return v && std::strcmp(v, "1") == 0;
}

bool UbuntuTouchSystemKeyboard::isActive() { return isArmed() && !gForcedInApp && !gInAppSelected; }

platform::Task<void> UbuntuTouchSystemKeyboard::preload() {
  // Clears both flags, so a call after applySource(true) would discard that selection.
  gForcedInApp = false;
  gInAppSelected = false;
  return platform::readyTask();
}

platform::Task<void> UbuntuTouchSystemKeyboard::useInAppKeyboard() {
  gForcedInApp = true;
  return platform::readyTask();
}

bool UbuntuTouchSystemKeyboard::forcedInAppKeyboard() { return gForcedInApp; }
bool UbuntuTouchSystemKeyboard::inAppSourceSelected() { return gInAppSelected; }

void UbuntuTouchSystemKeyboard::applySource(bool inAppSelected) {
  gInAppSelected = inAppSelected;
  // Selecting the system keyboard also lifts an earlier forced switch; otherwise isActive would
  // stay false despite the selection.
  if (!inAppSelected) gForcedInApp = false;
}

bool usesVantrelInAppKeyboard() { return isUbuntuTouchSession() && !UbuntuTouchSystemKeyboard::isActive(); }

KeyboardType vantrelKeyboardType(KeyboardType type) { return usesVantrelInAppKeyboard() ? KeyboardType::none : type; }

void applyKeyboardType(GtkWidget* field, KeyboardType type) {
  GtkInputPurpose purpose = GTK_INPUT_PURPOSE_FREE_FORM;
  // Keeps the field's other hints, such as capitalisation, and drops only the inhibit bit, so a
  // field that was none can raise the system keyboard again under a new type.
  auto hints = static_cast<GtkInputHints>(hintsOf(field) & ~GTK_INPUT_HINT_INHIBIT_OSK);
  switch (type) {
    case KeyboardType::email: purpose = GTK_INPUT_PURPOSE_EMAIL; break;
    case KeyboardType::visiblePassword: purpose = GTK_INPUT_PURPOSE_PASSWORD; break;
    case KeyboardType::url: purpose = GTK_INPUT_PURPOSE_URL; break;
    case KeyboardType::phone: purpose = GTK_INPUT_PURPOSE_PHONE; break;
    case KeyboardType::number: purpose = GTK_INPUT_PURPOSE_DIGITS; break;
    case KeyboardType::signedNumber:
    case KeyboardType::decimalNumber: purpose = GTK_INPUT_PURPOSE_NUMBER; break;
    // The purpose stays free-form, which lets keyboardTypeOf get as far as the hint and answer
    // none.
    case KeyboardType::none: hints = static_cast<GtkInputHints>(hints | GTK_INPUT_HINT_INHIBIT_OSK); break;
    case KeyboardType::text:
    case KeyboardType::multiline: break;
  }
  g_object_set(field, "input-purpose", purpose, "input-hints", hints, nullptr);
}

KeyboardType keyboardTypeOf(GtkWidget* field) {
  // Other widgets need not have these properties, so they are answered before any is read.
  if (!GTK_IS_ENTRY(field) && !GTK_IS_TEXT_VIEW(field)) return KeyboardType::text;
  // A purpose of its own wins (number fields keep theirs while the system keyboard is held
  // down); a free-form field that inhibits the system keyboard carries "none".
  GtkInputPurpose purpose = GTK_INPUT_PURPOSE_FREE_FORM;
  g_object_get(field, "input-purpose", &purpose, nullptr);
  switch (purpose) {
    case GTK_INPUT_PURPOSE_EMAIL: return KeyboardType::email;
    case GTK_INPUT_PURPOSE_PASSWORD: return KeyboardType::visiblePassword;
    case GTK_INPUT_PURPOSE_URL: return KeyboardType::url;
    case GTK_INPUT_PURPOSE_PHONE: return KeyboardType::phone;
    case GTK_INPUT_PURPOSE_DIGITS: return KeyboardType::number;
    // Signed and decimal numbers share this purpose, so a field set to signedNumber reads back as
    // decimalNumber.
    case GTK_INPUT_PURPOSE_NUMBER: return KeyboardType::decimalNumber;
    default: break;
  }
  if (hintsOf(field) & GTK_INPUT_HINT_INHIBIT_OSK) return KeyboardType::none;
  return GTK_IS_TEXT_VIEW(field) ? KeyboardType::multiline : KeyboardType::text;
}

TextCapitalization textCapitalizationOf(GtkWidget* field) {
  if (!GTK_IS_ENTRY(field) && !GTK_IS_TEXT_VIEW(field)) return TextCapitalization::none;
  const auto hints = hintsOf(field);
  // With several hints set the widest wins: characters, then words, then sentences.
  if (hints & GTK_INPUT_HINT_UPPERCASE_CHARS) return TextCapitalization::characters;
  if (hints & GTK_INPUT_HINT_UPPERCASE_WORDS) return TextCapitalization::words;
  if (hints & GTK_INPUT_HINT_UPPERCASE_SENTENCES) return TextCapitalization::sentences;
  return TextCapitalization::none;
}

}  // namespace vantrel
