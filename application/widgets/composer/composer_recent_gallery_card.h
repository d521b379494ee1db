#pragma once
// The recent gallery's floating card above the composer's input row: a raised panel with round
// corners and a soft shadow, translucent over a chat's photo wallpaper.
#include <gtkmm/box.h>

namespace vantrel {

class RecentGalleryCard : public Gtk::Box {
 public:
  static constexpr int kRadius = 16, kShadow = 12;
  explicit RecentGalleryCard(Gtk::Widget& content);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace vantrel
