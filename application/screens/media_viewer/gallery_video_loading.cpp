/*
 * Draws the placeholder a video shows while it is fetched: a painted area at the bottom, with a
 * spinner and a text line centred over it. One optional fraction drives both spinner and text
 * through setFraction, so the two agree. reset and setPoster only store state and queue a redraw;
 * drawPoster then reads the stored poster and aspect.
 */
#include "application/screens/media_viewer/gallery_video_loading.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <cmath>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_loader.h"

namespace vantrel {

namespace {

constexpr double kDarkFill = 0x1C / 255.0;

}  // namespace

// The three checks keep the result within 0 to 1: 21 of 50 bytes gives 0.42, while a total of -1
// or 0 gives none, so nothing divides by zero.
std::optional<double> galleryDownloadFraction(std::int64_t received, std::int64_t total) {
  if (total < 1 || total < received || received < 0) return std::nullopt;
  return static_cast<double>(received) / static_cast<double>(total);
}

// Rounds to nearest, so 0.996 already reads 100% before the last bytes arrive.
std::string galleryVideoLoadingText(std::optional<double> fraction) {
  if (!fraction) return "Loading...";
  return "Downloading " + std::to_string(static_cast<int>(std::lround(*fraction * 100))) + "%";
}

GalleryVideoLoadingView::GalleryVideoLoadingView() {
  installStyleSheetOnce(R"css(
    .gallery-video-loading-label { color: rgba(255, 255, 255, 0.7); }
  )css");
  set_hexpand(true);
  set_vexpand(true);
  area_.set_hexpand(true);
  area_.set_vexpand(true);
  area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawPoster(cr); });
  add(area_);
  loader_ = Gtk::make_managed<AppLoader>(40, std::string("#FFFFFF"));
  loader_->set_halign(Gtk::ALIGN_CENTER);
  label_.get_style_context()->add_class("gallery-video-loading-label");
  centre_.set_halign(Gtk::ALIGN_CENTER);
  centre_.set_valign(Gtk::ALIGN_CENTER);
  centre_.pack_start(*loader_, Gtk::PACK_SHRINK);
  centre_.pack_start(label_, Gtk::PACK_SHRINK);
  add_overlay(centre_);
  // Must follow the creation of the loader, which setFraction dereferences.
  reset(16.0 / 9.0);
  show_all();
}

GalleryVideoLoadingView::~GalleryVideoLoadingView() = default;

void GalleryVideoLoadingView::reset(double aspect) {
  // NaN fails the first comparison and infinity the second, so both fall back to 16:9.
  aspect_ = aspect > 0 && std::isfinite(aspect) ? aspect : 16.0 / 9.0;
  poster_.reset();
  setFraction(std::nullopt);
  area_.queue_draw();
}

void GalleryVideoLoadingView::setPoster(Glib::RefPtr<Gdk::Pixbuf> poster) {
  poster_ = std::move(poster);
  area_.queue_draw();
}

void GalleryVideoLoadingView::setFraction(std::optional<double> fraction) {
  loader_->setProgress(fraction);
  label_.set_text(galleryVideoLoadingText(fraction));
}

bool GalleryVideoLoadingView::drawPoster(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double W = area_.get_allocated_width(), H = area_.get_allocated_height();
  if (poster_ && poster_->get_width() > 0 && poster_->get_height() > 0) {
    // The video's box, filled by the poster (cut to it).
    const auto [w, h] = fitMediaContainSize(W, H, aspect_);
    const double x = std::round((W - w) / 2), y = std::round((H - h) / 2);
    cr->save();
    cr->rectangle(x, y, w, h);
    cr->clip();
    cr->set_source_rgb(kDarkFill, kDarkFill, kDarkFill);
    cr->paint();
    const double pw = poster_->get_width(), ph = poster_->get_height();
    // The larger ratio covers the box: a 100x100 poster in a 160x90 box scales by 1.6 to 160x160,
    // and the shift of -35 centres it, the clip cutting off 35 at top and bottom.
    const double s = std::max(w / pw, h / ph);
    cr->translate(x + (w - pw * s) / 2, y + (h - ph * s) / 2);
    cr->scale(s, s);
    Gdk::Cairo::set_source_pixbuf(cr, poster_, 0, 0);
    cr->paint();
    cr->restore();
  } else {
    cr->set_source_rgb(kDarkFill, kDarkFill, kDarkFill);
    cr->paint();
    // A faint camera outline, 64 px, in the middle.
    if (!icon_) {
      // A theme without this icon throws; the tile is then drawn plain and the next draw tries
      // again.
      try {
        if (auto theme = Gtk::IconTheme::get_default())
          icon_ = theme->load_icon("camera-video-symbolic", 64, Gtk::ICON_LOOKUP_FORCE_SIZE);
      } catch (const Glib::Error&) {
      }
    }
    if (const auto& icon = icon_) {
      cr->save();
      Gdk::Cairo::set_source_pixbuf(cr, icon, std::round((W - icon->get_width()) / 2), std::round((H - icon->get_height()) / 2));
      cr->paint_with_alpha(0.24);
      cr->restore();
    }
  }
  // The black layer over everything.
  cr->set_source_rgba(0, 0, 0, 0.42);
  // The clip was lifted by restore, so this also darkens the bands beside the box.
  cr->paint();
  return true;
}

}  // namespace vantrel
