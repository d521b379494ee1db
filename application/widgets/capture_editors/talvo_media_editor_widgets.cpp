/*
 * Builds the media editors' buttons and bottom panel and paints the save icon and the edited
 * picture. The constructors of the buttons and the panel install the shared stylesheet and add the
 * class names it styles. Click handlers are connected once and look up the stored callback when
 * they run, so callbacks can be replaced later without reconnecting. Setting callbacks also
 * decides whether a button is sensitive. The two paint functions draw with the cairo context they
 * are given and restore its state.
 */
#include "application/widgets/capture_editors/talvo_media_editor_widgets.h"

#include <gdk/gdk.h>
#include <gtkmm/stylecontext.h>

#include <utility>

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

// Called from several constructors, so whichever widget is created first brings the styles; the
// class names here must match those added in the constructors.
void installMediaEditorStyles() {
  installStyleSheetOnce(R"css(
    .media-editor-page { background-color: #000000; color: #FFFFFF; }
    .talvo-round-media-button { min-width: 44px; min-height: 44px; padding: 0; border-radius: 22px; border: none;
                                box-shadow: none; background-image: none; background-color: #3A3A3C; color: #FFFFFF; }
    .talvo-round-media-button.filled { background-color: alpha(#FFFFFF, 0.22); }
    .talvo-round-media-button:hover { background-color: #4A4A4D; }
    .talvo-round-media-button.filled:hover { background-color: alpha(#FFFFFF, 0.30); }
    .talvo-round-media-button:disabled { opacity: 0.4; }
    .talvo-round-media-button image { color: #FFFFFF; }
    .talvo-send-button { min-width: 42px; min-height: 42px; padding: 0; border-radius: 21px; border: none;
                         box-shadow: none; background-image: none; background-color: #2F6FED; color: #FFFFFF; }
    .talvo-send-button:hover { background-color: #3B7AF5; }
    .talvo-send-button:active { background-color: #2860D0; }
    .talvo-save-and-send { min-width: 97px; min-height: 42px; padding: 0 8px; border-radius: 21px; border: none;
                           box-shadow: none; background-image: none; background-color: alpha(#5CCBB4, 0.92);
                           color: #FFFFFF; }
    .talvo-save-and-send:active { background-color: alpha(#4FB8A2, 0.92); }
    .talvo-send-button:disabled, .talvo-save-and-send:disabled { opacity: 0.4; }
    .talvo-save-and-send label { color: #FFFFFF; font-size: 11px; font-weight: 600; }
    .talvo-media-editor-panel { background-color: alpha(#000000, 0.78); border-top: 1px solid alpha(#FFFFFF, 0.08); }
    .media-editor-hint { font-size: 13px; color: alpha(#FFFFFF, 0.7); }
  )css");
}

TalvoRoundMediaButton::TalvoRoundMediaButton(const std::string& iconName, std::function<void()> onTap, bool filled) {
  installMediaEditorStyles();
  icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  icon_.set_pixel_size(26);
  add(icon_);
  get_style_context()->add_class("talvo-round-media-button");
  if (filled) get_style_context()->add_class("filled");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  signal_clicked().connect([this] {
    if (onTap_) onTap_();
  });
  // Goes through the setter so that a button made without a callback starts out disabled.
  setOnTap(std::move(onTap));
}

void TalvoRoundMediaButton::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // An empty function disables the button, which also gives it the dimmed :disabled style.
  set_sensitive(static_cast<bool>(onTap_));
}

TalvoSendButton::TalvoSendButton(std::function<void()> onTap, std::function<void()> onLongPress) {
  installMediaEditorStyles();
  arrow_.set_from_icon_name("go-up-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  arrow_.set_pixel_size(26);
  add(arrow_);
  get_style_context()->add_class("talvo-send-button");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  signal_clicked().connect([this] {
    // GTK may still report a click when the finger lifts after a hold; exchange reads the flag and
    // clears it, so the click after that counts as a tap again.
    if (std::exchange(holdFired_, false)) return;  // the release that ends a long press
    if (onTap_) onTap_();
  });
  hold_ = Gtk::GestureLongPress::create(*this);
  // In the capture phase the gesture sees the press before the button's own handling does.
  hold_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  hold_->signal_pressed().connect([this](double, double) { longPress(); });
  setCallbacks(std::move(onTap), std::move(onLongPress));
}

void TalvoSendButton::setCallbacks(std::function<void()> onTap, std::function<void()> onLongPress) {
  onTap_ = std::move(onTap);
  onLongPress_ = std::move(onLongPress);
  // Either callback is enough to enable the button, so the handlers still check their own one
  // before calling it.
  set_sensitive(onTap_ || onLongPress_);
}

void TalvoSendButton::longPress() {
  // Without a long-press callback the flag stays unset, and a long hold ends as an ordinary tap.
  if (!onLongPress_) return;
  // Set before the callback runs, so the mark is in place whatever the callback does.
  holdFired_ = true;
  onLongPress_();
}

// Coordinates are fractions of w and h, so the icon scales with its area; the line width and the
// arrow head's size follow the width alone.
void paintTalvoSaveIcon(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
  cr->save();
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(0.078 * w);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  // The tray.
  cr->move_to(0.2 * w, 0.62 * h);
  cr->line_to(0.2 * w, 0.8 * h);
  cr->line_to(0.8 * w, 0.8 * h);
  cr->line_to(0.8 * w, 0.62 * h);
  cr->stroke();
  // The arrow's shaft and head.
  cr->move_to(0.5 * w, 0.16 * h);
  cr->line_to(0.5 * w, 0.54 * h);
  cr->stroke();
  // For a 100x100 area a is 14 and y is 54: the head runs from (36, 41.4) through its tip at (50,
  // 58.9) to (64, 41.4), a little below the shaft's end.
  const double a = 0.14 * w, y = 0.54 * h;
  cr->move_to(0.5 * w - a, y - 0.9 * a);
  cr->line_to(0.5 * w, y + 0.35 * a);
  cr->line_to(0.5 * w + a, y - 0.9 * a);
  cr->stroke();
  cr->restore();
}

TalvoSaveIcon::TalvoSaveIcon() {
  set_size_request(kSize, kSize);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

bool TalvoSaveIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Uses the allocated size rather than kSize, which is just the least size requested.
  paintTalvoSaveIcon(cr, get_allocated_width(), get_allocated_height());
  // True ends the handling of the draw signal here.
  return true;
}

TalvoSaveAndSendButton::TalvoSaveAndSendButton(std::function<void()> onTap) {
  installMediaEditorStyles();
  plus_.set_text("+");
  plus_.set_margin_start(5);
  plus_.set_margin_end(5);
  arrow_.set_from_icon_name("go-up-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  arrow_.set_pixel_size(24);
  row_.set_halign(Gtk::ALIGN_CENTER);
  // The packing order gives the reading order: save icon, plus sign, send arrow.
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  row_.pack_start(plus_, Gtk::PACK_SHRINK);
  row_.pack_start(arrow_, Gtk::PACK_SHRINK);
  add(row_);
  get_style_context()->add_class("talvo-save-and-send");
  // Matches the minimum width and height in the stylesheet; change both together.
  set_size_request(97, 42);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  signal_clicked().connect([this] {
    if (onTap_) onTap_();
  });
  setOnTap(std::move(onTap));
}

void TalvoSaveAndSendButton::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  set_sensitive(static_cast<bool>(onTap_));
}

TalvoMediaEditorPanel::TalvoMediaEditorPanel(Gtk::Widget& content) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installMediaEditorStyles();
  get_style_context()->add_class("talvo-media-editor-panel");
  // The panel packs the caller's widget itself, not a copy.
  pack_start(content, Gtk::PACK_SHRINK);
}

void paintEditorPicture(const Cairo::RefPtr<Cairo::Context>& cr, GdkPixbuf* picture, const MediaRect& rect) {
  if (!picture) return;
  cr->save();
  // Moving before scaling keeps left and top in the caller's units; in the other order they would
  // be scaled as well.
  cr->translate(rect.left, rect.top);
  // Stretches whatever pixel size the picture has to the rectangle: 2048 px shown 1024 wide gives
  // 0.5. A reduced copy thus covers the same place as the full picture.
  cr->scale(rect.width / gdk_pixbuf_get_width(picture), rect.height / gdk_pixbuf_get_height(picture));
  gdk_cairo_set_source_pixbuf(cr->cobj(), picture, 0, 0);
  cr->paint();
  cr->restore();
}

}  // namespace vantrel
