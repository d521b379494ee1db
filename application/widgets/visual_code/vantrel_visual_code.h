#pragma once
// A transfer blob on screen as its visual code: the picture rastered on a worker, clipped to the
// code disc, with the glare sweep, the outline ring and the product word in the centre pill.
// A new blob object re-rasters (blobs are compared by identity); until the first picture arrives
// a small busy indicator turns in the middle, and afterwards the old picture stays until the new
// one is decoded.
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gdkmm/pixbuf.h>

#include <memory>
#include <vector>

#include "packages/brennic_ui/circular_code_glare.h"
#include "platform/async/guarded.h"

namespace vantrel {

class VantrelVisualCode : public Gtk::Overlay {
 public:
  using Blob = std::shared_ptr<const std::vector<uint8_t>>;

  explicit VantrelVisualCode(double size);
  void setBlob(Blob blob);
  void setSize(double size);

  // round(size x ratio x 2.5), clamped to 640..1600.
  static int rasterSizeFor(double size, double deviceRatio);
  bool hasPicture() const { return static_cast<bool>(picture_); }
  int requests() const { return requests_; }

 private:
  void ensureRaster(bool force);
  bool drawCode(const Cairo::RefPtr<Cairo::Context>& cr);

  double size_;
  Blob blob_;
  Blob lastSent_;
  int requests_ = 0;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  Gtk::DrawingArea area_;
  Gtk::Spinner busy_;
  brennic_ui::CircularCodeGlare glare_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

}  // namespace vantrel
