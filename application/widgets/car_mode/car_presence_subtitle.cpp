/*
 * Rotates one label through the phases the inputs allow. The timer runs only while the label is
 * mapped and there are at least two phases. setInputs() restarts it when the inputs differ, and
 * mapping starts it afresh. index_ outlives an unmapping, so the rotation resumes at the same
 * phase.
 */
#include "application/widgets/car_mode/car_presence_subtitle.h"

#include <gtkmm/stylecontext.h>

namespace vantrel {

CarPresenceSubtitle::CarPresenceSubtitle() {
  set_name("CarPresenceSubtitle");
  set_xalign(0);
  set_ellipsize(Pango::ELLIPSIZE_END);
  set_single_line_mode(true);
}

CarPresenceSubtitle::~CarPresenceSubtitle() { timer_.cancel(); }

void CarPresenceSubtitle::setInputs(const CarPresenceSubtitleInputs& inputs, CarAltitudeUnit unit, bool hungarian) {
  // A new unit or language alone does not count as a change: the text is redrawn, but the running
  // period goes on.
  const bool changed = !hasInputs_ || !(inputs == inputs_);
  inputs_ = inputs;
  hasInputs_ = true;
  unit_ = unit;
  hungarian_ = hungarian;
  if (changed && get_mapped()) {
    syncTimer();
  } else if (changed && index_ >= carPresenceSubtitlePhases(inputs_.altitudeMeters, inputs_.speedKmh).size()) {
    index_ = 0;
  }
  redraw();  // a unit change shows at once
}

void CarPresenceSubtitle::on_map() {
  Gtk::Label::on_map();
  syncTimer();
  redraw();
}

void CarPresenceSubtitle::on_unmap() {
  timer_.cancel();
  Gtk::Label::on_unmap();
}

void CarPresenceSubtitle::syncTimer() {
  timer_.cancel();
  const auto phases = carPresenceSubtitlePhases(inputs_.altitudeMeters, inputs_.speedKmh);
  // If the speed drops out while its phase 2 is shown, two phases are left and the index returns
  // to 0.
  if (index_ >= phases.size()) index_ = 0;
  if (phases.size() < 2) return;
  timer_ = platform::Timer::periodic(kRotation, [this] {
    if (!get_mapped()) return;
    // The count of phases at this tick: one may have come or gone since the timer started.
    index_ = (index_ + 1) % carPresenceSubtitlePhases(inputs_.altitudeMeters, inputs_.speedKmh).size();
    redraw();
  });
}

void CarPresenceSubtitle::redraw() {
  if (!hasInputs_) return;
  set_text(carPresenceSubtitleText(inputs_, index_, unit_, hungarian_));
}

}  // namespace vantrel
