#pragma once
// "Issue log": this device's issue log, newest activity first. Each card shows one entry with its
// source, count and last time; a tap opens its whole message and stack. One entry, or every
// unreported one at once, goes to the developers as a bug ticket; the log can be cleared. The
// page reads the stored log again when it opens and whenever the app returns to the foreground.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/diagnostics/device_issue_log.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;

class IssueLogScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "IssueLogScreen";
  IssueLogScreen();
  ~IssueLogScreen() override;

  // Tests.
  Gtk::Button& clearButton() { return clear_; }
  Gtk::Button& reportAllButton() { return reportAll_; }
  const Gtk::Label& unreportedLabel() const { return unreported_; }
  // The card widgets in list order (one per shown entry).
  const std::vector<Gtk::Widget*>& cards() const { return cards_; }
  bool isReportingAll() const { return reportingAll_; }
  bool isReporting(const std::string& id) const { return reportingIds_.count(id) > 0; }

  static std::string sourceColour(const std::string& source);

 private:
  void rebuild();
  void scheduleRebuild();
  Gtk::Widget* makeCard(const IssueLogEntry& entry);
  platform::Task<void> reportEntries(std::vector<IssueLogEntry> entries);
  platform::Task<void> reportAll();
  platform::Task<void> confirmClear();

  platform::state::WatchScope scope_;
  bool hu_ = false;
  bool enabled_ = true;
  Gtk::Stack body_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Button clear_;
  Gtk::Button reportAll_;
  Gtk::Stack reportAllFace_;
  Gtk::Label unreported_;
  std::vector<Gtk::Widget*> cards_;
  std::set<std::string> expanded_;
  std::set<std::string> reportingIds_;
  bool reportingAll_ = false;
  int listener_ = 0;
  sigc::connection pendingRebuild_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
