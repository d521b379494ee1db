#pragma once
// Keys as the toolkit gets them from the display: a press and a release sent to the toplevel's
// window, which hands them to its focus widget and on up from there.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <string>

namespace testsupport {

inline void pressKey(Gtk::Window& window, guint keyval, guint state = 0) {
  GdkDisplay* display = gdk_display_get_default();
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    ev->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    ev->key.keyval = keyval;
    ev->key.state = state;
    ev->key.send_event = TRUE;
    ev->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0) {
      ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      ev->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    gchar utf8[8] = {};
    if (const gunichar c = gdk_keyval_to_unicode(keyval); c >= 0x20) ev->key.length = g_unichar_to_utf8(c, utf8);
    ev->key.string = g_strdup(utf8);
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
  }
}

// Each character of `text` (ASCII) as its own key, with Shift where the character needs it.
inline void typeKeys(Gtk::Window& window, const std::string& text) {
  for (const char ch : text) {
    const guint keyval = gdk_unicode_to_keyval(static_cast<guchar>(ch));
    const bool shifted = (ch >= 'A' && ch <= 'Z') || std::string("~!@#$%^&*()_+{}|:\"<>?").find(ch) != std::string::npos;
    pressKey(window, keyval, shifted ? GDK_SHIFT_MASK : 0);
  }
}

}  // namespace testsupport
