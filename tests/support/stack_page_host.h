#pragma once
// The navigator's pages on one stack, as the root view shows them. A removed page is freed on
// the next idle, as the root view does: a pop may come from the page's own handler.
#include <glibmm/main.h>
#include <gtkmm/stack.h>

#include "application/core/shell/app_navigator.h"

namespace testsupport {

class StackPageHost : public vantrel::NavigatorHost {
 public:
  // `showAll` shows a page with all its children; otherwise only the page (it keeps hidden
  // children hidden).
  explicit StackPageHost(Gtk::Stack& stack, bool showAll = true) : stack_(stack), showAll_(showAll) {}
  void addPage(Gtk::Widget* page) override {
    stack_.add(*page);
    if (showAll_) page->show_all();
    else page->show();
  }
  void showPage(Gtk::Widget* page, bool) override { stack_.set_visible_child(*page); }
  void removePage(Gtk::Widget* page) override {
    stack_.remove(*page);
    Glib::signal_idle().connect_once([page] { delete page; });
  }

 private:
  Gtk::Stack& stack_;
  bool showAll_;
};

}  // namespace testsupport
