#pragma once
// A modal layer of the root overlay: a tinted barrier that fills the window with one child on
// it. Dialogs and bottom sheets open through it; the newest layer is the one closeTop() closes.
#include <any>
#include <functional>
#include <string>

#include <gtkmm/eventbox.h>

#include "platform/async/completer.h"
#include "platform/async/task.h"

namespace vantrel {

class AppOverlayHost;

class ModalLayer : public Gtk::EventBox {
 public:
  static platform::Task<std::any> open(AppOverlayHost* host, Gtk::Widget* child, const std::string& barrierClass,
                                       bool barrierDismissible);
  static void closeTop(std::any value = {});
  static ModalLayer* top();
  static int openCount();
  void close(std::any value);
  Gtk::Widget* child() const { return child_; }
  // A tap on the barrier (outside the child).
  void tapBarrier();
  // Runs inside close(), before its task completes: an owner that must know at once.
  void setOnClosed(std::function<void()> fn) { onClosed_ = std::move(fn); }

 private:
  ModalLayer(AppOverlayHost* host, Gtk::Widget* child, bool dismissible);
  AppOverlayHost* host_;
  Gtk::Widget* child_;
  bool dismissible_;
  platform::Completer<std::any> result_;
  bool closed_ = false;
  std::function<void()> onClosed_;
};

}  // namespace vantrel
