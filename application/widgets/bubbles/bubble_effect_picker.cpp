/*
 * Shows a bottom sheet with one card per bubble effect and hands the clicked effect back to the
 * awaiting caller. The coroutine at the end opens the sheet and waits; a card's click closes it
 * with the effect wrapped in a std::any, which the coroutine unpacks. Each card holds a preview
 * tile that runs on the frame clock while it is mapped: a tick turns elapsed time into a progress
 * value, and drawing turns that value into a matrix. A panel registers itself in a file-wide
 * pointer until it is destroyed or a later panel takes its place.
 */
#include "application/widgets/bubbles/bubble_effect_picker.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>

#include <any>
#include <cmath>
#include <functional>

#include "application/l10n/app_localizations.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "application/widgets/kit/css_colour.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_bottom_sheet.h"

namespace vantrel {
namespace {

constexpr int kTileW = 64, kTileH = 52;
constexpr double kTileRadius = 16, kIconSize = 26;
// Room the motion may use outside the tile: shake swings 28 px, slap falls in from above.
constexpr int kOverflowX = 36, kOverflowY = 48;
// Pause between two plays of a preview, added to the effect's own duration to make one cycle.
constexpr std::int64_t kRestMs = 700;
// Sets the order of the cards and of the panel's arrays. The panel's card() and tile() index those
// arrays by the enum's integer value, so this order must match the enum's.
constexpr std::array<BubbleEffect, 3> kEffects{BubbleEffect::shake, BubbleEffect::sight, BubbleEffect::slap};

// Borrowed, never owned: the panel's constructor sets it and its destructor clears it.
BubbleEffectPickerPanel* shownPanel = nullptr;

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

// Delay before an effect's first play, 180 ms more for each card down the sheet. It only shifts
// the start; later cycles drift further apart or closer as the durations differ.
std::int64_t staggerMs(BubbleEffect e) {
  switch (e) {
    case BubbleEffect::shake: return 0;
    case BubbleEffect::sight: return 180;
    case BubbleEffect::slap: return 360;
  }
  return 0;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  bubbleRoundedRect(cr, {x, y, w, h}, {r, r, r, r});
}

// The effect's icon in white, drawn in a box of `s` px whose top left is (x, y).
void paintEffectIcon(cairo_t* cr, BubbleEffect e, double x, double y, double s) {
  // The save and restore pair keeps the scale, pen and white source from leaking to the caller. At
  // s = 26 the scale is about 1.08, so the 2-unit pen comes out near 2.2 px.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s / 24.0, s / 24.0);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (e) {
    case BubbleEffect::shake:  // a phone between vibration marks
      roundedRect(cr, 8, 4, 8, 16, 2);
      cairo_stroke(cr);
      for (double side : {-1.0, 1.0}) {
        // Both zigzags bend towards the phone, which spans x 8 to 16: the left one runs between
        // 4.5 and 6, the right one between 19.5 and 18.
        const double bx = side < 0 ? 4.5 : 19.5;
        cairo_move_to(cr, bx, 8);
        cairo_line_to(cr, bx - side * 1.5, 10);
        cairo_line_to(cr, bx, 12);
        cairo_line_to(cr, bx - side * 1.5, 14);
        cairo_line_to(cr, bx, 16);
        cairo_stroke(cr);
      }
      break;
    case BubbleEffect::sight:  // an eye
      cairo_move_to(cr, 2, 12);
      cairo_curve_to(cr, 6, 5, 18, 5, 22, 12);
      cairo_curve_to(cr, 18, 19, 6, 19, 2, 12);
      cairo_close_path(cr);
      // Stroking also clears the path, so the pupil's arc below starts afresh with no line joining
      // it to the outline.
      cairo_stroke(cr);
      cairo_arc(cr, 12, 12, 3.4, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case BubbleEffect::slap:  // an arrow coming down onto a bar
      cairo_move_to(cr, 12, 3);
      cairo_line_to(cr, 12, 15);
      cairo_stroke(cr);
      cairo_move_to(cr, 7, 10.5);
      cairo_line_to(cr, 12, 15.5);
      cairo_line_to(cr, 17, 10.5);
      cairo_stroke(cr);
      cairo_set_line_width(cr, 2.4);
      cairo_move_to(cr, 5, 20);
      cairo_line_to(cr, 19, 20);
      cairo_stroke(cr);
      break;
  }
  cairo_restore(cr);
}

// A provider added to a widget's own style context styles that widget alone, not its children.
// That is why the card's label, subtitle and chevron each get a call of their own.
void addCss(Gtk::Widget& w, const char* cls, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(css);
  w.get_style_context()->add_class(cls);
  w.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Builds one card around a tile the caller has already made. The widgets are managed, so the
// containers they are packed into own them, and the returned pointer is only borrowed.
Gtk::Button* makeCard(BubbleEffect e, BubbleEffectPreviewTile* tile) {
  const BubbleEffectInfo info = bubbleEffectInfo(e);
  const std::string accent = cssHex(info.accent);
  auto* card = Gtk::make_managed<Gtk::Button>();
  card->set_relief(Gtk::RELIEF_NONE);
  // The card stays light in both themes, so its texts keep the light table's ink.
  addCss(*card, "bubble-effect-card",
         ".bubble-effect-card { border-radius: 20px; padding: 12px 14px; border: 1px solid alpha(" + accent +
             ", 0.35); background-image: linear-gradient(120deg, #FFFFFF 35%, alpha(" + accent +
             ", 0.22)); box-shadow: 0 6px 14px -4px alpha(" + accent + ", 0.35); }"
             ".bubble-effect-card:hover { background-image: linear-gradient(120deg, #FFFFFF 20%, alpha(" +
             accent + ", 0.30)); }");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
  row->pack_start(*tile, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* label = Gtk::make_managed<Gtk::Label>(pick(info.labelEn, info.labelHu));
  label->set_xalign(0);
  addCss(*label, "bubble-effect-label", ".bubble-effect-label { font-weight: 700; font-size: 15px; color: #1A1430; }");
  auto* subtitle = Gtk::make_managed<Gtk::Label>(pick(info.subtitleEn, info.subtitleHu));
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  addCss(*subtitle, "bubble-effect-subtitle",
         ".bubble-effect-subtitle { font-size: 12px; color: alpha(#1A1430, 0.58); }");
  texts->pack_start(*label, Gtk::PACK_SHRINK);
  texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  addCss(*chevron, "bubble-effect-chevron", ".bubble-effect-chevron { color: " + accent + "; }");
  row->pack_end(*chevron, Gtk::PACK_SHRINK);
  card->add(*row);
  // The std::any must hold exactly a BubbleEffect, since std::any_cast in showBubbleEffectPicker
  // matches the exact type; an int of the same value would read as a dismissal.
  card->signal_clicked().connect([e] { closeAppBottomSheet(std::any(e)); });
  return card;
}

}  // namespace

double bubbleEffectPreviewValue(BubbleEffect effect, std::int64_t elapsedMs) {
  const std::int64_t since = elapsedMs - staggerMs(effect);
  if (since <= 0) return 0;
  const std::int64_t duration = bubbleEffectDurationMs(effect);
  // Wraps time into one cycle of play plus rest. For a 500 ms effect the cycle is 1200 ms: sight
  // at 1630 ms gives since = 1450 and local = 250, so the value is 0.5; at 1980 ms local is 600
  // and the value holds at 1.
  const std::int64_t local = since % (duration + kRestMs);
  // A finished play holds at its end (the untransformed tile) through the rest.
  if (local >= duration) return 1;
  return static_cast<double>(local) / static_cast<double>(duration);
}

BubbleEffectPreviewTile::BubbleEffectPreviewTile(BubbleEffect effect) : effect_(effect) { set_has_window(false); }

Gtk::SizeRequestMode BubbleEffectPreviewTile::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void BubbleEffectPreviewTile::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = kTileW;
}

void BubbleEffectPreviewTile::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = kTileH;
}

void BubbleEffectPreviewTile::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  // The wider clip lets the moving tile be painted outside its allocation without being cut off. A
  // 64 x 52 tile gets a clip of 136 x 148. It follows set_allocation because the clip is set
  // relative to the new allocation.
  Gtk::Allocation clip(allocation.get_x() - kOverflowX, allocation.get_y() - kOverflowY,
                       allocation.get_width() + 2 * kOverflowX, allocation.get_height() + 2 * kOverflowY);
  set_clip(clip);
}

void BubbleEffectPreviewTile::on_map() {
  Gtk::Widget::on_map();
  // Zero means "not started": the first tick stores its own frame time here, so a tile shown again
  // begins with its stagger and not in the middle of a play.
  startUs_ = 0;
  // A nonzero id means a callback is already running, and a second one would count each frame
  // twice.
  if (!tick_) tick_ = add_tick_callback(sigc::mem_fun(*this, &BubbleEffectPreviewTile::onTick));
}

void BubbleEffectPreviewTile::on_unmap() {
  removeTickCallback(*this, tick_);
  Gtk::Widget::on_unmap();
}

bool BubbleEffectPreviewTile::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // Frame times are in microseconds, hence the division by 1000 below. On this first tick the
  // elapsed time is 0, so a value left from an earlier showing goes back to 0.
  if (startUs_ == 0) startUs_ = now;
  const double v = bubbleEffectPreviewValue(effect_, (now - startUs_) / 1000);
  ++frames_;
  // The value stands still during the stagger and the rest, so those frames cost no redraw, though
  // frames_ counts them too.
  if (v != value_) {
    value_ = v;
    queue_draw();
  }
  // Returning true keeps the callback installed; on_unmap is what ends it.
  return true;
}

bool BubbleEffectPreviewTile::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
  cairo_t* cr = context->cobj();
  const unsigned accent = bubbleEffectInfo(effect_).accent;
  const double cx = kTileW / 2.0, cy = kTileH / 2.0;
  cairo_save(cr);
  const Matrix4 m = bubbleEffectMatrix(effect_, value_);
  cairo_matrix_t t;
  // Takes the flat affine part of a column-major 4 x 4 matrix: m[0], m[1], m[4] and m[5] carry
  // scale, rotation and skew, m[12] and m[13] the shift. Depth and perspective terms have no place
  // in a cairo matrix.
  cairo_matrix_init(&t, m[0], m[1], m[4], m[5], m[12], m[13]);
  // Cairo applies these to points in reverse order: the tile's centre (32, 26) moves to the
  // origin, the effect acts there, and the result moves back. Without the pair the tile would turn
  // and scale about its top left corner.
  cairo_translate(cr, cx, cy);
  cairo_transform(cr, &t);
  cairo_translate(cr, -cx, -cy);
  roundedRect(cr, 0, 0, kTileW, kTileH, kTileRadius);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, kTileW, kTileH);
  const double r = ((accent >> 16) & 0xFF) / 255.0, g = ((accent >> 8) & 0xFF) / 255.0, b = (accent & 0xFF) / 255.0;
  // The gradient runs from the accent mixed 18% towards white at the top left to 86% of it at the
  // bottom right. A channel of 0.5 goes from 0.59 to 0.43.
  cairo_pattern_add_color_stop_rgb(fill, 0, r + (1 - r) * 0.18, g + (1 - g) * 0.18, b + (1 - b) * 0.18);
  cairo_pattern_add_color_stop_rgb(fill, 1, r * 0.86, g * 0.86, b * 0.86);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  paintEffectIcon(cr, effect_, cx - kIconSize / 2, cy - kIconSize / 2, kIconSize);
  cairo_restore(cr);
  return true;
}

BubbleEffectPickerPanel::BubbleEffectPickerPanel() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_margin_start(20);
  set_margin_end(20);
  set_margin_top(8);
  set_margin_bottom(20);
  title_.set_text(pick("Bubble effect", "Buborék effekt"));
  title_.set_justify(Gtk::JUSTIFY_CENTER);
  addCss(title_, "bubble-effect-title", ".bubble-effect-title { font-weight: 700; font-size: 20px; }");
  pack_start(title_, Gtk::PACK_SHRINK);
  hint_.set_text(pick("Long-press Send to pick how this bubble arrives",
                      "Nyomva tartsd a Küldést, hogy így érkezzen a buborék"));
  hint_.set_justify(Gtk::JUSTIFY_CENTER);
  hint_.set_line_wrap(true);
  hint_.set_margin_top(6);
  hint_.set_margin_bottom(18);
  hint_.set_opacity(0.55);
  addCss(hint_, "bubble-effect-hint", ".bubble-effect-hint { font-size: 12px; }");
  pack_start(hint_, Gtk::PACK_SHRINK);
  for (std::size_t i = 0; i < kEffects.size(); ++i) {
    // The arrays keep plain pointers to managed widgets, valid as long as the cards stay in this
    // panel.
    tiles_[i] = Gtk::make_managed<BubbleEffectPreviewTile>(kEffects[i]);
    cards_[i] = makeCard(kEffects[i], tiles_[i]);
    if (i > 0) cards_[i]->set_margin_top(10);
    pack_start(*cards_[i], Gtk::PACK_SHRINK);
  }
  shownPanel = this;
}

BubbleEffectPickerPanel::~BubbleEffectPickerPanel() {
  // If a newer panel was built before this one went, the pointer already names the newer one and
  // must stay.
  if (shownPanel == this) shownPanel = nullptr;
}

BubbleEffectPickerPanel* BubbleEffectPickerPanel::shown() { return shownPanel; }

platform::Task<std::optional<BubbleEffect>> showBubbleEffectPicker(Gtk::Widget* context) {
  const std::function<Gtk::Widget*()> builder = []() -> Gtk::Widget* {
    auto* panel = Gtk::make_managed<BubbleEffectPickerPanel>();
    panel->show_all();
    return Gtk::make_managed<AppBottomSheetSurface>(
        *panel, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::frosted, .showHandle = true});
  };
  auto sheet = showAppBottomSheet(context, builder, AppBottomSheetStyle::frosted);
  std::any result = co_await std::move(sheet);
  // The pointer form of any_cast gives null for an empty or differently typed result instead of
  // throwing, so a sheet closed without a choice ends as nullopt.
  if (auto* e = std::any_cast<BubbleEffect>(&result)) co_return *e;
  co_return std::nullopt;
}

}  // namespace vantrel
