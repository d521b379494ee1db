#pragma once
// "Server": the chat server's live status and the assistant's usage as two sections of small
// cards with a seven-day token chart, for every signed-in user. The two polls (every 2 s) run
// while the page is shown and stop with it; pulling (F5) starts them anew. The home's expanded
// layout shows the page inside one of its tabs (page argument "embedded": no back button).
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/screens/admin/server_stats_model.h"
#include "platform/async/task.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

struct AppPage;
class ChartCanvas;
class DesktopBack;

// Cards in columns (three above 560 px, else two), each 1.28 times as wide as high, 12 px apart;
// as tall as its rows, it does not scroll by itself.
class ServerStatsGrid : public Gtk::Container {
 public:
  ServerStatsGrid();
  ~ServerStatsGrid() override;
  void append(Gtk::Widget& child);  // managed
  void clearCells();
  int columns() const { return columns_; }
  const std::vector<Gtk::Widget*>& cells() const { return children_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;

 private:
  std::vector<Gtk::Widget*> children_;
  int columns_ = 2;
};

// "Token burn · last 7 days": one bar a day, each growing to its height over 600 ms (ease-out
// cubic) when first shown and moving the same way when a later answer changes it.
class ServerStatsBurnChart : public Gtk::Box {
 public:
  static constexpr double kAnimationMs = 600;
  explicit ServerStatsBurnChart(bool hu);
  void setDays(const std::vector<ServerStatsBurnDay>& days);
  const std::vector<double>& targetHeights() const { return target_; }
  std::vector<double> shownHeights() const;
  bool animating() const { return tick_ != 0; }
  ChartCanvas& canvas() const { return *canvas_; }

 private:
  void paintAt(double progress);
  ChartCanvas* canvas_ = nullptr;
  std::vector<double> from_, target_;
  std::vector<std::string> labels_;
  guint tick_ = 0;
  gint64 startUs_ = 0;
};

class StatsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "StatsScreen";
  explicit StatsScreen(const AppPage& page);
  ~StatsScreen() override;

  // Per part: "loading", "offline", "error" or "data".
  std::string serviceState() const { return service_.get_visible_child_name(); }
  std::string assistantState() const { return assistant_.get_visible_child_name(); }
  const ServerStatsGrid& serviceGrid() const { return *serviceGrid_; }
  const ServerStatsGrid& assistantGrid() const { return *assistantGrid_; }
  // None while the answer has no days.
  const ServerStatsBurnChart* burnChart() const { return chart_->get_visible() ? chart_ : nullptr; }
  bool embedded() const { return embedded_; }
  platform::Task<void> refresh();

 private:
  void showService();
  void showAssistant();

  platform::state::WatchScope scope_;
  bool hu_ = false, embedded_ = false;
  Gtk::Stack service_, assistant_;
  ServerStatsGrid* serviceGrid_ = nullptr;
  ServerStatsGrid* assistantGrid_ = nullptr;
  ServerStatsBurnChart* chart_ = nullptr;
  std::optional<nlohmann::json> lastStatus_, lastUsage_;
  std::unique_ptr<DesktopBack> back_;
};

}  // namespace vantrel
