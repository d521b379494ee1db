#pragma once
// The strip shown while offline: says cached data is on screen and reconnects on a tap,
// showing progress until the attempt ends.
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <string>

#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

struct BannerMargin {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class OfflineReconnectBanner : public Gtk::EventBox {
 public:
  // fullWidth: a flat bar over the whole width; otherwise a rounded card inside the margin.
  OfflineReconnectBanner(std::string message, BannerMargin margin, bool fullWidth);
  ~OfflineReconnectBanner() override;

  bool reconnecting() const { return reconnecting_; }
  std::string firstLine() const { return first_.get_text(); }
  bool hintShown() const { return hint_.get_visible(); }
  // What a tap (or Enter / Space on the focused banner) does.
  void tap();

  // Tests replace the session's forced reconnect that a tap awaits (empty: the session's).
  using ReconnectAction = std::function<platform::Task<void>()>;
  static void setReconnectActionForTesting(ReconnectAction action);

 protected:
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  platform::Task<void> reconnect();
  void update();

  std::string message_;
  bool reconnecting_ = false;
  Gtk::Stack mark_;
  Gtk::Label first_, hint_;
  platform::Lifetime life_;  // last: it ends before any other member goes
};

}  // namespace vantrel
