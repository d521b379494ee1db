#pragma once
// Start-up milestones, for measuring the program from outside. With VANTREL_STARTUP_MARKS=1 each
// mark is printed once to stdout as "startup-mark <name> <CLOCK_MONOTONIC microseconds>"; with
// VANTREL_EXIT_AFTER_MARK=<name> the program quits right after that mark. Off, they cost nothing.
#include <gtkmm/widget.h>

#include <functional>
#include <string>

#include "engine/startup_marks.h"

namespace vantrel {

using engine::startupMarksEnabled;
// Prints `name` (first time only) and quits when it is the awaited one.
void startupMark(const std::string& name);
// Marks `name` once `widget` has drawn, `ready()` holds (checked after each draw and each
// `recheck` call) and the main loop has nothing else to run, so the page takes input.
class StartupMarkWhenShown {
 public:
  StartupMarkWhenShown(Gtk::Widget& widget, std::string name, std::function<bool()> ready = {});
  ~StartupMarkWhenShown();
  StartupMarkWhenShown(const StartupMarkWhenShown&) = delete;
  StartupMarkWhenShown& operator=(const StartupMarkWhenShown&) = delete;
  void recheck();

 private:
  void arm();
  std::string name_;
  std::function<bool()> ready_;
  sigc::connection draw_;
  bool drawn_ = false;
  guint idle_ = 0;
};

}  // namespace vantrel
