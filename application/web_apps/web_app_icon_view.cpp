/*
 * Draws a web app's icon with cairo and loads its uploaded picture in the background. The free
 * functions build the composed icon in layers: shadow, gradient tile, then letters or a theme
 * glyph. WebAppIcon sits on top of them: setEntry decides whether to fetch, fetch gets the file
 * and decodes it on a worker, and on_draw picks picture, blank or composed icon from picture_ and
 * pictureFailed_. A generation counter keeps a load started for an earlier entry from overwriting
 * the state of a later one.
 */
#include "application/web_apps/web_app_icon_view.h"

#include <gtkmm/icontheme.h>
#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include <cmath>
#include <map>

#include "application/core/common/app_provider_container.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/models/web_apps/web_app_icon_tables.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

void rgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned c, double a = 1) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a);
}

// Leaves a closed path for the caller to fill, stroke or clip. Adding the corner arcs is enough,
// since cairo joins one arc to the next with a straight line; the new sub-path keeps the first
// from joining an earlier point.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::min(r, std::min(w, h) / 2);
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// Drops spaces and tabs everywhere, not just at the ends, so "a b" becomes "AB". Only ASCII a to z
// are raised; the bytes of other letters pass unchanged, which keeps UTF-8 text whole.
std::string trimmedUpper(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t') out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  return out;
}

struct Colours {
  unsigned ink, tint;
  std::string glyph;
};

Colours composedColours(const WebAppEntry& e) {
  const auto& icon = webAppBuiltInIconById(e.builtInIconId);
  // A shade made of blanks counts as none. Letter icons take the shade's colours in any case, a
  // pictogram only when the entry names a shade; otherwise the built-in icon's own pair is used.
  const bool ownShade = e.iconShade && e.iconShade->find_first_not_of(" \t") != std::string::npos;
  if (e.hasLetterIcon() || ownShade) {
    const auto& s = webAppLetterShadeById(e.iconShadeId());
    return {s.ink, s.tint, icon.glyph};
  }
  return {icon.ink, icon.tint, icon.glyph};
}

}  // namespace

// An unknown glyph gets the browser icon, so the result is never null. The pointers are to string
// literals and stay valid for the whole run.
const char* webAppGlyphIconName(const std::string& glyph) {
  static const std::map<std::string, const char*> names{
      {"public", "web-browser-symbolic"},
      {"auto_awesome", "starred-symbolic"},
      {"newspaper", "x-office-document-symbolic"},
      {"shopping_bag", "emoji-objects-symbolic"},
      {"music_note", "audio-x-generic-symbolic"},
      {"play_circle_fill", "media-playback-start-symbolic"},
      {"cloud", "weather-overcast-symbolic"},
      {"code", "applications-engineering-symbolic"},
      {"forum", "chat-message-new-symbolic"},
      {"camera_alt", "camera-photo-symbolic"},
      {"map", "mark-location-symbolic"},
      {"favorite", "emblem-favorite-symbolic"},
      {"work", "x-office-presentation-symbolic"},
      {"school", "applications-science-symbolic"},
      {"flight", "emoji-travel-symbolic"},
      {"pets", "emoji-nature-symbolic"},
      {"sports_esports", "applications-games-symbolic"},
      {"restaurant", "emoji-food-symbolic"},
      {"account_balance_wallet", "emblem-documents-symbolic"},
      {"menu_book", "accessories-dictionary-symbolic"},
      {"photo_library", "image-x-generic-symbolic"},
      {"calendar_month", "x-office-calendar-symbolic"},
      {"mail", "mail-unread-symbolic"},
      {"wb_sunny", "weather-clear-symbolic"},
      {"fitness_center", "emoji-activities-symbolic"},
      {"home", "go-home-symbolic"},
      {"directions_car", "find-location-symbolic"},
      {"podcasts", "audio-input-microphone-symbolic"},
      {"star", "starred-symbolic"},
      {"lock", "channel-secure-symbolic"},
      {"rocket_launch", "send-to-symbolic"},
      {"sync", "view-refresh-symbolic"},
      {"add", "list-add-symbolic"},
      {"check", "object-select-symbolic"},
      {"web_asset", "web-browser-symbolic"},
      {"title", "insert-text-symbolic"},
      {"link", "insert-link-symbolic"},
      {"abc", "format-text-bold-symbolic"},
      {"delete_outline", "user-trash-symbolic"},
      {"arrow_back", "go-previous-symbolic"},
      {"open_in_new_off", "window-close-symbolic"},
      {"block", "action-unavailable-symbolic"},
      {"close", "window-close-symbolic"},
      {"refresh", "view-refresh-symbolic"},
      {"public_off", "network-offline-symbolic"},
      {"hide_image", "view-conceal-symbolic"},
      {"undo", "edit-undo-symbolic"},
      {"rule", "view-list-bullet-symbolic"},
      {"view_column", "view-dual-symbolic"},
      {"grid_view", "view-grid-symbolic"},
      {"apps", "view-app-grid-symbolic"},
      {"chevron_right", "go-next-symbolic"},
  };
  const auto it = names.find(glyph);
  return it == names.end() ? "web-browser-symbolic" : it->second;
}

void paintWebAppGlyph(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& glyph, double cx, double cy,
                      double px, unsigned ink) {
  const int size = std::max(8, static_cast<int>(std::lround(px)));
  Glib::RefPtr<Gdk::Pixbuf> pix;
  try {
    auto theme = Gtk::IconTheme::get_default();
    // The theme's PNG scaled to the size: its SVG would load librsvg for the home's tiles, some
    // 7 MB resident for as long as the app runs, where nothing else draws an SVG.
    auto info = theme->lookup_icon(webAppGlyphIconName(glyph), size, Gtk::ICON_LOOKUP_FORCE_SIZE | Gtk::ICON_LOOKUP_NO_SVG);
    if (info) pix = info.load_icon();
  } catch (const Glib::Error&) {
  }
  if (!pix) return;
  // The symbolic picture as a mask in the ink colour.
  cr->save();
  rgb(cr, ink);
  // The mask uses the picture's alpha alone, so the theme's own colour is lost and the ink shows.
  // Centring goes by the size really loaded, not the size asked for.
  auto surface = Gdk::Cairo::create_surface_from_pixbuf(pix, 1);
  cr->mask(surface, cx - pix->get_width() / 2.0, cy - pix->get_height() / 2.0);
  cr->restore();
}

void paintWebAppShadeTile(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double radius, unsigned ink,
                          unsigned tint, double borderWidth, double borderAlpha) {
  // A stroke lies half on each side of its path, so the path is set in by half the border: with w
  // = 86 and a 1 px border it runs from 0.5 to 85.5 and the line fills 0 to 86.
  roundedRect(cr, borderWidth / 2, borderWidth / 2, w - borderWidth, h - borderWidth, radius);
  auto g = Cairo::LinearGradient::create(0, 0, w, h);
  g->add_color_stop_rgb(0, 1, 1, 1);
  g->add_color_stop_rgb(1, ((tint >> 16) & 0xFF) / 255.0, ((tint >> 8) & 0xFF) / 255.0, (tint & 0xFF) / 255.0);
  cr->set_source(g);
  cr->fill_preserve();
  rgb(cr, ink, borderAlpha);
  cr->set_line_width(borderWidth);
  cr->stroke();
}

void paintComposedWebAppIcon(const Cairo::RefPtr<Cairo::Context>& cr, const WebAppEntry& e, double s) {
  const auto c = composedColours(e);
  const double r = 0.24 * s;
  // One soft shadow in the ink, 0.08 x s below, spread by stacking a few faint outlines.
  const double blur = 0.22 * s;
  for (int i = 4; i >= 1; --i) {
    // With s = 100, blur is 22 and the first, widest outline grows by 11: x = -5.5, y = 5.25, 111
    // x 105.5, corner 29.5. The y term keeps every outline centred 8 px below the tile's centre.
    // Where all four overlap, alpha 0.04 each adds up to about 0.15.
    const double grow = blur * i / 8;
    roundedRect(cr, -grow / 2, 0.08 * s - grow / 2 + grow / 4, s + grow, s + grow / 2, r + grow / 2);
    rgb(cr, c.ink, 0.16 / 4);
    cr->fill();
  }
  paintWebAppShadeTile(cr, s, s, r, c.ink, c.tint, 1, 0.22);
  if (e.hasLetterIcon()) {
    const std::string letters = trimmedUpper(*e.letterIconText);
    auto layout = Pango::Layout::create(cr);
    Pango::FontDescription font("Sans Bold");
    // An absolute size is in Pango units of a pixel, not points, so the letters scale with s and
    // ignore the screen's font resolution.
    font.set_absolute_size(webAppLetterFontFactor(letters.size()) * s * PANGO_SCALE);
    layout->set_font_description(font);
    layout->set_text(letters);
    auto attrs = Pango::AttrList();
    auto spacing = Pango::Attribute::create_attr_letter_spacing(
        static_cast<int>(webAppLetterSpacing(letters.size()) * PANGO_SCALE));
    attrs.insert(spacing);
    layout->set_attributes(attrs);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    rgb(cr, c.ink);
    cr->move_to((s - lw) / 2, (s - lh) / 2);
    layout->show_in_cairo_context(cr);
  } else {
    paintWebAppGlyph(cr, c.glyph, s / 2, s / 2, 0.52 * s, c.ink);
  }
}

WebAppIcon::WebAppIcon(WebAppEntry entry, int size) : size_(size) {
  set_has_window(false);  // in its parent's window: a window of its own is walked by every frame
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  setEntry(std::move(entry));
}

WebAppIcon::~WebAppIcon() { fetching_.cancel(); }

void WebAppIcon::setSize(int size) {
  if (size == size_) return;
  size_ = size;
  set_size_request(size, size);
  if (entry_.galleryIconUrl && !entry_.galleryIconUrl->empty()) {
    const auto e = entry_;
    // Clearing the entry makes its URL differ from the one handed back, which gets setEntry() past
    // its early return. It also gives a picture that failed before another try.
    entry_ = {};
    setEntry(e);  // decoded again at the new width
  }
  queue_draw();
}

void WebAppIcon::setEntry(WebAppEntry entry) {
  const bool samePicture = entry.galleryIconUrl == entry_.galleryIconUrl;
  entry_ = std::move(entry);
  queue_draw();
  // The same URL with a finished result, good or failed, is kept, so a change of shade alone does
  // not reload the picture. While that URL is still loading neither flag is set, and the load is
  // started anew.
  if (samePicture && (picture_ || pictureFailed_)) return;
  picture_.reset();
  pictureFailed_ = false;
  fetching_.cancel();
  // Raised before the early returns below, so removing the picture also makes a load still under
  // way stale.
  ++generation_;
  if (!entry_.galleryIconUrl || entry_.galleryIconUrl->empty()) return;
  auto api = appProviderContainer().read(apiProvider);
  if (!api) {
    pictureFailed_ = true;
    return;
  }
  fetching_ = platform::CancellationSource();
  fetch(api->mediaUrl(*entry_.galleryIconUrl), generation_).detach();
}

platform::Task<void> WebAppIcon::fetch(std::string url, int generation) {
  try {
    auto api = appProviderContainer().read(apiProvider);
    auto getting = MediaCache::getFile(api, url, fetching_.token());
    const auto path = co_await platform::guarded(lifetime_, std::move(getting));
    // Three times the layout size leaves detail for scaled screens: an 86 px icon asks for 258.
    const int width = static_cast<int>(std::lround(3.0 * size_));
    // The worker gets the path and width by value and touches nothing of the widget, which belongs
    // to the main thread.
    auto decode = [file = path.string(), width] { return platform::image::pictureFromFile(file, width); };
    auto decoded = co_await platform::guarded(lifetime_, platform::runInWorker(std::move(decode)));
    // setEntry() may have run during either wait, and a stale result must change neither flag nor
    // picture. The failure branches check the same, as a cancelled load can end there.
    if (generation != generation_) co_return;
    picture_ = decoded;
    pictureFailed_ = !decoded;
  } catch (const std::exception& e) {
    if (generation != generation_) co_return;
    g_debug("WebAppIcon: picture not loaded: %s", e.what());
    pictureFailed_ = true;
  } catch (const Glib::Error&) {
    if (generation != generation_) co_return;
    pictureFailed_ = true;
  }
  queue_draw();
}

std::string WebAppIcon::kind() const {
  if (picture_) return "picture";
  return entry_.hasLetterIcon() ? "letters" : "pictogram";
}

unsigned WebAppIcon::inkShown() const { return composedColours(entry_).ink; }

bool WebAppIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double s = size_;
  const double x = (get_allocated_width() - s) / 2, y = (get_allocated_height() - s) / 2;
  cr->translate(x, y);
  const bool hasPicture = entry_.galleryIconUrl && !entry_.galleryIconUrl->empty();
  if (picture_) {
    roundedRect(cr, 0, 0, s, s, 0.24 * s);
    cr->clip();
    const double w = picture_->get_width(), h = picture_->get_height();
    // The larger ratio covers the square. A 258 x 172 picture at s = 86 has ratios 0.33 and 0.5;
    // 0.5 makes it 129 x 86, and the shift of -21.5 cuts the same strip from both sides.
    const double scale = std::max(s / w, s / h);
    cr->translate(s / 2 - w * scale / 2, s / 2 - h * scale / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    return true;
  }
  if (hasPicture && !pictureFailed_) return true;  // loading
  paintComposedWebAppIcon(cr, entry_, s);
  return true;
}

}  // namespace vantrel
