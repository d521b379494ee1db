#pragma once
// "Background jobs": the server's timed jobs, schedulers and the assistant's pet-health writes,
// each with its last run and, on a tap, its earlier runs. Admins only: anyone else sees "—" and
// nothing is asked of the server. Pull to refresh (F5, the bar's button) loads again.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;
class VantrelRefreshIndicator;

struct BackgroundJobRunEntry {
  std::string id;
  Timestamp startedAt;
  std::string status = "unknown";
  std::optional<std::string> summary, detail;
};

struct BackgroundJobCatalogItem {
  std::string displayName;
  std::string category = "cron";
  std::optional<std::string> schedule;
  std::optional<BackgroundJobRunEntry> lastRun;
  std::vector<BackgroundJobRunEntry> recentRuns;
};

// The answer's jobs in the server's order. A job whose fields have the wrong types is left out
// (the others still show); `now` stands in for a run without a readable start.
std::vector<BackgroundJobCatalogItem> parseBackgroundJobs(const nlohmann::json& body, Timestamp now);
// The pill's and dots' colour of a status, as 0xRRGGBB.
unsigned backgroundJobStatusColor(const std::string& status);

class BackgroundJobsDebugScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "BackgroundJobsDebugScreen";
  BackgroundJobsDebugScreen();
  ~BackgroundJobsDebugScreen() override;

  platform::Task<void> refresh();
  bool showsDash() const { return dash_; }
  // "loading", "failed", "empty" or "jobs".
  std::string state() const { return body_.get_visible_child_name(); }
  const std::vector<BackgroundJobCatalogItem>& jobs() const { return jobs_; }
  // Tests: the card of a job by its display name (none when not shown) and the bar's button.
  Gtk::Widget* cardOf(const std::string& displayName) const;
  Gtk::Button* refreshButton() const { return refreshButton_; }

 private:
  void showJobs();

  platform::state::WatchScope scope_;
  bool hu_ = false, dash_ = false;
  int generation_ = 0;
  Gtk::Stack body_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<BackgroundJobCatalogItem> jobs_;
  std::map<std::string, Gtk::Widget*> cards_;
  Gtk::Button* refreshButton_ = nullptr;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
