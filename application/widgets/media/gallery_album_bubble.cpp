/*
 * Decodes the cover pictures an album message carries and draws them as a fanned stack under a
 * photo count, either as a widget or straight onto a cairo context. Both ways end in the same fan
 * painter and take their pictures from one shared cache of decoded covers. The widget decodes
 * once, when built, and keeps its own list; the direct painter asks the cache on every paint. The
 * cache has no lock, so its callers must stay on one thread.
 */
#include "application/widgets/media/gallery_album_bubble.h"
#include "platform/image/picture_decode.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/markup.h>
#include <gtkmm/icontheme.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <deque>
#include <map>

namespace vantrel {

namespace {

constexpr std::size_t kMaxCachedAlbums = 49;

// `byKey` and `order` change together: each key in the map stands once in the queue, which decides
// what is evicted.
struct CoverCache {
  std::map<std::string, std::vector<Glib::RefPtr<Gdk::Pixbuf>>> byKey;
  std::deque<std::string> order;  // insertion order; a lookup leaves it as it is
};

CoverCache& cache() {
  static CoverCache c;
  return c;
}

// For example "a1|12|3|20480": album a1, 12 photos, 3 covers, the first 20480 base64 characters
// long. A change in any of the four makes a new entry, and the old one stays until evicted.
std::string keyOf(const GalleryAlbumRef& a) {
  return a.albumId + "|" + std::to_string(a.count) + "|" + std::to_string(a.coverJpegs.size()) + "|" +
         std::to_string(a.coverJpegs.empty() ? 0 : a.coverJpegs.front().size());
}

// Undecodable text gives an empty pointer, which the caller skips. `raw` belongs to this function;
// `Glib::wrap` takes over the reference to the decoded picture.
Glib::RefPtr<Gdk::Pixbuf> tryDecode(const std::string& b64) {
  try {
    gsize len = 0;
    guchar* raw = g_base64_decode(b64.c_str(), &len);
    if (!raw || len == 0) {
      g_free(raw);
      return {};
    }
    GdkPixbuf* pb = platform::image::decodeBytes(raw, len);
    g_free(raw);
    return pb ? Glib::wrap(pb) : Glib::RefPtr<Gdk::Pixbuf>();
  } catch (const Glib::Error&) {
    return {};
  }
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double r) {
  // Without a new sub-path, cairo would draw a line from the current point to the first arc. The
  // straight edges come from the joins between arcs.
  cr->begin_new_sub_path();
  cr->arc(w - r, r, r, -M_PI / 2, 0);
  cr->arc(w - r, h - r, r, 0, M_PI / 2);
  cr->arc(r, h - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace

std::string GalleryAlbumBubble::countText(std::int64_t count) {
  return count == 1 ? "1 Photo" : std::to_string(count) + " Photos";
}

std::vector<Glib::RefPtr<Gdk::Pixbuf>> GalleryAlbumBubble::coverImages(const GalleryAlbumRef& album) {
  auto& c = cache();
  const std::string key = keyOf(album);
  if (auto it = c.byKey.find(key); it != c.byKey.end()) return it->second;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> images;
  for (const auto& text : album.coverJpegs) {
    if (text.empty()) continue;
    // A cover that fails is left out, so later ones move up. The shortened list is cached too,
    // which spares a second try at the bad data.
    if (auto p = tryDecode(text)) images.push_back(p);
  }
  // Room is made before the insert: with 49 entries the oldest goes, and the new one makes 49
  // again.
  while (c.order.size() >= kMaxCachedAlbums) {
    c.byKey.erase(c.order.front());
    c.order.pop_front();
  }
  c.byKey[key] = images;
  c.order.push_back(key);
  return images;
}

std::size_t GalleryAlbumBubble::coverCacheSize() { return cache().byKey.size(); }
bool GalleryAlbumBubble::coverCacheHolds(const GalleryAlbumRef& album) { return cache().byKey.count(keyOf(album)) > 0; }

GalleryAlbumBubble::GalleryAlbumBubble(const Message& message, std::string conversationId, Open onOpen)
    : album_(message.galleryAlbum), conversationId_(std::move(conversationId)), onOpen_(std::move(onOpen)) {
  set_name("gallery-album-bubble");
  empty_ = !album_ || album_->isEmptyPack();
  // Leaves the widget without children or a tap handler; `empty_` also keeps `activate` from
  // reading an absent album.
  if (empty_) return;  // nothing drawn, no size
  covers_ = coverImages(*album_);
  icon_.set_from_icon_name("folder-pictures-symbolic", Gtk::ICON_SIZE_BUTTON);
  icon_.set_pixel_size(18);
  count_.set_markup("<b>" + Glib::Markup::escape_text(countText(album_->count)) + "</b>");
  header_.pack_start(icon_, Gtk::PACK_SHRINK);
  header_.pack_start(count_, Gtk::PACK_SHRINK);
  fan_.set_size_request(168, 118);
  // Connected ahead of the default handler; `draw` returns true, which ends the signal there.
  fan_.signal_draw().connect(sigc::mem_fun(*this, &GalleryAlbumBubble::draw), false);
  column_.pack_start(header_, Gtk::PACK_SHRINK);
  column_.pack_start(fan_, Gtk::PACK_SHRINK);
  add(column_);
  signal_button_release_event().connect([this](GdkEventButton*) {
    activate();
    return true;
  });
  show_all();
}

void GalleryAlbumBubble::activate() {
  if (!empty_ && onOpen_) onOpen_(*album_, conversationId_);
}

bool GalleryAlbumBubble::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintFan(cr, covers_);
  return true;
}

void GalleryAlbumBubble::paintCard(cairo_t* raw, double x, double y, const GalleryAlbumRef& album) {
  if (album.isEmptyPack()) return;
  // With `has_reference` false the wrapper takes a reference of its own, so the caller's stays
  // intact.
  auto cr = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(raw, /*has_reference*/ false));
  cr->save();
  cr->translate(x, y);
  // The count row: a photo icon, 8 px, the count in bold.
  try {
    auto theme = Gtk::IconTheme::get_default();
    if (auto icon = theme->load_icon("folder-pictures-symbolic", 18, Gtk::ICON_LOOKUP_FORCE_SIZE)) {
      Gdk::Cairo::set_source_pixbuf(cr, icon, 0, 0);
      cr->paint();
    }
  } catch (const Glib::Error&) {
  }
  PangoLayout* layout = pango_cairo_create_layout(raw);
  const std::string markup = "<b>" + Glib::Markup::escape_text(countText(album.count)) + "</b>";
  pango_layout_set_markup(layout, markup.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  cr->set_source_rgb(0.1, 0.08, 0.19);
  // 26 is the 18 px icon plus the 8 px gap. The text is centred on the icon: 14 px high text
  // starts at 2, 22 px high text at -2.
  cr->move_to(26, (18 - th) / 2.0);
  pango_cairo_show_layout(raw, layout);
  g_object_unref(layout);
  // 18 px of count row plus the 10 px gap, as in the widget's column.
  cr->translate(0, 28);
  paintFan(cr, coverImages(album));
  cr->restore();
}

void GalleryAlbumBubble::paintFan(const Cairo::RefPtr<Cairo::Context>& cr,
                                  const std::vector<Glib::RefPtr<Gdk::Pixbuf>>& covers) {
  struct Card {
    std::size_t cover;
    double left, top, rotation;
  };
  // Back to front, so the first cover lies on top.
  const Card cards[] = {{2, 28, 14, 0.16}, {1, 12, 8, -0.1}, {0, 0, 0, 0.02}};
  constexpr double w = 118, h = 96, r = 16;
  for (const auto& card : cards) {
    cr->save();
    // The origin moves to the card's centre for the turn and then back to its corner, so the card
    // rotates about its middle.
    cr->translate(card.left + w / 2, card.top + h / 2);
    cr->rotate(card.rotation);
    cr->translate(-w / 2, -h / 2);
    // A soft shadow, then the card.
    cr->save();
    cr->translate(0, 3);
    roundedRect(cr, w, h, r);
    cr->set_source_rgba(0, 0, 0, 0.12);
    cr->fill();
    cr->restore();
    roundedRect(cr, w, h, r);
    cr->save();
    // The path is kept for the border below: cairo's restore drops the clip but not the path, so
    // the line is stroked at full width over the picture's edge.
    cr->clip_preserve();
    if (card.cover < covers.size() && covers[card.cover]) {
      const auto& p = covers[card.cover];
      // The larger ratio fills the card and the overflow is clipped. A 400 × 300 cover gets
      // max(0.295, 0.32) = 0.32, becomes 128 × 96 and is shifted 5 px left.
      const double scale = std::max(w / p->get_width(), h / p->get_height());
      cr->save();
      cr->translate((w - p->get_width() * scale) / 2, (h - p->get_height() * scale) / 2);
      cr->scale(scale, scale);
      Gdk::Cairo::set_source_pixbuf(cr, p, 0, 0);
      cr->paint();
      cr->restore();
    } else {
      cr->set_source_rgb(0.93, 0.93, 0.95);
      cr->paint();
    }
    cr->restore();
    cr->set_source_rgba(0, 0, 0, 0.12);
    cr->set_line_width(1);
    cr->stroke();
    cr->restore();
  }
}

}  // namespace vantrel
