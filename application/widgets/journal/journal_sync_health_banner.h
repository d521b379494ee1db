#pragma once
// The banner above the journal when this device cannot open some of the server's journal items:
// what happened, "Retry sync" (a forced sync and a reload, then a toast with the outcome) and
// "Link a device".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>

#include "application/models/journal/journal_models.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class JournalSyncHealthBanner : public Gtk::Box {
 public:
  // `refresh`: the forced sync and reload. `linkDevice`: opens the device-link page and
  // finishes when it closed.
  JournalSyncHealthBanner(platform::state::ProviderContainer& container, std::function<platform::Task<void>()> refresh,
                          std::function<platform::Task<void>()> linkDevice);
  bool shown() const { return get_visible(); }
  bool busy() const { return busy_; }
  std::string explanationText() const { return text_.get_text(); }
  Gtk::Button& retryButton() { return retry_; }
  Gtk::Button& linkButton() { return link_; }
  platform::Task<void> retrySync();

 private:
  void apply(const JournalSyncHealth& health);
  void setBusy(bool busy);

  platform::state::WatchScope scope_;
  std::function<platform::Task<void>()> refresh_, linkDevice_;
  Gtk::Box head_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label title_, text_;
  Gtk::Spinner spinner_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button retry_, link_;
  bool busy_ = false;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
