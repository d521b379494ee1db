#pragma once
// The Lomiri phone's root layer around the pages: once the window asks for a scale (a Lomiri
// session, a shortest side of 500 or more), the interface is laid out at the stabilised viewport
// height (a growth of up to 96 pixels keeps the earlier height, so a bar or keyboard going away
// for a moment does not relayout everything) over the shell's dark background. The magnification
// itself is the window's own scale that the runner sets through GDK_SCALE before GTK starts.
#include <optional>

#include <gtkmm/bin.h>

namespace vantrel {

class UbuntuTouchScaledShell : public Gtk::Bin {
 public:
  explicit UbuntuTouchScaledShell(Gtk::Widget& child);
  // The factor the last allocation asked for (1: none).
  double factor() const { return factor_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double factor_ = 1;
  std::optional<double> keptHeight_;
  bool reported_ = false;
};

}  // namespace vantrel
