/*
 * Draws one catalog image as a 96 by 160 button with a state label under it, and turns presses
 * into either a tap or a long-press signal. State is pushed in through setMarks, setSelection and
 * setPicture, which store flags or a decoded picture and queue a redraw; paint then layers
 * picture, shade, selection and badges from those fields. The tile starts no download and changes
 * no selection itself, it only reports the gesture.
 */
#include "application/screens/wallpaper/wallpaper_store_tile.h"

#include <cmath>
#include <utility>

#include <gdkmm/general.h>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

constexpr double kTileW = 96, kTileH = 160, kRadius = 14;

// Only builds the path; the caller clips, fills or strokes it. The arcs run clockwise from the top
// right and cairo joins them with the straight edges. The new sub-path keeps a leftover current
// point from being joined to the first arc.
void rounded(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// Opacity comes from a alone, bits above the low 24 of c are ignored: 0x7C6FF0 gives 124/255,
// 111/255 and 240/255.
void argb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned c, double a) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a);
}

void check(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy) {
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(2);
  cr->move_to(cx - 4, cy);
  cr->line_to(cx - 1, cy + 3);
  cr->line_to(cx + 4, cy - 3);
  cr->stroke();
}

}  // namespace

WallpaperStoreTile::WallpaperStoreTile(ChatBackgroundImage image, bool hungarian)
    : image_(std::move(image)), hungarian_(hungarian) {
  installStyleSheetOnce(R"css(
    button.wallpaper-tile { padding: 0; border: none; background: none; box-shadow: none; }
    .wallpaper-tile-label { font-size: 11px; color: #6B6390; }
    .wallpaper-tile-label.downloaded { color: #5CCBB4; font-weight: bold; }
    .wallpaper-tile spinner { color: white; }
  )css");
  get_style_context()->add_class("wallpaper-tile");
  set_relief(Gtk::RELIEF_NONE);
  picture_.set_size_request(static_cast<int>(kTileW), static_cast<int>(kTileH));
  picture_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return paint(cr); });
  pictureBox_.add(picture_);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  // Keeps a show_all on a parent from revealing an idle spinner; setMarks decides its visibility.
  spinner_.set_no_show_all(true);
  pictureBox_.add_overlay(spinner_);
  pictureBox_.set_overlay_pass_through(spinner_, true);
  column_.pack_start(pictureBox_, Gtk::PACK_SHRINK);
  label_.get_style_context()->add_class("wallpaper-tile-label");
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  column_.pack_start(label_, Gtk::PACK_SHRINK);
  add(column_);
  setMarks(false, false, false, false);
  longPressGesture_ = Gtk::GestureLongPress::create(*this);
  // Capture phase lets the gesture see the press before the button's own handling.
  longPressGesture_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  longPressGesture_->signal_pressed().connect([this](double, double) {
    if (downloading_) return;
    longPressed_ = true;
    longPress_.emit();
  });
  signal_clicked().connect([this] {
    // The click that ends a long press is swallowed here, and the flag is cleared so that the next
    // click counts as a tap.
    if (std::exchange(longPressed_, false)) return;
    tap_.emit();
  });
  if (auto atk = get_accessible()) atk->set_name(image_.file);
}

void WallpaperStoreTile::setMarks(bool downloaded, bool downloading, bool current, bool inRotation) {
  // Decodes once: a picture already held, also one from setPicture, is kept. If the path is
  // missing or decoding fails, the placeholder stays and the next call with downloaded set tries
  // again.
  if (downloaded && !pixbuf_) {
    if (const auto path = localPathForWallpaperId(image_.id)) {
      try {
        // Decoded at the tile's size, never at full size.
        pixbuf_ = platform::image::pictureFromFile(*path, static_cast<int>(kTileW) * get_scale_factor(), -1);
      } catch (const Glib::Error&) {
        pixbuf_.reset();
      }
    }
  }
  downloaded_ = downloaded;
  downloading_ = downloading;
  current_ = current;
  inRotation_ = inRotation;
  label_.set_text(downloaded ? (hungarian_ ? "Letöltve" : "Downloaded") : (hungarian_ ? "Letöltés" : "Download"));
  if (downloaded)
    label_.get_style_context()->add_class("downloaded");
  else
    label_.get_style_context()->remove_class("downloaded");
  spinner_.set_visible(downloading);
  if (downloading)
    spinner_.start();
  else
    spinner_.stop();
  set_sensitive(!downloading);
  picture_.queue_draw();
}

// Shows a picture from any file without marking the image as downloaded. On failure an earlier
// picture stays too.
void WallpaperStoreTile::setPicture(const std::string& path) {
  try {
    pixbuf_ = platform::image::pictureFromFile(path, static_cast<int>(kTileW) * get_scale_factor(), -1);
  } catch (const Glib::Error&) {
    return;  // the placeholder stays
  }
  picture_.queue_draw();
}

void WallpaperStoreTile::setSelection(bool selectMode, bool selected) {
  if (selectMode == selectMode_ && selected == selected_) return;
  selectMode_ = selectMode;
  selected_ = selected;
  picture_.queue_draw();
}

bool WallpaperStoreTile::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->save();
  rounded(cr, 0, 0, kTileW, kTileH, kRadius);
  cr->clip();
  if (pixbuf_) {
    // Cropped to fill.
    const double s = std::max(kTileW / pixbuf_->get_width(), kTileH / pixbuf_->get_height());
    // The larger ratio covers both sides and the overflow is split evenly. A 192 by 400 picture
    // gets s = max(0.5, 0.4) = 0.5, becomes 96 by 200 and moves up by 20.
    cr->translate((kTileW - pixbuf_->get_width() * s) / 2, (kTileH - pixbuf_->get_height() * s) / 2);
    cr->scale(s, s);
    Gdk::Cairo::set_source_pixbuf(cr, pixbuf_, 0, 0);
    cr->paint();
  } else {
    argb(cr, 0xF0EEF6, 1);
    cr->paint();
  }
  // Drops the clip and the picture's scale, so everything below is drawn in tile units.
  cr->restore();
  if (downloading_) {
    cr->save();
    rounded(cr, 0, 0, kTileW, kTileH, kRadius);
    cr->set_source_rgba(0, 0, 0, 0.45);
    cr->fill();
    cr->restore();
  }
  if (selected_) {
    cr->save();
    // Inset by half the 3-wide stroke, so the outline's outer edge meets the tile's edge instead
    // of being cut off.
    rounded(cr, 1.5, 1.5, kTileW - 3, kTileH - 3, kRadius - 1.5);
    argb(cr, 0x7C6FF0, 0.16);
    cr->fill_preserve();
    argb(cr, 0x7C6FF0, 1);
    cr->set_line_width(3);
    cr->stroke();
    cr->restore();
  }
  // Top-right, the first that applies: the select box, the current wallpaper, a photo of the rotation.
  if (selectMode_ || selected_) {
    if (selected_) {
      argb(cr, 0x7C6FF0, 1);
      cr->arc(kTileW - 14, 14, 9, 0, 2 * M_PI);
      cr->fill();
      check(cr, kTileW - 14, 14);
    } else {
      cr->set_source_rgba(1, 1, 1, 0.9);
      cr->arc(kTileW - 14, 14, 9, 0, 2 * M_PI);
      cr->fill_preserve();
      cr->set_source_rgba(0, 0, 0, 0.25);
      cr->set_line_width(1.2);
      cr->stroke();
    }
  } else if (current_) {
    argb(cr, 0x7C6FF0, 1);
    cr->arc(kTileW - 14, 14, 9, 0, 2 * M_PI);
    cr->fill();
    check(cr, kTileW - 14, 14);
  } else if (inRotation_) {
    cr->set_source_rgba(0, 0, 0, 0.55);
    cr->arc(kTileW - 14, 14, 9, 0, 2 * M_PI);
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_width(1.6);
    // Leaves a gap of 0.9 radians at the right, making an open ring.
    cr->arc(kTileW - 14, 14, 4.5, 0.3, 2 * M_PI - 0.6);
    cr->stroke();
  }
  if (downloaded_ && !plain_) {
    argb(cr, 0x5CCBB4, 1);
    // Bottom left, so it can show together with a top-right badge.
    rounded(cr, 6, kTileH - 22, 16, 16, 5);
    cr->fill();
    check(cr, 14, kTileH - 14);
  }
  return true;
}

}  // namespace vantrel
