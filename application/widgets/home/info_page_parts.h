#pragma once
// The frame and the two questions the contact and group pages share: the app bar with the back
// button, the scrolling column, the picture picker and the one-line text dialog.
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "platform/async/task.h"

namespace vantrel {

// The app bar: back button, then `title`.
Gtk::Box* infoPageBar(Gtk::Label& title);

// The scrolling column of a page, 16 in from the sides and the top, 24 from the bottom.
struct InfoPageColumn {
  Gtk::ScrolledWindow* scroller;
  Gtk::Box* list;
};
InfoPageColumn infoPageColumn(int spacing);

// "Change photo": on Ubuntu Touch the phone gallery's picker (the first picture picked), elsewhere
// the desktop's file chooser over `anchor`'s window, picture formats only; none when cancelled.
platform::Task<std::optional<std::string>> pickPictureFile(Gtk::Widget& anchor);

// One entry field under `title` with Cancel and Save; the field takes the focus once shown.
struct TextQuestion {
  std::string title;
  std::string iconName;
  std::string fieldName;
  std::string text;
  std::string placeholder;
};
// The field's text as it stands on Save; none on Cancel or a dismissal.
platform::Task<std::optional<std::string>> askText(Gtk::Widget& anchor, TextQuestion question);

}  // namespace vantrel
