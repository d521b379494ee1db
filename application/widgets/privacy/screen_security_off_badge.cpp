/*
 * Builds a fixed pill of an icon and a line of text, styled by a sheet that is installed once; all
 * the work happens in the constructor.
 */
#include "application/widgets/privacy/screen_security_off_badge.h"

#include <gtkmm/image.h>

#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

ScreenSecurityOffBadge::ScreenSecurityOffBadge() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  installStyleSheetOnce(R"css(
    .screen-security-off { background-color: rgba(227, 93, 106, 0.12); border: 1px solid rgba(227, 93, 106, 0.35);
                           border-radius: 999px; padding: 3px 10px; }
    .screen-security-off label, .screen-security-off image { color: #C2404F; font-size: 12px; font-weight: 600; }
  )css");
  set_name("ScreenSecurityOffBadge");
  pill_.get_style_context()->add_class("screen-security-off");
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("security-low-symbolic", Gtk::ICON_SIZE_MENU);
  pill_.pack_start(*icon, Gtk::PACK_SHRINK);
  // The language is picked here and not again, so a badge made before a language change keeps its
  // old text.
  text_.set_text(AppLocalizations::of().pick("Screen capture protection is off", "A képernyővédelem ki van kapcsolva"));
  pill_.pack_start(text_, Gtk::PACK_SHRINK);
  pill_.set_halign(Gtk::ALIGN_START);
  // The style class is on the inner pill, not on this box, so the tint stays behind the icon and
  // text when the box gets more width.
  pack_start(pill_, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace vantrel
