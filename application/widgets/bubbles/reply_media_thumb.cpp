/*
 * Picks the image to request for a referenced message and paints it as a small rounded thumbnail.
 * The constructor settles one request, and everything after depends on it: without a request the
 * widget takes no room and paints nothing; with one, on_draw looks the picture up in the shared
 * store on each pass. The store's change signal queues a redraw, so a picture that arrives later
 * takes the placeholder's place.
 */
#include "application/widgets/bubbles/reply_media_thumb.h"

#include <gdkmm/general.h>
#include <gdkmm/rgba.h>
#include <gtkmm/icontheme.h>

#include <algorithm>
#include <cmath>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/widgets/kit/app_theme.h"

namespace vantrel {

namespace {

// Logical side to device pixels, with a scale below 1 counted as 1: a side of 40 at scale 2 gives
// 80, while 20 at scale 1 is raised to 48.
int decodeSide(double side, double scale) {
  return static_cast<int>(std::clamp(std::lround(side * std::max(1.0, scale)), 48L, 1024L));
}

// A box of the item's kind that still has no picture: the container colour with the kind's icon.
void drawPlaceholder(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, const std::string& type,
                     bool withIcon) {
  // The caller asks for the icon once the load has failed; until then the box shows just its fill.
  if (!withIcon) return;
  const int px = static_cast<int>(std::clamp(std::min(w, h) * 0.5, 12.0, 48.0));
  const char* name = type == "video" ? "video-x-generic-symbolic" : "image-x-generic-symbolic";
  // load_icon throws when the theme can't supply the icon; the box then keeps its plain colour.
  try {
    auto icon = Gtk::IconTheme::get_default()->load_icon(name, px, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (icon) {
      Gdk::Cairo::set_source_pixbuf(cr, icon, (w - icon->get_width()) / 2, (h - icon->get_height()) / 2);
      cr->paint_with_alpha(0.6);
    }
  } catch (const Glib::Error&) {
  }
}

void drawPlayCircle(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double d) {
  const double cx = w / 2, cy = h / 2, r = d / 2;
  cr->save();
  cr->set_source_rgba(1, 1, 1, 0.7);
  cr->set_line_width(std::max(1.0, d / 12));
  // The stroke straddles its path, so the radius is pulled in by half the line width: for d = 24
  // the line is 2 wide around radius 11 and ends exactly at 12.
  cr->arc(cx, cy, r - d / 24, 0, 2 * M_PI);
  cr->stroke();
  cr->move_to(cx - r * 0.3, cy - r * 0.42);
  cr->line_to(cx + r * 0.45, cy);
  cr->line_to(cx - r * 0.3, cy + r * 0.42);
  cr->close_path();
  cr->fill();
  cr->restore();
}

}  // namespace

std::optional<BubbleImageRequest> replyMediaThumbRequest(const std::optional<std::string>& thumbUrl,
                                                         const MediaInfo* media, const std::string& messageType,
                                                         double boxWidth, double boxHeight, double scale) {
  if (!replyHasDisplayableThumb(media, thumbUrl, messageType)) return std::nullopt;
  const bool sticker = messageType == "sticker", video = messageType == "video";
  const int dw = decodeSide(boxWidth, scale), dh = decodeSide(boxHeight, scale);
  // Encrypted: its cleartext thumbnail, its decrypted picture or a poster frame of the video.
  if (media && E2eMediaCrypto::needsE2eMediaFileDecrypt(*media)) {
    // No request for the encrypted item is not final: the code goes on to the cleartext or stored
    // address below.
    if (auto req = encryptedMediaRequest(*media, video, dw)) return req;
  }
  std::optional<std::string> source = thumbUrl;
  if (media && E2eMediaCrypto::e2eHasCleartextThumbUrl(*media)) {
    const MediaInfo clear = E2eMediaCrypto::e2eCleartextThumbMedia(*media);
    source = clear.thumbUrl.value_or(clear.url);
  }
  if (!source || source->empty()) return std::nullopt;
  BubbleImageRequest req{*source, dw, 0, sticker};
  // Covering a box: the shorter side of the picture must reach the box, so it decides the size.
  if (!sticker && media && media->width && media->height && *media->width > *media->height) {
    // A 1600 x 900 photo for a 40 px box at scale 2 is requested by height 80. Requested by width
    // 80 it would be 45 high and blurred when stretched over the box. Stickers and media of
    // unknown size stay with the width.
    req.decodeWidth = 0;
    req.decodeHeight = dh;
  }
  return req;
}

ReplyMediaThumb::ReplyMediaThumb(std::shared_ptr<BubbleImageStore> store, std::optional<std::string> thumbUrl,
                                 std::optional<MediaInfo> media, std::string messageType, double size, double radius)
    : store_(std::move(store)), type_(std::move(messageType)), radius_(radius) {
  get_style_context()->add_class("reply-media-thumb");
  const MediaInfo* m = media ? &*media : nullptr;
  encrypted_ = m && E2eMediaCrypto::needsE2eMediaFileDecrypt(*m);
  // Reads type_, since messageType has already been moved from. Without a store there is no
  // request, so a set request_ implies a usable store_.
  if (store_) request_ = replyMediaThumbRequest(thumbUrl, m, type_, size, size, get_scale_factor());
  if (!request_) {
    set_size_request(0, 0);
    // Keeps a parent's show_all from revealing the empty widget.
    set_no_show_all(true);
    return;
  }
  const int side = static_cast<int>(std::lround(size));
  set_size_request(side, side);
  set_valign(Gtk::ALIGN_CENTER);
  changed_ = store_->signalChanged().connect([this] { queue_draw(); });
}

// The lambda captures this and the store is shared, so it may outlive the widget; the connection
// has to end here.
ReplyMediaThumb::~ReplyMediaThumb() { changed_.disconnect(); }

bool ReplyMediaThumb::loaded() const { return request_ && store_->lookup(*request_) != nullptr; }

bool ReplyMediaThumb::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!request_) return true;
  const double w = get_allocated_width(), h = get_allocated_height();
  const bool sticker = type_ == "sticker";
  cairo_t* c = cr->cobj();
  bubbleRoundedRect(c, {0, 0, w, h}, {radius_, radius_, radius_, radius_});
  // The clip stays on for the rest of the draw, so fill, picture and play circle all get the
  // rounded corners.
  cairo_clip(c);
  if (!sticker) {
    const Gdk::RGBA fill(AppTheme::applied().colours().surfaceHighest);
    cr->set_source_rgba(fill.get_red(), fill.get_green(), fill.get_blue(), 1);
    cr->paint();
  }
  cairo_surface_t* picture = store_->lookup(*request_);
  if (!picture) {
    drawPlaceholder(cr, w, h, type_, store_->failed(*request_));
    return true;
  }
  const double pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  // Keeps the scale below from dividing by zero. In a 40 px box a 160 x 90 photo gets k = 0.444,
  // becomes 71.1 x 40 and loses about 15.6 on the left and right; a sticker of that size gets k =
  // 0.25 and sits whole at 40 x 22.5.
  if (pw >= 1 && ph >= 1) {
    // Stickers show whole; photos and videos fill the box and are cropped.
    const double k = sticker ? std::min(w / pw, h / ph) : std::max(w / pw, h / ph);
    cr->save();
    cr->translate((w - pw * k) / 2, (h - ph * k) / 2);
    cr->scale(k, k);
    cairo_set_source_surface(c, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    cr->paint();
    cr->restore();
  }
  // Reached just when a picture is present, since the placeholder path has returned by now.
  if (type_ == "video") {
    // A decrypted poster takes 0.42 of the box; a fetched one 0.42 of the box held to 24..120.
    drawPlayCircle(cr, w, h, encrypted_ ? 0.42 * std::min(w, h) : replyThumbPlayIconSize(w, h));
  }
  return true;
}

}  // namespace vantrel
