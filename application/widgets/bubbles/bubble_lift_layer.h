#pragma once
// The window-level layer that draws lifted bubbles: while a sight or slap plays, the bubble is
// drawn here, above its neighbours and outside the list's clip, at its row's place in the window
// (found again on every frame, so it follows a scrolling list). The layer takes no input.
#include <gtkmm/drawingarea.h>

#include <functional>
#include <vector>

namespace vantrel {

class AppOverlayHost;

class BubbleLiftLayer : public Gtk::DrawingArea {
 public:
  // Paints the lifted bubble in the source widget's own coordinates.
  using Painter = std::function<void(cairo_t*)>;
  // The layer of the overlay host above `context`; made on first use when `create` is set.
  static BubbleLiftLayer* of(Gtk::Widget& context, bool create);
  explicit BubbleLiftLayer(AppOverlayHost& host);  // through of()
  ~BubbleLiftLayer() override;
  void lift(Gtk::Widget& source, Painter paint);
  void drop(Gtk::Widget& source);
  // Drops the source from every layer (a row that goes while lifted, wherever its host went).
  static void dropEverywhere(Gtk::Widget& source);
  bool lifted(const Gtk::Widget& source) const;
  std::size_t liftedCount() const { return lifted_.size(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Entry {
    Gtk::Widget* source;
    Painter paint;
  };
  AppOverlayHost& host_;
  std::vector<Entry> lifted_;
};

}  // namespace vantrel
