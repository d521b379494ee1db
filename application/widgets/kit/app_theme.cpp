#include "application/widgets/kit/app_theme.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "application/widgets/kit/no_tooltips.h"

namespace vantrel {

AppColours lightAppColours() { return {}; }

AppColours darkAppColours() {
  AppColours c;
  c.surface = "#211C33";
  c.surfaceLow = "#1C182C";
  c.surfaceContainer = "#262038";
  c.surfaceHigh = "#2D2742";
  c.surfaceHighest = "#342D4B";
  c.page = "#17131F";
  c.ink = "#F1EEFB";
  c.dialogText = "#CFC8E4";
  c.divider = "#2F2943";
  c.muted = "#B2A9D6";
  c.lilac = "#3A3252";
  c.sheetTintA = "#2A2345";
  c.sheetTintB = "#222A40";
  c.sheetPicker = "#262038";
  c.sheetCancel = "#2F2944";
  c.cancelFill = "rgba(46,40,66,0.96)";
  c.primaryInk = "#C4BCFF";
  c.dark = true;
  return c;
}

AppColours namedAppColours() {
  AppColours c;
  c.primary = "@app_primary";
  c.page = "@app_page";
  c.surface = "@app_surface";
  c.surfaceLow = "@app_surface_low";
  c.surfaceContainer = "@app_surface_container";
  c.surfaceHigh = "@app_surface_high";
  c.surfaceHighest = "@app_surface_highest";
  c.ink = "@app_ink";
  c.muted = "@app_muted";
  c.divider = "@app_divider";
  c.lilac = "@app_lilac";
  c.danger = "@app_danger";
  c.primaryInk = "@app_primary_ink";
  return c;
}

std::string appThemeCss(const AppColours& c) {
  const std::string p = c.primary;
  std::string css;
  auto add = [&css](const std::string& s) { css += s + "\n"; };
  // The table by name, for the style sheets pages install themselves (style_sheet.h): a colour
  // they take from here follows the theme, where a written one stays light under the dark table.
  add("@define-color app_primary " + p + ";");
  add("@define-color app_page " + c.page + ";");
  add("@define-color app_surface " + c.surface + ";");
  add("@define-color app_surface_low " + c.surfaceLow + ";");
  add("@define-color app_surface_container " + c.surfaceContainer + ";");
  add("@define-color app_surface_high " + c.surfaceHigh + ";");
  add("@define-color app_surface_highest " + c.surfaceHighest + ";");
  add("@define-color app_ink " + c.ink + ";");
  add("@define-color app_muted " + c.muted + ";");
  add("@define-color app_divider " + c.divider + ";");
  add("@define-color app_lilac " + c.lilac + ";");
  add("@define-color app_danger " + c.danger + ";");
  add("@define-color app_primary_ink " + c.primaryInk + ";");
  add("@define-color app_tint " + c.sheetTintA + ";");
  // Instant transitions everywhere (no tooltips either: no_tooltips.h).
  add("* { transition-duration: 0s; -gtk-icon-shadow: none; }");
  add(".vantrel-root, .app-page { background-color: " + c.page + "; color: " + c.ink +
      "; font-family: Roboto, 'Noto Sans', Cantarell, sans-serif; font-size: 14px; }");
  add(".app-bar { background-color: " + c.page + "; color: " + c.ink + "; padding: 10px 14px; min-height: 40px;"
      " border-bottom: 1px solid " + c.divider + "; }");
  add(".app-bar-title { font-size: 20px; font-weight: 700; color: " + c.ink + "; }");
  add("button.app-bar-icon { background: transparent; border: none; box-shadow: none; border-radius: 14px;"
      " min-width: 36px; min-height: 36px; color: " + c.ink + "; }");
  add("button.app-bar-icon:hover { background-color: alpha(" + p + ", 0.08); }");
  add(".card { background-color: " + c.surface + "; border-radius: 20px; }");
  // The composer's text view follows the theme (GTK's own text view stays light).
  add(".composer-field textview, .composer-field textview text { background-color: " + c.surface + "; color: " + c.ink +
      "; caret-color: " + c.ink + "; }");
  // The composer's field buttons while their panel is open.
  add("button.composer-field-icon-active, button.composer-field-icon-active image { color: " + p + "; }");
  // The round send button (faded while a send is in flight) and the queued chip.
  add("button.composer-send { background-image: none; background-color: #2C6BED; color: white; border: none;"
      " border-radius: 999px; min-width: 40px; min-height: 40px; padding: 0; box-shadow: none; }");
  add("button.composer-send:disabled { background-color: alpha(#2C6BED, 0.38); color: white; }");
  add("button.composer-send image, button.composer-send spinner { color: white; }");
  add(".composer-queued-chip { background-color: alpha(" + c.ink + ", 0.06); border-radius: 12px; padding: 3px 10px;"
      " font-size: 12px; color: " + c.muted + "; }");
  add("separator { background-color: " + c.divider + "; min-height: 1px; min-width: 1px; }");
  add("button.filled { background-image: none; background-color: " + p + "; color: white; border: none;"
      " border-radius: 16px; padding: 14px 22px; font-weight: 700; box-shadow: 0 2px 6px alpha(" + p + ", 0.28); }");
  add("button.filled:hover { background-color: shade(" + p + ", 1.06); }");
  add("button.filled:disabled { opacity: 0.45; }");
  add("entry { border-radius: 14px; padding: 10px 14px; border: 1.2px solid " + c.lilac + "; background-color: " +
      c.surface + "; color: " + c.ink + "; box-shadow: none; }");
  add("entry:focus { border-color: " + p + "; }");
  add("label.dim, .dim-label { color: " + c.muted + "; }");
  // Empty state.
  add(".empty-state-icon { color: " + p + "; }");
  add(".empty-state-badge { color: white; background-color: " + c.secondary + "; border-radius: 50%;"
      " border: 2px solid " + c.surface + "; padding: 3px; }");
  add(".empty-state-title { font-size: 16px; font-weight: 700; color: " + c.ink + "; }");
  add(".empty-state-message { font-size: 13.5px; color: " + c.muted + "; }");
  // Dialogs.
  add(".app-barrier { background-color: rgba(0,0,0,0.42); }");
  add(".app-barrier.sheet { background-color: rgba(0,0,0,0.46); }");
  add(".app-barrier.sheet-light { background-color: rgba(0,0,0,0.35); }");
  add(".app-dialog-card { border-radius: 26px; padding: 22px 20px 20px 20px; border: 1.2px solid " + c.lilac +
      "; box-shadow: 0 12px 28px alpha(" + p + ", 0.22); }");
  add(".app-dialog-title { font-size: 18px; font-weight: 700; color: " + c.ink + "; }");
  add(".app-dialog-message { font-size: 14px; font-weight: 500; color: " + c.muted + "; }");
  add("button.app-action { border-radius: 16px; min-height: 48px; padding: 0 14px; font-size: 14.5px;"
      " font-weight: 700; background-image: none; }");
  add("button.app-action.cancel { background-color: " + c.cancelFill + "; color: " + c.muted +
      "; border: 1.1px solid " + c.lilac + "; box-shadow: none; }");
  add("button.app-action.primary { background-color: " + p + "; color: white; border: none;"
      " box-shadow: 0 2px 5px alpha(" + p + ", 0.28); }");
  add("button.app-action.destructive { background-color: " + c.danger + "; color: white; border: none;"
      " box-shadow: 0 2px 5px alpha(" + c.danger + ", 0.35); }");
  add("button.app-action.text { background-color: transparent; color: " + c.muted + "; border: none; box-shadow: none; }");
  add("button.app-action:disabled label, button.app-action:disabled image { opacity: 0.45; }");
  // Toasts.
  add(".app-toast { background-color: " + c.snackBar + "; border-radius: 16px; padding: 5px;"
      " box-shadow: 0 1px 2px 1px rgba(0,0,0,0.26); }");
  add(".app-toast-text { color: white; font-size: 14px; font-weight: 500; padding: 0 10px; }");
  // The floating bar of contexts outside the root overlay.
  add("window.app-snack-bar { background-color: " + c.snackBar + "; border-radius: 16px; }");
  add(".app-snack-bar-body { padding: 14px 16px; }");
  add(".app-snack-bar-text { color: white; font-size: 14px; font-weight: 500; }");
  // Bottom sheets.
  add(".app-sheet-card { border: 1.2px solid " + c.lilac + "; box-shadow: 0 13px 30px alpha(" + p + ", 0.18); }");
  add(".app-sheet-card.frosted { border-radius: 28px; background-image: linear-gradient(135deg, " + c.surface +
      ", " + c.sheetTintA + ", " + c.sheetTintB + "); }");
  add(".app-sheet-card.action-card { border-radius: 22px; background-image: linear-gradient(135deg, " + c.surface +
      ", alpha(" + c.sheetTintA + ", 0.74)); }");
  add(".app-sheet-card.picker { border-radius: 28px; background-image: linear-gradient(135deg, " + c.surface +
      ", " + c.sheetPicker + "); }");
  add(".app-sheet-handle { background-color: alpha(" + c.ink + ", 0.17); border-radius: 2px; min-width: 36px; min-height: 4px; }");
  add("button.app-sheet-cancel { min-height: 52px; border-radius: 20px; background-image: none;"
      " background-color: " + c.sheetCancel + "; border: 1px solid alpha(" + c.lilac + ", 0.85); color: " + c.muted +
      "; font-size: 16px; font-weight: 700; box-shadow: none; }");
  add("button.app-sheet-row { min-height: 48px; border-radius: 16px; background: transparent; border: none;"
      " box-shadow: none; color: " + c.ink + "; font-weight: 500; }");
  add("button.app-sheet-row:hover { background-color: alpha(" + p + ", 0.08); }");
  // Painted kit pieces draw themselves; the button frame only takes the input.
  add("button.glass-fab, button.pastel-icon-button { padding: 0; min-width: 0; min-height: 0; border: none;"
      " background: none; box-shadow: none; }");
  // Cards that are buttons (the home's banners and cards) write in ink, not in the button colour
  // of the system theme, which stays light-themed under the dark table.
  add("button.home-banner label.home-card-title, button.home-banner label.home-banner-text { color: " + c.ink + "; }");
  // The compact home's bottom bar: its items write in ink for the same reason; the current one
  // sits on a pill of the accent.
  add(".home-nav-bar button, .home-nav-bar button label, .home-nav-bar button image { color: " + c.ink + "; }");
  // Destructive rows write their icon in the danger colour as well as their text.
  add("button image.destructive-ink { color: " + c.danger + "; }");
  // People tiles are buttons too: their first names write in ink (a bot keeps its accent).
  add("button label.person-tile-name:not(.bot) { color: " + c.ink + "; }");
  add(".home-nav-bar button.selected { background-image: none; background-color: alpha(" + p +
      ", 0.12); border-radius: 18px; }");
  add(".home-nav-bar button.selected label { font-weight: 700; }");
  add(".sheet-title { font-size: 18px; font-weight: 700; color: " + c.ink + "; }");
  // Setup and home placeholders.
  add(".setup-card { background-color: " + c.surface + "; border-radius: 28px; padding: 28px;"
      " border: 1px solid " + c.lilac + "; box-shadow: 0 10px 30px alpha(" + p + ", 0.12); }");
  add(".setup-title { font-size: 24px; font-weight: 700; color: " + c.ink + "; }");
  add(".home-rail { background-color: " + c.surface + "; border-right: 1px solid " + c.divider + "; }");
  add(".chat-tile { padding: 10px 12px; border-radius: 16px; }");
  add(".chat-tile:hover { background-color: " + c.surfaceContainer + "; }");
  add(".chat-tile-name { font-weight: 700; color: " + c.ink + "; }");
  add(".chat-tile-preview { color: " + c.muted + "; font-size: 13px; }");
  add(".avatar { border-radius: 50%; background-color: alpha(" + p + ", 0.16); color: " + p +
      "; font-weight: 700; min-width: 44px; min-height: 44px; }");
  return css;
}

std::string appThemeOverridesCss(const AppColours& c) {
  std::string css;
  auto add = [&css](const std::string& s) { css += s + "\n"; };
  // The settings pages keep their pastel geometry in the dark table, on dark panels.
  if (c.dark) {
    add(".app-page.settings-page, .app-page .settings-page-bar { background-color: " + c.page + "; }");
    add(".app-page .settings-page-title, .app-page .settings-tile-title { color: " + c.ink + "; }");
    add(".app-page .settings-section-title, .app-page .settings-small-label { color: " + c.muted + "; }");
    add(".app-page .settings-tile-subtitle, .app-page .settings-note { color: alpha(" + c.muted + ", 0.92); }");
    add(".app-page .settings-card, .app-page .settings-surface { border-color: " + c.lilac +
        "; background-image: linear-gradient(135deg, " + c.surfaceHigh + ", " + c.surface + "); box-shadow: none; }");
    add(".app-page .settings-chevron { background-color: alpha(white, 0.08); color: " + c.muted + "; }");
    add(".app-page .bubble-preview { background-color: " + c.surfaceLow + "; }");
    add(".app-page .rail-action-circle { background-color: " + c.surface + "; color: " + c.ink + "; }");
    add(".app-page .settings-footer-maker, .app-page .settings-footer-version { color: " + c.muted + "; }");
    add(".app-page .storage-legend-label { color: " + c.muted + "; }");
    add(".app-page .storage-legend-size { color: " + c.ink + "; }");
    add(".app-page .storage-hero-total { color: " + c.primary + "; }");
    add(".app-page .profile-header { border-color: " + c.lilac + "; background-image: linear-gradient(135deg, " +
        c.surfaceHigh + ", " + c.surface + "); }");
    add(".app-page .profile-name, .app-page .shortcut-description { color: " + c.ink + "; }");
    add(".app-page .profile-email { color: " + c.muted + "; }");
    // The notes' section bar: the current section on a tint of its pink, not on a light pill.
    add(".journal-nav button.selected { background-color: alpha(#D1348B, 0.24); box-shadow: none; color: #F7A8D0; }");
    add(".media-bank-realm-track { background: " + c.surfaceContainer + "; border-color: " + c.lilac + "; }");
    // The connection banner, amber on the dark page rather than a light yellow slab.
    add(".offline-banner { background-color: alpha(#E89B00, 0.16); color: #FFD58A; }");
    add(".fun-facts-page, .fun-facts-bar { background-color: " + c.page + "; }");
    add(".fun-facts-title, .fun-facts-heading, .fun-fact-value, .fun-fact-title { color: " + c.ink + "; }");
    add(".fun-facts-stamp, .fun-facts-subtitle, .fun-fact-caption { color: " + c.muted + "; }");
    add(".fun-fact-tile { background-color: " + c.surface + "; border-color: " + c.lilac + "; box-shadow: none; }");
    add(".fun-fact-tint-0 { background-color: alpha(#7C6FF0, 0.18); } .fun-fact-tint-1 { background-color: alpha(#5CCBB4, 0.16); }");
    add(".fun-fact-tint-2 { background-color: alpha(#F38FB6, 0.16); } .fun-fact-tint-3 { background-color: alpha(#F6B964, 0.16); }");
    add(".fun-fact-tint-4 { background-color: alpha(#6FB1F0, 0.16); }");
    // The pet map: its bar, panel and buttons on dark surfaces over the map, which keeps its own colours.
    add(".kitten-map-appbar { background-color: " + c.page + "; border-bottom-color: " + c.divider + "; }");
    add(".kitten-map-appbar button { color: " + c.ink + "; }");
    add(".kitten-map-title { color: " + c.ink + "; }");
    add(".kitten-map-panel { background-color: alpha(" + c.surface + ", 0.94); border-color: " + c.lilac + "; }");
    add(".kitten-map-fab { background-color: " + c.surfaceHigh + "; color: " + c.primaryInk + "; }");
    add(".kitten-map-fab.active { background-color: " + c.primary + "; color: #FFFFFF; }");
    add(".kitten-map-banner, .kitten-map-waiting { background-color: #3A1F2C; color: #FF9EBB; }");
    add(".kitten-map-frequent { background-color: #3A2A17; color: #FFB870; }");
    add(".kitten-map-inactive { background-color: " + c.surfaceContainer + "; }");
    // The chat search's filters and results on dark surfaces (the chosen filter keeps its accent).
    add("button.chat-search-chip:not(:checked) { background-color: " + c.surface + "; color: " + c.primaryInk + "; }");
    add(".chat-search-card { background-color: " + c.surface + "; border-color: " + c.divider + "; }");
    add(".chat-search-text { color: " + c.ink + "; }");
    // The chat look's option cards (the wallpaper store's panel), dark like the panel they sit on.
    add(".chat-look-card { background-color: alpha(" + c.surfaceHigh + ", 0.9); border-color: " + c.lilac + "; }");
    add(".chat-look-card-title { color: " + c.ink + "; }");
    add(".chat-look-card-subtitle, .chat-look-label { color: " + c.muted + "; }");
    add(".offline-banner.card { background-color: alpha(#E89B00, 0.12); border-color: alpha(#E89B00, 0.4); }");
  }
  return css;
}

AppTheme::AppTheme(AppColours c)
    : colours_(std::move(c)), provider_(Gtk::CssProvider::create()), overrides_(Gtk::CssProvider::create()) {
  provider_->load_from_data(appThemeCss(colours_));
  overrides_->load_from_data(appThemeOverridesCss(colours_));
}

const AppTheme& AppTheme::light(bool pageAnimationsEnabled) {
  static const AppTheme* themes[2] = {nullptr, nullptr};
  auto& t = themes[pageAnimationsEnabled ? 1 : 0];
  if (!t) t = new AppTheme(lightAppColours());
  return *t;
}

const AppTheme& AppTheme::dark() {
  static const AppTheme* t = new AppTheme(darkAppColours());
  return *t;
}

namespace {
const AppTheme* gApplied = nullptr;
}

const AppTheme& AppTheme::applied() { return gApplied ? *gApplied : light(true); }

void AppTheme::apply() const {
  static const AppTheme* installed = nullptr;
  installNoTooltips();
  gApplied = this;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  if (installed == this) return;
  // GTK's own widgets (flat buttons' symbolic icons, entries, menus) take the matching variant,
  // so nothing keeps light-theme ink on a dark page. Only a real change is set: every write of
  // the setting, even of the value it holds, makes GTK reload and re-parse its whole theme
  // (some 30 ms on the way to the first page).
  if (auto settings = Gtk::Settings::get_for_screen(screen)) {
    auto preferDark = settings->property_gtk_application_prefer_dark_theme();
    if (preferDark.get_value() != colours_.dark) preferDark = colours_.dark;
  }
  if (installed) {
    Gtk::StyleContext::remove_provider_for_screen(screen, installed->provider_);
    Gtk::StyleContext::remove_provider_for_screen(screen, installed->overrides_);
  }
  Gtk::StyleContext::add_provider_for_screen(screen, provider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // GTK 3 weighs selectors only within one provider: between two of one priority the one added
  // last wins, and pages add their own light sheets after the theme when first built. The rules
  // that must outrank those sheets therefore sit one priority above them.
  Gtk::StyleContext::add_provider_for_screen(screen, overrides_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  installed = this;
}

}  // namespace vantrel
