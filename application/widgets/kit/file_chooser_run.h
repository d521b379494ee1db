#pragma once
// Runs a configured native file chooser over `context`'s window and gives the picked path, or
// none when the user cancels or picks nothing. The chooser lives until it answers.
#include <gtkmm/filechoosernative.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

platform::Task<std::optional<std::string>> runFileChooser(Glib::RefPtr<Gtk::FileChooserNative> chooser,
                                                          Gtk::Widget* context);
// The same for a chooser of several files: the picked local paths in the chooser's order, none
// when the user cancels.
platform::Task<std::vector<std::string>> runFileChooserForMany(Glib::RefPtr<Gtk::FileChooserNative> chooser,
                                                               Gtk::Widget* context);

}  // namespace vantrel
