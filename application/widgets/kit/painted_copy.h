#pragma once
// A drawing kept as a copy where the target lives (a pixmap on the X server for a window), so
// that painting it again is one copy instead of filling its shapes again.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <optional>

namespace vantrel {

// The target's device scale when cr draws onto whole device pixels, unscaled and unrotated (only
// then does a copy look like the drawing itself); 0 otherwise.
double wholePixelScale(cairo_t* cr);

// An empty surface of width × height units like cr's target, at that device scale.
Cairo::RefPtr<Cairo::Surface> similarCopy(cairo_t* cr, double width, double height, double scale);

// One widget's drawing of width × height units from the origin, kept once it is drawn a second
// time the same: `Key` names what the drawing is made of (the scale is added to it). A first
// drawing of a key is drawn directly, as most are drawn once.
template <typename Key>
class PaintedCopy {
 public:
  template <typename Draw>
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, const Key& key, double width, double height, Draw&& draw) {
    const double scale = wholePixelScale(cr->cobj());
    if (scale == 0) {
      draw(cr);
      return;
    }
    if (!key_ || !(*key_ == key) || scale_ != scale) {
      key_ = key;
      scale_ = scale;
      copy_ = {};
      draw(cr);
      return;
    }
    if (!copy_) {
      copy_ = similarCopy(cr->cobj(), width, height, scale);
      draw(Cairo::Context::create(copy_));
    }
    cr->save();
    cr->set_source(copy_, 0, 0);
    cr->paint();
    cr->restore();
  }
  void forget() {
    key_.reset();
    copy_ = {};
  }

 private:
  std::optional<Key> key_;
  double scale_ = 0;
  Cairo::RefPtr<Cairo::Surface> copy_;
};

}  // namespace vantrel
