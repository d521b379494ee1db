#pragma once
// The live performance HUD: `LivePerfHudHost` wraps the whole interface and, while the server
// allows the diagnostic menu and the user switched the HUD on, lays a draggable chip with the
// monitor's figures over it, switches the monitor on (and off again when hidden) and, while the
// upload switch is on, runs the sample pump. Only the chip takes input; everything else reaches
// the interface below.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "application/core/diagnostics/diagnostic_prefs.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

class FeatureRegistry;

// Collects the monitor's snapshots (at most 20 pending) and posts them every 10 s to
// "/api/diagnostic/perf"; a failed batch goes back in front while fewer than 40 wait.
class LivePerfSharePump {
 public:
  static constexpr std::size_t kMaxPending = 20;
  static constexpr std::chrono::milliseconds kInterval{10000};
  LivePerfSharePump();
  ~LivePerfSharePump();
  const std::vector<nlohmann::ordered_json>& pending() const { return pending_; }

 private:
  platform::Task<void> flush();
  std::vector<nlohmann::ordered_json> pending_;
  bool flushing_ = false;
  int listener_ = 0;
  platform::Timer timer_;
  platform::Lifetime lifetime_;
};

// The card's lines for a snapshot: three in the full form, one in the compact form.
std::vector<std::string> liveHudLines(const LivePerfSnapshot& s, bool compact);
// "perf-bad" below 40 fps, "perf-warn" from 40 to 54, "perf-good" from 55 up.
const char* liveFpsClass(std::int64_t fps);

class LivePerfHudHost : public Gtk::Overlay {
 public:
  explicit LivePerfHudHost(Gtk::Widget& content);
  ~LivePerfHudHost() override;

  bool hudShown() const { return shown_; }
  Gtk::EventBox& chip() { return ensureChip().box; }
  const LivePerfSharePump* pump() const { return pump_.get(); }
  // The chip's top-left corner in the host (none before its first placement).
  std::optional<std::pair<double, double>> chipPosition() const { return position_; }

 private:
  void sync();
  void showSnapshot(const LivePerfSnapshot& s);
  void place();
  void moveChip(double x, double y);
  void attachFrameClock();
  void detachFrameClock();
  std::pair<double, double> freeSize() const;

  platform::state::WatchScope scope_;
  bool shown_ = false;
  bool compact_ = false;
  // The chip's widgets, built when the HUD first shows (most runs never show it).
  struct Chip {
    Gtk::EventBox box;
    Gtk::Box card{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box lines{Gtk::ORIENTATION_VERTICAL, 1};
    Gtk::Label line1, line2, line3;
  };
  std::unique_ptr<Chip> chip_;
  Chip& ensureChip();
  void applyCompact();  // the card's class for compact_ (the chip is built)
  std::optional<std::pair<double, double>> position_;
  std::pair<double, double> chipSize_{196, 88};
  // Dragging: where the press was (root coordinates) and the chip then.
  std::optional<std::pair<double, double>> pressRoot_;
  std::pair<double, double> pressChip_{0, 0};
  bool dragged_ = false;
  bool moved_ = false;  // dragged since shown
  std::unique_ptr<LivePerfSharePump> pump_;
  int listener_ = 0;
  GdkFrameClock* frameClock_ = nullptr;
  gulong updateHandler_ = 0, paintHandler_ = 0, afterPaintHandler_ = 0;
  gint64 frameStartUs_ = 0, paintStartUs_ = 0;
};

// Registers the host in its root-layer slot.
void registerLivePerfHud(FeatureRegistry& registry);

}  // namespace vantrel
