#pragma once
// The frame-clock ticks widgets hold right now: this test program stands in front of GTK's
// gtk_widget_add_tick_callback and follows each tick from its start to its end (whether its
// callback said so, it was removed, or its widget went). GTK's calls inside its own library (the
// toplevel's tick for a running style animation) pass it by: a frame without an update phase
// shows that those have gone too.
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace testsupport {

// "<class> (<frames run>)" of the widget of each live tick on `root` or a widget below it.
std::vector<std::string> ticksUnder(GtkWidget* root);

}  // namespace testsupport
