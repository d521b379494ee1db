#include "application/widgets/account/account_style.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "application/widgets/kit/app_theme.h"

namespace vantrel {

namespace {

std::string accountCss(const AppColours& c) {
  const std::string p = c.primary;
  std::string css;
  auto add = [&css](const std::string& s) { css += s + "\n"; };
  add(".account-product { font-size: 30px; font-weight: 800; letter-spacing: -0.5px; color: " + c.ink + "; }");
  add(".account-tagline, .account-muted { color: " + c.muted + "; }");
  add(".account-error { color: " + c.danger + "; font-weight: 500; }");
  add(".account-footer { font-size: 11px; letter-spacing: 0.4px; color: alpha(" + c.muted + ", 0.55); padding: 10px; }");
  add(".account-welcome { background-color: alpha(" + p + ", 0.12); color: " + c.ink +
      "; border-radius: 16px; padding: 14px 16px; }");
  add(".account-title { font-weight: 700; font-size: 16px; color: " + c.ink + "; }");
  add(".account-mono { font-family: monospace; font-weight: 700; letter-spacing: 1.2px; color: " + c.ink + "; }");
  add("button.account-text { background: transparent; border: none; box-shadow: none; color: " + p +
      "; font-weight: 600; padding: 6px 10px; border-radius: 12px; }");
  add("button.account-text:hover, button.account-text:focus { background-color: alpha(" + p + ", 0.08); }");
  add("button.account-outlined { background-image: none; background-color: transparent; border: 1.2px solid " +
      c.lilac + "; color: " + p + "; border-radius: 16px; padding: 12px 20px; font-weight: 600; box-shadow: none; }");
  add("button.account-outlined.danger { color: " + c.danger + "; }");
  add("button.account-outlined:hover { background-color: alpha(" + p + ", 0.06); }");
  add("button.account-tonal { background-image: none; background-color: alpha(" + p + ", 0.14); color: " + p +
      "; border: none; border-radius: 16px; padding: 12px 20px; font-weight: 700; box-shadow: none; }");
  add("button.account-tonal:disabled, button.account-outlined:disabled, button.account-text:disabled { opacity: 0.45; }");
  add("button.filled:focus, button.account-tonal:focus, button.account-outlined:focus { outline: 2px solid alpha(" + p +
      ", 0.5); outline-offset: 2px; }");
  add("button.account-icon { background: transparent; border: none; box-shadow: none; border-radius: 12px; color: " +
      c.danger + "; }");
  add(".account-surface { background-color: " + c.surface + "; border-radius: 24px; padding: 20px;"
      " border: 1px solid " + c.divider + "; }");
  add(".account-pastel { border-radius: 14px; background-color: alpha(#7C6FF0, 0.16); color: #7C6FF0; padding: 10px; }");
  add(".session-row { background-color: " + c.surface + "; border-radius: 16px; border: 1px solid " + c.divider +
      "; padding: 12px 14px; }");
  add(".session-row.current { border: 1.5px solid alpha(" + p + ", 0.35); }");
  add(".session-row-title { font-weight: 600; color: " + c.ink + "; }");
  add(".session-row-subtitle { color: " + c.muted + "; font-size: 13px; }");
  add(".session-row-subtitle.mono { font-family: monospace; font-size: 12px; }");
  add(".session-tile { border-radius: 12px; color: #5B4B9E; min-width: 40px; min-height: 40px; }");
  add(".session-here { font-size: 12px; color: " + p + "; background-color: alpha(" + p +
      ", 0.10); border-radius: 12px; padding: 3px 10px; }");
  add(".offline-banner { background-color: #FFF4DC; color: #7A4B00; padding: 10px 14px; }");
  add(".offline-banner.bar { box-shadow: 0 1px 3px rgba(0,0,0,0.12); }");
  add(".offline-banner.card { background-color: #FFF8E8; border-radius: 14px; border: 1px solid #F6DDA6; }");
  add(".offline-banner-accent { color: #E89B00; }");
  add(".offline-banner-hint { font-size: 12px; font-weight: 700; }");
  for (const char* bg : {"EDE9FF", "E6F7F2", "FDEAF2", "FFF3E0", "E8F2FE"})
    add(std::string(".session-tile.bg-") + bg + " { background-color: #" + bg + "; }");
  return css;
}

}  // namespace

void ensureAccountStyle() {
  static Glib::RefPtr<Gtk::CssProvider> provider;
  auto screen = Gdk::Screen::get_default();
  if (provider || !screen) return;
  provider = Gtk::CssProvider::create();
  // By the theme's colour names, so the sheet follows a change of theme without being rebuilt.
  provider->load_from_data(accountCss(namedAppColours()));
  Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

}  // namespace vantrel

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "application/core/shell/app_navigation.h"
#include "application/l10n/app_localizations.h"

namespace vantrel {

Gtk::Box* makeAccountAppBar(const std::string& title, Gtk::Widget* trailing) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("BackButton");
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_tooltip_text(AppLocalizations::of().isHungarian() ? "Vissza" : "Back");
  back->get_style_context()->add_class("app-bar-icon");
  back->signal_clicked().connect([] { popAppRoute(appNavigator()); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(title);
  label->get_style_context()->add_class("app-bar-title");
  bar->pack_start(*label, Gtk::PACK_SHRINK);
  if (trailing) bar->pack_end(*trailing, Gtk::PACK_SHRINK);
  return bar;
}

}  // namespace vantrel
