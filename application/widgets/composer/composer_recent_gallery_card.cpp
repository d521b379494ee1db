#include "application/widgets/composer/composer_recent_gallery_card.h"

#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "application/widgets/kit/chrome_paint.h"

namespace vantrel {

RecentGalleryCard::RecentGalleryCard(Gtk::Widget& content) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("composer-recent-gallery-card");
  set_app_paintable(true);
  set_margin_start(8);
  set_margin_end(8);
  set_margin_top(8);
  set_margin_bottom(4);
  pack_start(content, Gtk::PACK_EXPAND_WIDGET);
}

void RecentGalleryCard::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  extendClip(*this, allocation, kShadow);  // the shadow lies outside the card
}

bool RecentGalleryCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  paintSoftShadow(cr, 0, 0, w, h, kRadius, rgba(0x33000000), 3, 10);
  cr->save();
  roundedRectPath(cr, 0, 0, w, h, kRadius);
  cr->clip();
  setSource(cr, ChatWallpaperChrome::panelFill(*this, rgba(0xFFF2F2F7)));
  cr->paint();
  Gtk::Box::on_draw(cr);
  cr->restore();
  return true;
}

}  // namespace vantrel
