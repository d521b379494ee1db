/*
 * Builds the language page: three rows in a card, each with a badge or icon, a title, a subtitle
 * and a tick. A tap sends the row's language to the provider's notifier and changes nothing on the
 * page. The watch on that provider then calls sync, which moves the highlight, so the page shows
 * the provider's choice rather than the last tap. Rows, titles and ticks sit in arrays indexed by
 * the number of the AppLanguage value. The texts are chosen once, during construction.
 */
#include "application/screens/settings/language/language_settings_screen.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/app_provider_container.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// The tick is transparent by default and turns white with language-mark-on. The badge rule for the
// current row names two classes, so it wins over the single-class colours of the two letter
// badges.
void installLanguageStyles() {
  installStyleSheetOnce(R"css(
    .language-row-current { background-color: alpha(#7C6FF0, 0.08); }
    .language-row-current .settings-tile-title { font-weight: 800; color: #7C6FF0; }
    .language-badge { border-radius: 14px; min-width: 46px; min-height: 46px; font-weight: 800; font-size: 14px; }
    .language-badge-en { background-color: #E3EEFD; color: #2F6FD0; }
    .language-badge-hu { background-color: #E2F6EC; color: #23945F; }
    .language-row-current .language-badge { background-color: alpha(#7C6FF0, 0.18); color: #7C6FF0; }
    .language-mark { min-width: 22px; min-height: 22px; border-radius: 11px; border: 2px solid alpha(#6B6390, 0.45);
                     color: transparent; font-weight: 800; font-size: 12px; }
    .language-mark-on { background-color: #7C6FF0; border-color: #7C6FF0; color: #FFFFFF; }
  )css");
}

// `tone` is the second style class, the one that gives the badge its colours.
Gtk::Label* letterBadge(const char* letters, const char* tone) {
  auto* badge = Gtk::make_managed<Gtk::Label>(letters);
  badge->get_style_context()->add_class("language-badge");
  badge->get_style_context()->add_class(tone);
  badge->set_size_request(46, 46);
  return badge;
}

}  // namespace

LanguageSettingsScreen::LanguageSettingsScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installLanguageStyles();
  set_name(std::string(kPageType));
  const bool hu = AppLocalizations::of().isHungarian();
  title_ = tr(hu, "Language", "Nyelv");
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling the column has to fit the page's width, so long texts must wrap
  // instead of asking for more room.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(32);
  auto* intro = Gtk::make_managed<Gtk::Label>(tr(hu, "Menus, messages, and notifications follow this language",
                                                 "A menük, üzenetek és értesítések ezen a nyelven jelennek meg"));
  intro->get_style_context()->add_class("settings-tile-subtitle");
  intro->set_xalign(0);
  intro->set_line_wrap(true);
  intro->set_max_width_chars(1);  // wraps at the column's width
  intro->set_margin_start(6);
  column->pack_start(*intro, Gtk::PACK_SHRINK);

  struct Choice {
    AppLanguage value;
    std::string title;
    std::string subtitle;
    Gtk::Widget* leading;
  };
  const Choice choices[] = {
      {AppLanguage::system, tr(hu, "System default", "Rendszer alapértelmezett"),
       tr(hu, "Matches your device language", "A készülék nyelvéhez igazodik"),
       settingsPastelIcon("phone-symbolic", "LanguageSystem")},
      {AppLanguage::en, tr(hu, "English", "Angol"), "English", letterBadge("EN", "language-badge-en")},
      {AppLanguage::hu, tr(hu, "Hungarian", "Magyar"), "Magyar", letterBadge("HU", "language-badge-hu")},
  };
  auto* card = Gtk::make_managed<SettingsCard>();
  for (const auto& c : choices) {
    // The enum's number is the index here, in row() and in sync, so the values must stay within 0
    // to 2, one for each row. A fourth language needs larger arrays and a longer loop in sync as
    // well.
    const int i = static_cast<int>(c.value);
    titles_[i] = settingsTileTitle(c.title);
    // Every row carries the tick and its style class decides whether it is seen, so the texts keep
    // their width when the choice moves.
    marks_[i] = Gtk::make_managed<Gtk::Label>("✓");
    marks_[i]->get_style_context()->add_class("language-mark");
    // Copied out because the callback outlives both `c` and the choices array.
    const AppLanguage value = c.value;
    rows_[i] = Gtk::make_managed<SettingsListTile>(*c.leading, *titles_[i], c.subtitle, marks_[i], [value] {
      // Started and not waited for; the highlight follows when the provider reports the new
      // language.
      platform::state::notifierOf(appProviderContainer(), appLanguageProvider).setLanguage(value).detach();
    });
    // The divider goes above each row but the first, which relies on the system choice having the
    // number 0.
    if (i > 0) card->addDivider();
    card->addRow(*rows_[i]);
  }
  column->pack_start(*Gtk::make_managed<SettingsSection>(title_, *card), Gtk::PACK_SHRINK);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(title_, *scroller), Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The watch returns the present value, which sync applies at once, and its callback handles
  // later changes. It has to come last, since sync uses all the rows and ticks.
  sync(scope_.watch(appLanguageProvider, [this](AppLanguage l) { sync(l); }));
}

// Goes through all three rows and clears the two others, so it needs no record of the previous
// choice and can be repeated with the same language. For a value numbered 1 the second row gains
// both classes and the first and third lose them.
void LanguageSettingsScreen::sync(AppLanguage current) {
  highlighted_ = current;
  for (int i = 0; i < 3; ++i) {
    const bool on = i == static_cast<int>(current);
    auto row = rows_[i]->get_style_context();
    auto mark = marks_[i]->get_style_context();
    if (on) {
      row->add_class("language-row-current");
      mark->add_class("language-mark-on");
    } else {
      row->remove_class("language-row-current");
      mark->remove_class("language-mark-on");
    }
  }
}

}  // namespace vantrel
