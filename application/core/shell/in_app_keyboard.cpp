/*
 * Combines one process-wide flag with the session test to decide which keyboard type a text field
 * asks for, then turns that type into GTK input settings.
 */
#include "application/core/shell/in_app_keyboard.h"

#include "application/core/shell/layout_mode.h"

namespace vantrel {

namespace {
bool gActive = false;
}

// Outside an Ubuntu Touch session this stays false even while the flag is set.
bool usesVantrelInAppKeyboard() { return gActive && isUbuntuTouchSession(); }

void setVantrelInAppKeyboardActive(bool active) { gActive = active; }

KeyboardType vantrelKeyboardType(KeyboardType type) {
  return usesVantrelInAppKeyboard() ? KeyboardType::none : type;
}

void applyKeyboardType(GtkEntry* entry, KeyboardType type) {
  GtkInputPurpose purpose = GTK_INPUT_PURPOSE_FREE_FORM;
  auto hints = gtk_entry_get_input_hints(entry);
  switch (type) {
    case KeyboardType::email: purpose = GTK_INPUT_PURPOSE_EMAIL; break;
    case KeyboardType::visiblePassword: purpose = GTK_INPUT_PURPOSE_PASSWORD; break;
    case KeyboardType::number: purpose = GTK_INPUT_PURPOSE_DIGITS; break;
    // Added to the hints the entry already has, so those survive; the purpose stays free-form.
    case KeyboardType::none: hints = static_cast<GtkInputHints>(hints | GTK_INPUT_HINT_INHIBIT_OSK); break;
    case KeyboardType::text: break;
  }
  gtk_entry_set_input_purpose(entry, purpose);
  gtk_entry_set_input_hints(entry, hints);
}

}  // namespace vantrel
