/*
 * Puts each keyboard type on a real GTK entry and reads it back, then checks how the keyboard type
 * and the capitalization share the entry's one set of input hints. One entry is reused throughout,
 * so each check starts from the hints the last one left.
 */
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "support/gui_helpers.h"

using namespace vantrel;

namespace {
class KeyboardFieldTypeGuiTest : public testsupport::GuiTest {};
}  // namespace

// What a field's editor carries reads back as the type it was given.
TEST_F(KeyboardFieldTypeGuiTest, FieldTypesRoundTripThroughTheEditor) {
  GtkWidget* entry = g_object_ref_sink(gtk_entry_new());
  for (auto type : {KeyboardType::text, KeyboardType::email, KeyboardType::visiblePassword, KeyboardType::url,
                    KeyboardType::phone, KeyboardType::number, KeyboardType::decimalNumber, KeyboardType::none}) {
    applyKeyboardType(entry, type);
    EXPECT_EQ(keyboardTypeOf(entry), type) << static_cast<int>(type);
  }
  // Other hints survive; "none" is lifted again by a real type.
  gtk_entry_set_input_hints(GTK_ENTRY(entry), GTK_INPUT_HINT_UPPERCASE_SENTENCES);
  // Applied after the hints were set, because gtk_entry_set_input_hints replaces the whole set and
  // would wipe what "none" added.
  applyKeyboardType(entry, KeyboardType::none);
  EXPECT_EQ(textCapitalizationOf(entry), TextCapitalization::sentences);
  applyKeyboardType(entry, KeyboardType::email);
  EXPECT_FALSE(gtk_entry_get_input_hints(GTK_ENTRY(entry)) & GTK_INPUT_HINT_INHIBIT_OSK);
  gtk_entry_set_input_hints(GTK_ENTRY(entry), GTK_INPUT_HINT_NONE);
  EXPECT_EQ(textCapitalizationOf(entry), TextCapitalization::none);
  GtkWidget* view = g_object_ref_sink(gtk_text_view_new());
  // No type was applied here: a fresh text view reads as multiline.
  EXPECT_EQ(keyboardTypeOf(view), KeyboardType::multiline);
  g_object_unref(view);
  g_object_unref(entry);
}

