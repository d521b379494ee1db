/*
 * Paints a small round map from tiles held in a shared image store. setPosition turns a position
 * into two parallel lists, the tile placements and the store requests, and on_draw looks each
 * request up and paints those that are there. The store's change signal queues another draw, so a
 * tile missing from one frame can appear in a later one.
 */
#include "application/widgets/pets/live_location_thumb.h"

#include <cmath>
#include <cstdio>

#include "application/widgets/bubbles/bubble_image_store.h"

namespace vantrel {

namespace {

void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

// Rounding to five decimals, about a metre of latitude, lets setPosition ignore smaller moves:
// 47.497912 and 47.497914 both give 47.49791.
std::string pinKey(double lat, double lng) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "pin_%.5f_%.5f", lat, lng);
  return buf;
}

}  // namespace

LiveLocationThumb::LiveLocationThumb(std::shared_ptr<BubbleImageStore> images) : images_(std::move(images)) {
  set_size_request(kSize, kSize);
  set_valign(Gtk::ALIGN_CENTER);
  if (images_) changed_ = images_->signalChanged().connect([this] { queue_draw(); });
}

// The store is shared and may outlive the widget, and the slot captures a bare this, so the
// connection has to end here.
LiveLocationThumb::~LiveLocationThumb() { changed_.disconnect(); }

void LiveLocationThumb::setPosition(double lat, double lng) {
  const auto point = tryMapLatLng(lat, lng);
  const std::string key = point ? pinKey(lat, lng) : std::string();
  if (key == key_) return;
  key_ = key;
  tiles_.clear();
  requests_.clear();
  if (point) {
    const std::string base = mapTileBaseUrl();
    tiles_ = staticMapTiles(*point, kMapSize, kMapSize, 14);
    for (const auto& t : tiles_)
      requests_.push_back({.source = staticMapTileUrl(base, 14, t.column, t.row),
                           .decodeWidth = kStaticMapTileSize,
                           .mapTile = true,
                           .headers = {{"User-Agent", kMapTileUserAgent}}});
  }
  queue_draw();
}

bool LiveLocationThumb::tilesLoaded() const {
  // With no tiles requested the loop below would report true, so the placeholder is ruled out
  // first.
  if (!images_ || requests_.empty()) return false;
  for (const auto& r : requests_)
    if (!images_->lookup(r)) return false;
  return true;
}

bool LiveLocationThumb::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double c = kSize / 2.0;
  // The outer ring, red to violet, then the white one.
  auto ring = Cairo::LinearGradient::create(0, 0, kSize, kSize);
  ring->add_color_stop_rgb(0, 0xE5 / 255.0, 0x39 / 255.0, 0x35 / 255.0);
  ring->add_color_stop_rgb(1, 0x7C / 255.0, 0x4D / 255.0, 0xFF / 255.0);
  cr->arc(c, c, c, 0, 2 * M_PI);
  cr->set_source(ring);
  cr->fill();
  // The radii are 23, 21.5 and 20.5, which leaves 1.5 px of the gradient and 1 px of white around
  // the map.
  cr->arc(c, c, c - 1.5, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->fill();
  const double left = (kSize - kMapSize) / 2.0;
  cr->save();
  cr->arc(c, c, kMapSize / 2.0, 0, 2 * M_PI);
  cr->clip();
  setArgb(cr, kStaticMapBackground);
  cr->paint();
  for (std::size_t i = 0; i < tiles_.size() && images_; ++i) {
    cairo_surface_t* s = images_->lookup(requests_[i]);
    if (!s) continue;
    const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    if (sw <= 0 || sh <= 0) continue;
    cr->save();
    cr->translate(left + tiles_[i].x, left + tiles_[i].y);
    // Fits a tile of any decoded size into its slot: one twice as large is scaled by 0.5.
    cr->scale(kStaticMapTileSize / sw, kStaticMapTileSize / sh);
    cairo_set_source_surface(cr->cobj(), s, 0, 0);
    cr->paint();
    cr->restore();
  }
  cr->restore();
  return true;
}

}  // namespace vantrel
