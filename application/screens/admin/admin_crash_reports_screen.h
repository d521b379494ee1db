#pragma once
// "Server crash reports": what every client's issue log uploaded, newest first, searchable by
// user, source, message, platform and version; a card opens its stack trace, copies it, deletes
// the report or files it as a bug ticket and opens that ticket. Admins only.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/stack.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "application/screens/admin/crash_report_entry.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;

inline constexpr const char* kAdminCrashReportFiledKey = "admin_crash_report_filed_v1";

// The reports that pass the query (already trimmed and lower-cased; empty passes all).
std::vector<const CrashReportEntry*> filterCrashReports(const std::vector<CrashReportEntry>& all, const std::string& query);

class AdminCrashReportsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "AdminCrashReportsScreen";
  AdminCrashReportsScreen();
  ~AdminCrashReportsScreen() override;

  platform::Task<void> refresh();
  bool showsDash() const { return dash_; }
  // "loading", "failed" or "list".
  std::string state() const { return body_.get_visible_child_name(); }
  Gtk::Entry& searchField() { return search_; }
  const std::vector<CrashReportEntry>& reports() const { return reports_; }
  Gtk::Widget* cardOf(const std::string& id) const;
  Gtk::Button* fileButtonOf(const std::string& id) const;
  Gtk::Button* deleteButtonOf(const std::string& id) const;
  Gtk::Button* clearAllButton() const { return clearAll_; }
  bool isFiled(const std::string& id) const { return filed_.count(id) > 0; }

 private:
  void rebuild();
  platform::Task<void> fileBugReport(std::string id);
  platform::Task<void> deleteReport(std::string id);
  platform::Task<void> clearAll();
  void persistFiled();

  platform::state::WatchScope scope_;
  bool hu_ = false, dash_ = false;
  std::string query_;
  std::vector<CrashReportEntry> reports_;
  std::set<std::string> filed_, filing_, expanded_;
  Gtk::Stack body_;
  Gtk::Entry search_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Button* clearAll_ = nullptr;
  std::map<std::string, Gtk::Widget*> cards_;
  std::map<std::string, Gtk::Button*> fileButtons_, deleteButtons_;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
