#pragma once
// While a home section has no data yet it shows a pale skeleton of the section's size with the
// loading ring over it; when the real section arrives it fades in (`HomeContentFadeIn`).
#include <chrono>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include "application/widgets/home/home_card_frame.h"

namespace vantrel {

// Fades its child in once, over 280 ms (ease-out), from the first time it is shown. A new child
// does not restart the fade; only a new HomeContentFadeIn fades again.
class HomeContentFadeIn : public Gtk::Box {
 public:
  static constexpr std::chrono::milliseconds kDuration{280};
  explicit HomeContentFadeIn(Gtk::Widget* child = nullptr);
  ~HomeContentFadeIn() override;
  // Replaces the child (managed; the old one is freed).
  void setChild(Gtk::Widget* child);
  Gtk::Widget* child() const { return child_; }
  bool fading() const { return tick_ != 0; }
  bool faded() const { return done_; }
  // The eased opacity at a share of the duration (0..1).
  static double opacityAt(double t);

 protected:
  void on_map() override;

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  Gtk::Widget* child_ = nullptr;
  guint tick_ = 0;
  gint64 start_ = -1;
  bool done_ = false;
};

// One skeleton shape: a bar of a size (width -1: as wide as it is given) or a circle.
class SkeletonBlock : public Gtk::DrawingArea {
 public:
  SkeletonBlock(int width, int height, double radius, bool circle = false);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  HomeCardLook look_;
};

// The skeleton with the shared 22 ring centred over it.
class HomePlaceholderLoader : public Gtk::Overlay {
 public:
  explicit HomePlaceholderLoader(Gtk::Widget* skeleton);
};

class HomeConversationListPlaceholder : public Gtk::Box {
 public:
  // Below 1 row: nothing at all, not even the ring.
  explicit HomeConversationListPlaceholder(int rows);
  int rows() const { return rows_; }

 private:
  int rows_;
};

class HomePeopleStripPlaceholder : public Gtk::Box {
 public:
  HomePeopleStripPlaceholder();
};

class HomeStatsBarPlaceholder : public Gtk::Box {
 public:
  HomeStatsBarPlaceholder();
};

class HomeKittenCardPlaceholder : public Gtk::Box {
 public:
  // weightCardFollows: the pet-health weight card comes right after (4 below instead of 8).
  explicit HomeKittenCardPlaceholder(bool weightCardFollows);
};

class HomeNewGroupActionPlaceholder : public Gtk::Box {
 public:
  HomeNewGroupActionPlaceholder();
};

}  // namespace vantrel
