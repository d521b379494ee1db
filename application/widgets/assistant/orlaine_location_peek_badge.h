#pragma once
// A small amber pill beside a title while the assistant checks the user's location: a
// location-searching mark and "Orlaine checking · <place>" on one line, cut with an ellipsis. It
// pulses (scale 1.0 to 1.06 and back, 900 ms each way) while shown and takes no space otherwise;
// it has no tap action.
#include <gtkmm/drawingarea.h>

#include <string>

#include "platform/state/watch_scope.h"

namespace vantrel {

class OrlaineLocationPeekBadge : public Gtk::DrawingArea {
 public:
  // Watches orlaineLocationPeekProvider of `container` for the widget's life.
  explicit OrlaineLocationPeekBadge(platform::state::ProviderContainer& container);
  ~OrlaineLocationPeekBadge() override;

  // A place that shows the badge only for some conversations (a chat with a bot member) closes it
  // here; it is open by default.
  void setAllowed(bool allowed);
  bool showing() const { return get_visible(); }
  const std::string& text() const { return text_; }
  bool pulsing() const { return tick_ != 0; }
  double scale() const { return scale_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_map() override;
  void on_unmap() override;

 private:
  void sync();
  void syncPulse();
  Glib::RefPtr<Pango::Layout> layout() const;

  platform::state::WatchScope scope_;
  bool allowed_ = true;
  bool wanted_ = false;
  std::string text_;
  guint tick_ = 0;
  gint64 pulseStart_ = 0;
  double scale_ = 1.0;
};

}  // namespace vantrel
