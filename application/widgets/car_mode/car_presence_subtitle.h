#pragma once
// The one-line subtitle under a driving partner's name: every 5 s it moves on to the partner's
// altitude, then the speed, then the presence text again. A change of what it shows starts the
// 5 s over, so each line stays at least that long.
#include <gtkmm/label.h>

#include <chrono>
#include <cstddef>

#include "application/core/car_mode/car_presence_subtitle.h"
#include "platform/async/timer.h"

namespace vantrel {

class CarPresenceSubtitle : public Gtk::Label {
 public:
  static constexpr auto kRotation = std::chrono::seconds(5);
  CarPresenceSubtitle();
  ~CarPresenceSubtitle() override;
  void setInputs(const CarPresenceSubtitleInputs& inputs, CarAltitudeUnit unit, bool hungarian);
  std::size_t phaseIndex() const { return index_; }
  bool rotating() const { return timer_.isActive(); }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void syncTimer();
  void redraw();

  CarPresenceSubtitleInputs inputs_;
  CarAltitudeUnit unit_ = CarAltitudeUnit::meters;
  bool hungarian_ = false;
  bool hasInputs_ = false;
  std::size_t index_ = 0;
  platform::Timer timer_;
};

}  // namespace vantrel
