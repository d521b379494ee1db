#pragma once
// One row of the wallpaper store: its title over a sideways strip of tiles. The mouse wheel over
// the strip moves it sideways (a vertical turn too) and never the page under it; a chevron at
// either edge shows while the strip can go that way and nudges it 220 px.
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

namespace vantrel {

class WallpaperCategoryRow : public Gtk::Box {
 public:
  static constexpr double kNudgePx = 220, kNudgeMs = 240;
  explicit WallpaperCategoryRow(const std::string& title);
  ~WallpaperCategoryRow() override;
  // Where the tiles go.
  Gtk::Box& line() { return line_; }
  Gtk::ScrolledWindow& strip() { return strip_; }
  Gtk::Button& chevron(bool right) { return right ? right_ : left_; }
  bool chevronShown(bool right) const { return right ? right_.get_visible() : left_.get_visible(); }
  double offset() const;

 private:
  bool onScroll(GdkEventScroll* e);
  void syncArrows();
  void nudge(double by);
  Gtk::Label title_;
  Gtk::Overlay stack_;
  Gtk::ScrolledWindow strip_;
  Gtk::Box line_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Button left_, right_;
  guint tick_ = 0;
  double from_ = 0, to_ = 0;
  gint64 start_ = 0;
};

}  // namespace vantrel
