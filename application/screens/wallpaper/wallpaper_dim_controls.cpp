/*
 * Draws and handles the controls for dimming a wallpaper: a slider for the opacity, three chips
 * for the tint and a preview that composes photo and tint. The slider and the chips report through
 * callbacks and take outside values through setValue; neither touches the preview, so the owner
 * passes changes on with setLook. The slider works in track positions from 0 to 1 and converts to
 * and from opacity at its edges. Setters store their state and queue a redraw, and painting reads
 * only that stored state.
 */
#include "application/screens/wallpaper/wallpaper_dim_controls.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>

#include "application/core/appearance/chat_wallpaper_settings.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/image/picture_decode.h"

namespace vantrel {

namespace {

// The touch radius is also the inset of the track at both ends, which leaves room for the halo
// around a dragged thumb.
constexpr double kTrackHeight = 6, kThumbRadius = 9, kTouchRadius = 18;

void ensureDimStyles() {
  installStyleSheetOnce(R"css(
    button.wallpaper-chip { border-radius: 12px; padding: 6px 8px; min-height: 0; background-image: none;
                            background-color: rgba(120,120,128,0.10); border: 1px solid rgba(120,120,128,0.22);
                            box-shadow: none; color: @theme_fg_color; transition: all 160ms ease-out; }
    button.wallpaper-chip label { font-size: 12px; }
    button.wallpaper-chip.selected { background-color: rgba(124,111,240,0.14); border-color: #7C6FF0; color: #7C6FF0; }
    button.wallpaper-chip.selected label { font-weight: bold; color: #7C6FF0; }
  )css");
}

// White is handled by the final return, which also gives a label to a value outside the three
// cases.
const char* tintLabel(WallpaperDimTint t, bool hu) {
  switch (t) {
    case WallpaperDimTint::gray: return hu ? "Szürke" : "Gray";
    case WallpaperDimTint::black: return hu ? "Fekete" : "Black";
    case WallpaperDimTint::white: break;
  }
  return hu ? "Fehér" : "White";
}

}  // namespace

// Rounds instead of truncating: 0.29 * 100 is slightly under 29 in floating point and would
// otherwise read 28%.
std::string wallpaperOpacityPercent(double opacity) {
  return std::to_string(static_cast<int>(std::lround(opacity * 100))) + "%";
}

// Can be called repeatedly on the same chip. The label is passed without its tick, which is added
// here, so ticks never pile up.
void setWallpaperChipSelected(Gtk::Button& chip, const std::string& label, bool selected) {
  ensureDimStyles();
  auto ctx = chip.get_style_context();
  ctx->add_class("wallpaper-chip");
  chip.set_label(selected ? "✓ " + label : label);
  if (selected)
    ctx->add_class("selected");
  else
    ctx->remove_class("selected");
  // Done after set_label on each call, because setting the label replaces the button's child and
  // with it the ellipsizing.
  if (auto* text = dynamic_cast<Gtk::Label*>(chip.get_child())) text->set_ellipsize(Pango::ELLIPSIZE_END);
}

WallpaperDimmerSlider::WallpaperDimmerSlider(double opacity, Callback onChanged, Callback onChangeEnd)
    : onChanged_(std::move(onChanged)),
      onChangeEnd_(std::move(onChangeEnd)),
      input_(opacity),
      t_(wallpaperOpacityToSlider(opacity)) {
  set_name("WallpaperDimmerSlider");
  set_size_request(160, static_cast<int>(2 * kTouchRadius));
  set_hexpand(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  // Without a change callback the slider is insensitive, so it takes no input and is painted
  // faded.
  set_sensitive(bool(onChanged_));
  signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return paint(cr); });
  signal_button_press_event().connect([this](GdkEventButton* e) {
    // Only the plain left press starts a drag; the extra event GTK sends for a double click is
    // left alone.
    if (e->button != 1 || !onChanged_ || e->type != GDK_BUTTON_PRESS) return false;
    dragging_ = true;
    // The thumb jumps to the pointer, so a click on the track sets a value without any dragging.
    t_ = trackPosition(e->x);
    queue_draw();
    onChanged_(wallpaperSliderToOpacity(t_));
    return true;
  });
  // Reports each movement while the button is held; onChangeEnd_ waits for the release, which
  // suits work that should happen once per drag.
  signal_motion_notify_event().connect([this](GdkEventMotion* e) {
    if (!dragging_ || !onChanged_) return false;
    t_ = trackPosition(e->x);
    queue_draw();
    onChanged_(wallpaperSliderToOpacity(t_));
    return true;
  });
  signal_button_release_event().connect([this](GdkEventButton* e) {
    if (e->button != 1 || !dragging_) return false;
    // Cleared before the callback, because setValue ignores calls while dragging and the owner may
    // answer with one.
    dragging_ = false;
    t_ = trackPosition(e->x);
    queue_draw();
    if (onChangeEnd_) onChangeEnd_(wallpaperSliderToOpacity(t_));
    return true;
  });
}

// Values arriving during a drag are dropped, so an owner that echoes each change back can't pull
// the thumb from under the pointer.
void WallpaperDimmerSlider::setValue(double opacity) {
  if (dragging_ || opacity == input_) return;
  input_ = opacity;
  t_ = wallpaperOpacityToSlider(opacity);
  queue_draw();
}

// The track runs between the thumb's touch radius from either edge.
double WallpaperDimmerSlider::trackPosition(double x) const {
  const double w = std::max(1.0, get_allocated_width() - 2 * kTouchRadius);
  return std::clamp((x - kTouchRadius) / w, 0.0, 1.0);
}

bool WallpaperDimmerSlider::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), cy = get_allocated_height() / 2.0;
  const double x0 = kTouchRadius, x1 = std::max(x0, w - kTouchRadius);
  // The inverse of trackPosition, using the same inset; the two must agree or the thumb would
  // drift from the pointer. At a width of 236 and t_ = 0.25 the thumb sits at 18 + 0.25 * 200 =
  // 68.
  const double tx = x0 + std::clamp(t_, 0.0, 1.0) * (x1 - x0);
  // The top byte is the alpha, so the OR makes the accent opaque before withAlpha sets the
  // strength for each part.
  const Gdk::RGBA accent = rgba(0xFF000000u | kWallpaperPanelAccent);
  const double alpha = is_sensitive() ? 1 : 0.45;
  roundedRectPath(cr, x0, cy - kTrackHeight / 2, x1 - x0, kTrackHeight, kTrackHeight / 2);
  setSource(cr, withAlpha(accent, 0.18 * alpha));
  cr->fill();
  roundedRectPath(cr, x0, cy - kTrackHeight / 2, tx - x0, kTrackHeight, kTrackHeight / 2);
  setSource(cr, withAlpha(accent, alpha));
  cr->fill();
  // The halo is painted before the thumb so that it lies underneath.
  if (dragging_) {
    setSource(cr, withAlpha(accent, 0.16));
    cr->arc(tx, cy, kTouchRadius, 0, 2 * M_PI);
    cr->fill();
  }
  setSource(cr, withAlpha(accent, alpha));
  cr->arc(tx, cy, kThumbRadius, 0, 2 * M_PI);
  cr->fill();
  return true;
}

// Builds the chips from the numbers 0 to 2, so it relies on the tint enum having its three values
// there. Equal widths keep the chips from shifting when the tick moves to another one.
WallpaperDimTintControl::WallpaperDimTintControl(WallpaperDimTint value, bool hungarian,
                                                 std::function<void(WallpaperDimTint)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6), value_(value), hungarian_(hungarian), onChanged_(std::move(onChanged)) {
  set_homogeneous(true);
  for (int i = 0; i < 3; ++i) {
    const auto tint = static_cast<WallpaperDimTint>(i);
    chips_[i].set_name(std::string("WallpaperDimTint_") + wallpaperDimTintName(tint));
    // A click only reports the tint; the selected chip changes when the owner calls setValue.
    chips_[i].signal_clicked().connect([this, tint] {
      if (onChanged_) onChanged_(tint);
    });
    pack_start(chips_[i], Gtk::PACK_EXPAND_WIDGET);
  }
  // The chips have no label or style until this call.
  setValue(value);
}

// Updates the three chips together, so exactly one is marked for a listed tint.
void WallpaperDimTintControl::setValue(WallpaperDimTint value) {
  value_ = value;
  for (int i = 0; i < 3; ++i)
    setWallpaperChipSelected(chips_[i], tintLabel(static_cast<WallpaperDimTint>(i), hungarian_),
                             static_cast<WallpaperDimTint>(i) == value_);
}

DimmedWallpaperPreview::DimmedWallpaperPreview(int width, int height, double radius) : radius_(radius) {
  set_size_request(width, height);
  signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return paint(cr); });
}

// Skips the work when the same path is already decoded, or when there is still no path. A path
// whose decoding failed is tried again on the next call, since its pixbuf is empty.
void DimmedWallpaperPreview::setPhoto(const std::optional<std::string>& path, int decodeWidth) {
  if (path == path_ && (pixbuf_ || !path)) return;
  path_ = path;
  pixbuf_.reset();
  if (path) {
    try {
      // Decoded at the shown width, never at the file's size.
      pixbuf_ = platform::image::pictureFromFile(*path, std::max(1, decodeWidth), -1);
    } catch (const Glib::Error&) {
      pixbuf_.reset();
    }
  }
  queue_draw();
}

// Takes precedence over the photo in paint but does not discard it, so switching it off shows the
// photo again.
void DimmedWallpaperPreview::setUnknown(bool unknown) {
  unknown_ = unknown;
  queue_draw();
}

// Changes only the composition and never decodes, which keeps it cheap enough to call for each
// slider movement.
void DimmedWallpaperPreview::setLook(WallpaperDimTint tint, double opacity) {
  if (tint == tint_ && opacity == opacity_) return;
  tint_ = tint;
  opacity_ = opacity;
  queue_draw();
}

// Paints one of three states inside the rounded clip: the unknown mark, a plain fill when there is
// no picture, or the composed photo.
bool DimmedWallpaperPreview::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  cr->save();
  roundedRectPath(cr, 0, 0, w, h, radius_);
  cr->clip();
  if (unknown_) {
    setSource(cr, rgba(0xFFE9E8EE));
    cr->paint();
    // A picture frame with a bar through it: this photo cannot be shown.
    cr->set_source_rgba(0.45, 0.45, 0.5, 1);
    cr->set_line_width(1.6);
    cr->rectangle(w / 2 - 10, h / 2 - 8, 20, 16);
    cr->move_to(w / 2 - 12, h / 2 + 10);
    cr->line_to(w / 2 + 12, h / 2 - 10);
    cr->stroke();
  } else if (!pixbuf_) {
    setSource(cr, rgba(0xFFF0EEF6));
    cr->paint();
  } else {
    // The chat background's composition: the tint, the photo cut to fill, the tint's veil.
    const Gdk::RGBA base = rgba(wallpaperDimTintColour(tint_));
    setSource(cr, base);
    cr->paint();
    const double pw = pixbuf_->get_width(), ph = pixbuf_->get_height();
    // The larger ratio covers the whole area. A 200 × 200 photo in 100 × 150 gives max(0.5, 0.75)
    // = 0.75, so it is 150 × 150 and loses 25 px on either side.
    const double s = std::max(w / pw, h / ph);
    cr->save();
    cr->translate((w - pw * s) / 2, (h - ph * s) / 2);
    cr->scale(s, s);
    Gdk::Cairo::set_source_pixbuf(cr, pixbuf_, 0, 0);
    cr->paint();
    // Undoes the photo's shift and scale but keeps the outer rounded clip, which the veil still
    // needs.
    cr->restore();
    // The veil is the complement of the opacity: 0.7 lays 30% of the tint over the photo, 1 leaves
    // it clear and 0 hides it completely.
    setSource(cr, withAlpha(base, 1 - std::clamp(opacity_, 0.0, 1.0)));
    cr->paint();
  }
  cr->restore();
  return true;
}

}  // namespace vantrel
