#pragma once
// One square cell of the phone gallery's views: the picture's thumbnail cropped to cover it (or a
// grey cell with an icon), a play badge on videos, the round selection mark, and the veils of a
// busy or an already sent item. The cell asks the gallery for its thumbnail itself.
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/overlay.h>

#include <functional>

#include "application/core/gallery/ut_gallery_item.h"
#include "platform/async/guarded.h"

namespace vantrel {

class AppLoader;

class UtGalleryThumbTile : public Gtk::Overlay {
 public:
  static constexpr unsigned kPlaceholderGrey = 0xFFD1D1D6;
  static constexpr int kMarkSize = 22;
  static constexpr int kMarkMs = 160;

  struct Look {
    bool selected = false;
    bool selectionMode = false;
    bool busy = false;
    bool sent = false;
    bool operator==(const Look&) const = default;
  };

  // `side`: a fixed size, or 0 to be as high as the grid makes it wide.
  UtGalleryThumbTile(UtGalleryItem item, double cornerRadius, int side = 0);
  ~UtGalleryThumbTile() override;

  // Another path resets the picture and asks for the new one's thumbnail.
  void setItem(const UtGalleryItem& item);
  const UtGalleryItem& item() const { return item_; }
  void setLook(const Look& look);
  const Look& look() const { return look_; }
  // None: the cell does not react to taps.
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  bool tappable() const { return static_cast<bool>(onTap_) && !(look_.sent && !look_.busy); }
  // What a tap does.
  void tap();

  // A cell that may be given less height than its width (a grid squeezed into a fixed room).
  void setShrinkable(bool shrinkable) { shrinkable_ = shrinkable; }
  bool showsPicture() const { return static_cast<bool>(picture_); }
  // The selection mark's state: 0 unselected .. 1 selected (it eases between the two).
  double markProgress() const { return mark_; }
  bool failed() const { return failed_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
  void askThumbnail();
  void animateMark();

  UtGalleryItem item_;
  double radius_;
  int side_;
  bool shrinkable_ = false;
  Look look_;
  std::function<void()> onTap_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  bool failed_ = false;
  double mark_ = 0;  // 0 unselected .. 1 selected, eased over 160 ms
  guint markTick_ = 0;
  gint64 markFrom_ = 0;
  double markStart_ = 0;
  Gtk::DrawingArea canvas_;
  AppLoader* loader_ = nullptr;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
