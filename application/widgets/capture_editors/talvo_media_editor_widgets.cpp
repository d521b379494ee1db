#include "application/widgets/capture_editors/talvo_media_editor_widgets.h"

#include <gdk/gdk.h>
#include <gtkmm/stylecontext.h>

#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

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
  setOnTap(std::move(onTap));
}

void TalvoRoundMediaButton::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  set_sensitive(static_cast<bool>(onTap_));
}

TalvoMediaEditorPanel::TalvoMediaEditorPanel(Gtk::Widget& content) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installMediaEditorStyles();
  get_style_context()->add_class("talvo-media-editor-panel");
  pack_start(content, Gtk::PACK_SHRINK);
}

void paintEditorPicture(const Cairo::RefPtr<Cairo::Context>& cr, GdkPixbuf* picture, const MediaRect& rect) {
  if (!picture) return;
  cr->save();
  cr->translate(rect.left, rect.top);
  cr->scale(rect.width / gdk_pixbuf_get_width(picture), rect.height / gdk_pixbuf_get_height(picture));
  gdk_cairo_set_source_pixbuf(cr->cobj(), picture, 0, 0);
  cr->paint();
  cr->restore();
}

}  // namespace vantrel
