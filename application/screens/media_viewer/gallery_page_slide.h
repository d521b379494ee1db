#pragma once
// The gallery's pages side by side: the shown page follows a horizontal drag, and a step slides
// the next page in over 220 ms (ease-out cubic) while the one it replaces slides out beside it.
// The gallery keeps one live page; the page that leaves is drawn from a picture taken of it as
// the step starts, so only the page that arrives is live (and loads) during the slide.
#include <cairomm/surface.h>
#include <gtkmm/box.h>

namespace vantrel {

class GalleryPageSlide : public Gtk::Box {
 public:
  explicit GalleryPageSlide(Gtk::Widget& page);
  ~GalleryPageSlide() override;

  // The page moved by `dx` while a finger drags it (0: in place); ends any slide.
  void setDragOffset(double dx);
  // Takes the picture of the page as it stands, for the slide that follows.
  void captureLeaving();
  // The page now shown comes in from `from` (signed: + from the right for the next item) to 0;
  // the captured page, if any, keeps one width beside it. Without a capture the page glides back.
  void slideIn(double from);
  // Where the live page stands now (0 at rest).
  double offset() const { return offset_; }
  bool sliding() const { return tick_ != 0; }
  bool hasLeavingPicture() const { return bool(leaving_); }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void stop();
  void place();

  Gtk::Widget& page_;
  Cairo::RefPtr<Cairo::ImageSurface> leaving_;
  double offset_ = 0, from_ = 0, direction_ = 0;
  gint64 start_ = 0;
  guint tick_ = 0;
};

}  // namespace vantrel
