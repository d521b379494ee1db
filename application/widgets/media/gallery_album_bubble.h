#pragma once
// The bubble of a "galleryAlbum" message: the photo count and a fanned stack of up to three
// cover pictures, drawn only from the covers the message carries (no request to the album
// service). A tap hands the album to `onOpen` (the album screen).
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gdkmm/pixbuf.h>

#include <functional>
#include <string>
#include <vector>

#include "application/models/chat/message.h"

namespace vantrel {

class GalleryAlbumBubble : public Gtk::EventBox {
 public:
  using Open = std::function<void(const GalleryAlbumRef& album, const std::string& conversationId)>;
  GalleryAlbumBubble(const Message& message, std::string conversationId, Open onOpen);

  // "1 Photo", "<n> Photos".
  static std::string countText(std::int64_t count);
  // The decoded covers of an album, from the process-wide cache of the last 49 albums.
  static std::vector<Glib::RefPtr<Gdk::Pixbuf>> coverImages(const GalleryAlbumRef& album);
  static std::size_t coverCacheSize();
  static bool coverCacheHolds(const GalleryAlbumRef& album);

  bool drawsNothing() const { return empty_; }
  const Gtk::Label& countLabel() const { return count_; }
  // Runs the tap.
  void activate();

  // The same card painted into a chat row (the bubble layer's album hook): the count row and
  // the fan, kCardWidth × kCardHeight from the rectangle's corner.
  static constexpr double kCardWidth = 168, kCardHeight = 18 + 10 + 118;
  static void paintCard(cairo_t* cr, double x, double y, const GalleryAlbumRef& album);

 private:
  bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
  static void paintFan(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<Glib::RefPtr<Gdk::Pixbuf>>& covers);

  std::optional<GalleryAlbumRef> album_;
  std::string conversationId_;
  Open onOpen_;
  bool empty_ = true;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> covers_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Image icon_;
  Gtk::Label count_;
  Gtk::DrawingArea fan_;
};

}  // namespace vantrel
