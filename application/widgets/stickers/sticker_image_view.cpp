/*
 * Paints one sticker from a picture store that several views can share. request() builds the key
 * for loading, failure checks and drawing alike, so the three agree on one picture. A store change
 * only queues a redraw, and on_draw() then asks the store again.
 */
#include "application/widgets/stickers/sticker_image_view.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"

namespace vantrel {

std::shared_ptr<BubbleImageStore> stickerImageStore() {
  // Shared while any picker holds it; a new one (with the then current client) after that.
  static std::weak_ptr<BubbleImageStore> shared;
  // The weak pointer does not keep the store alive; the holders' shared pointers do.
  if (auto s = shared.lock()) return s;
  auto s = std::make_shared<BubbleImageStore>([] { return appProviderContainer().read(apiClientInputProvider); }, 256);
  shared = s;
  return s;
}

StickerImageView::StickerImageView(std::shared_ptr<BubbleImageStore> store, StickerRef sticker, int side, int iconSize,
                                   bool whiteIcon)
    : store_(std::move(store)), sticker_(std::move(sticker)), side_(side), iconSize_(iconSize), whiteIcon_(whiteIcon) {
  set_size_request(side, side);
  changed_ = store_->signalChanged().connect([this] { queue_draw(); });
}

// The slot captures this, and the store may outlive the view.
StickerImageView::~StickerImageView() { changed_.disconnect(); }

void StickerImageView::setSide(double side) {
  if (std::abs(side - side_) < 0.01) return;
  side_ = side;
  queue_draw();
}

// A side up to 84 asks for 84 px times the scale factor, a larger one for 240: at scale 2 that is
// 168 or 480. Within one group a changed side reuses the same request.
BubbleImageRequest StickerImageView::request() const {
  // Decoded once at the largest size a sticker is shown at here.
  const int decode = static_cast<int>(std::lround(std::max(84.0, side_ > 84 ? 240.0 : 84.0) * std::max(1, get_scale_factor())));
  return BubbleImageRequest{sticker_.url, decode, 0, true};
}

bool StickerImageView::loaded() { return store_->lookup(request()) != nullptr; }
bool StickerImageView::failed() const { return store_->failed(request()); }

bool StickerImageView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  if (backdrop_) {
    const double r = 16;
    cr->begin_new_sub_path();
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    cr->arc(w - r, h - r, r, 0, M_PI / 2);
    cr->arc(r, h - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
    gradient->add_color_stop_rgb(0, 0.93, 0.95, 1.0);
    gradient->add_color_stop_rgb(1, 0.97, 0.94, 1.0);
    cr->set_source(gradient);
    cr->fill();
  }
  cairo_surface_t* s = store_->lookup(request());
  if (s) {
    const double iw = cairo_image_surface_get_width(s), ih = cairo_image_surface_get_height(s);
    const double side = std::min({side_, w, h});
    // The smaller ratio keeps the whole picture inside: 480 x 240 in a side of 120 gives k = 0.25,
    // so 120 x 60, centred with 30 px above in a 120 px square.
    const double k = std::min(side / iw, side / ih);
    cr->save();
    cr->translate((w - iw * k) / 2, (h - ih * k) / 2);
    cr->scale(k, k);
    cairo_set_source_surface(cr->cobj(), s, 0, 0);
    // The filter belongs to the source pattern, so it is set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    cr->restore();
  } else if (store_->failed(request())) {
    auto theme = Gtk::IconTheme::get_default();
    // load_icon() throws when the theme has no such icon; then no icon is drawn.
    try {
      auto icon = theme->load_icon("image-missing", iconSize_, Gtk::ICON_LOOKUP_FORCE_SIZE);
      if (icon) {
        Gdk::Cairo::set_source_pixbuf(cr, icon, (w - icon->get_width()) / 2, (h - icon->get_height()) / 2);
        cr->paint_with_alpha(whiteIcon_ ? 0.9 : 0.6);
      }
    } catch (const Glib::Error&) {
    }
  }
  return true;
}

}  // namespace vantrel
