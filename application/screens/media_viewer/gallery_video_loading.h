#pragma once
// What a gallery video shows until it plays: its poster (a frame of the local file, the
// end-to-end thumbnail or the server's thumbnail, fitted to the video's shape and filling that
// box; a dark tile with a faint camera when there is none) under a 42 % black layer, with the
// loader and "Loading..." or "Downloading 42%" below it.
#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel {

class AppLoader;

// The label under the loader: "Loading..." without a known size, else "Downloading " and the
// percentage, rounded. `received` and `total` in bytes; a total below 1 or below what arrived is
// unknown. None when the fraction is unknown.
std::optional<double> galleryDownloadFraction(std::int64_t received, std::int64_t total);
std::string galleryVideoLoadingText(std::optional<double> fraction);

class GalleryVideoLoadingView : public Gtk::Overlay {
 public:
  GalleryVideoLoadingView();
  ~GalleryVideoLoadingView() override;
  // A new item: its shape (width / height, 16:9 when unknown) and no poster, nothing downloaded.
  void reset(double aspect);
  void setPoster(Glib::RefPtr<Gdk::Pixbuf> poster);
  void setFraction(std::optional<double> fraction);
  const Glib::RefPtr<Gdk::Pixbuf>& poster() const { return poster_; }
  std::string text() const { return label_.get_text(); }

 private:
  bool drawPoster(const Cairo::RefPtr<Cairo::Context>& cr);

  Gtk::DrawingArea area_;
  Gtk::Box centre_{Gtk::ORIENTATION_VERTICAL, 12};
  AppLoader* loader_ = nullptr;
  Gtk::Label label_;
  Glib::RefPtr<Gdk::Pixbuf> poster_, icon_;
  double aspect_ = 16.0 / 9.0;
};

}  // namespace vantrel
