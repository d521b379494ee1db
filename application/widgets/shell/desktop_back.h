#pragma once
// The desktop's back gestures for a page with nothing of its own to take them: Escape, Alt+Left
// and the mouse's back button go back on the root navigator while the page is its shown top page.
// The keys reach the page only after the focused widget left them, so a field keeps its Escape.
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

namespace vantrel {

class DesktopBack {
 public:
  // `page` outlives this binding (make it a member of the page).
  explicit DesktopBack(Gtk::Widget& page);
  ~DesktopBack();
  DesktopBack(const DesktopBack&) = delete;
  DesktopBack& operator=(const DesktopBack&) = delete;

 private:
  void attach();
  bool shownOnTop() const;
  bool onKey(GdkEventKey* event);
  bool onButton(GdkEventButton* event);

  Gtk::Widget& page_;
  sigc::connection hierarchy_, keys_, buttons_;
};

}  // namespace vantrel
