#pragma once
// In car mode, a bubble that floats over the chat and shows the device's GPS altitude (with the
// user's calibration) and, from 10 km/h, its speed. It can be dragged anywhere in the chat body
// and keeps its place in the car prefs file. While it runs it publishes the live altitude and
// speed (carLiveAltitudeMetersProvider, carLiveSpeedKmhProvider) for the presence ping; when it
// stops they are none.
//
// The chat's overlay places it with `placeIn` (its get-child-position), from the message area's
// size: the area lies below the header, so the bubble measures from the header's top.
#include <memory>
#include <optional>

#include <gdkmm/rectangle.h>
#include <gtkmm/drawingarea.h>

#include "application/core/car_mode/car_altitude_bubble_rules.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/async/timer.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

struct PositionFix;

class CarAltitudeBubble : public Gtk::DrawingArea {
 public:
  static constexpr auto kSaveDelay = std::chrono::milliseconds(350);
  static constexpr auto kRetryDelay = std::chrono::seconds(2);
  explicit CarAltitudeBubble(platform::state::ProviderContainer& container);
  ~CarAltitudeBubble() override;

  // The bubble's rectangle inside a message area of that size (none: hidden there).
  std::optional<Gdk::Rectangle> placeIn(int areaWidth, int areaHeight) const;
  // The texts drawn now: the altitude, and the speed when its row shows.
  std::string altitudeText() const;
  std::optional<std::string> speedText() const;
  bool gpsRunning() const { return running_; }
  CarBubbleFractions position() const { return at_; }
  // A drag by (dx, dy) pixels as the gesture reports it, and its end (which saves the place).
  void dragBy(double dx, double dy);
  void endDrag();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  bool wanted() const;
  void sync();
  platform::Task<void> ensureGps();
  void applyFix(const PositionFix& fix);
  void failedStart();
  void stopGps();
  void publishAltitude();
  void publishSpeed();
  bool speedRow() const;
  CarBubbleArea area(int areaWidth, int areaHeight) const;

  platform::state::WatchScope scope_;
  CarShownReading shown_;
  CarBubbleFractions at_;
  bool running_ = false;
  bool pendingStart_ = false;
  mutable int areaWidth_ = 0, areaHeight_ = 0;  // the message area of the last placement
  platform::Subscription sub_;
  platform::Timer save_, retry_;
  std::optional<std::pair<double, double>> dragFrom_;  // root coordinates of the last move
  double drawnHeight_ = 64;  // the oval's height as animated
  guint heightTick_ = 0;
  gint64 animStart_ = 0;
  double animFrom_ = 64;
  platform::TaskScope tasks_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
