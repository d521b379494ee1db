#pragma once
// Which of the two keyboards of an Ubuntu Touch session serves text fields: the system input
// method (Maliit, usable only when the runner armed it) or the built-in keyboard. Text-like
// fields pass their keyboard type through vantrelKeyboardType so the system keyboard stays down
// for a field the built-in keyboard serves.
#include <gtk/gtk.h>

#include "platform/async/task.h"

namespace vantrel {

enum class KeyboardType { text, multiline, email, visiblePassword, url, phone, number, signedNumber, decimalNumber, none };
enum class TextCapitalization { none, sentences, words, characters };

class UbuntuTouchSystemKeyboard {
 public:
  // The runner put its Maliit input module in place: VANTREL_UT_MALIIT is exactly "1".
  static bool isArmed();
  // Armed, the stored source is the system keyboard, and no fallback forced the built-in one.
  static bool isActive();
  // Start-up: both flags cleared (the source load sets the selection again).
  static platform::Task<void> preload();
  // The host's fallback: the built-in keyboard for the rest of this run.
  static platform::Task<void> useInAppKeyboard();

  static bool forcedInAppKeyboard();
  static bool inAppSourceSelected();
  // Applying a stored source: the built-in one selects it; the system one also lifts the force.
  static void applySource(bool inAppSelected);
};

// True on an Ubuntu Touch session while the system keyboard is not active; false elsewhere.
bool usesVantrelInAppKeyboard();
// "none" while the built-in keyboard serves the fields, else the given type.
KeyboardType vantrelKeyboardType(KeyboardType type);

// Applies a keyboard type to a GTK entry or text view: its input purpose, and no on-screen
// keyboard for "none".
void applyKeyboardType(GtkWidget* field, KeyboardType type);
inline void applyKeyboardType(GtkEntry* entry, KeyboardType type) { applyKeyboardType(GTK_WIDGET(entry), type); }
// What a field's editor carries: the type from its purpose (none while it inhibits the system
// keyboard), its capitalisation from its hints.
KeyboardType keyboardTypeOf(GtkWidget* field);
TextCapitalization textCapitalizationOf(GtkWidget* field);

}  // namespace vantrel
