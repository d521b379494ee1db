#pragma once
// The soft pastel glows behind the compact home tab. It holds the tab's content and paints the
// glows under it; switched off it paints nothing, so the page's own background (white) shows.
#include <cairomm/context.h>
#include <gtkmm/box.h>

namespace vantrel {

// Three large, faint radial glows (lavender top right, mint left, rose bottom), over
// whatever lies below.
void paintHomeAmbientDecor(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h);

class HomeAmbientDecor : public Gtk::Box {
 public:
  HomeAmbientDecor();
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool enabled_ = true;
};

}  // namespace vantrel
