#pragma once
// What the text fields need of the built-in keyboard. The keyboard itself serves Ubuntu Touch
// sessions without a system keyboard; elsewhere the system input method types into the fields.
#include <gtk/gtk.h>

namespace vantrel {

enum class KeyboardType { text, email, visiblePassword, number, none };

// True while the built-in keyboard serves text fields (never on a desktop session).
bool usesVantrelInAppKeyboard();
// The keyboard owner switches it on while it shows.
void setVantrelInAppKeyboardActive(bool active);
// "none" while the built-in keyboard serves the fields, else the given type.
KeyboardType vantrelKeyboardType(KeyboardType type);
// Applies a keyboard type to a GTK entry: its input purpose, and no on-screen keyboard for "none".
void applyKeyboardType(GtkEntry* entry, KeyboardType type);

}  // namespace vantrel
