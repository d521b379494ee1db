/*
 * Builds the administrator menu from a fixed table and keeps it in step with the signed-in user's
 * role. The constructor sets up the bar, a dash and an empty card holder, then listens to the
 * session; each change runs rebuild(), which discards the old list, shows either the dash or the
 * cards, and for an admin makes a button for each table row. A click pushes the page named in that
 * row. The list is owned by the screen, while the row pointers only borrow from it and die with
 * each rebuild.
 */
#include "application/screens/admin/settings_admin_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_bar_back.h"

namespace vantrel {

namespace {

// One menu entry. The fields point at string literals, so the pointers stay valid for the whole
// run.
struct AdminRow {
  const char* icon;
  const char* en;
  const char* hu;
  const char* subtitleEn;
  const char* subtitleHu;
  const char* pageType;
};

// The menu's rows in its order; only those whose pages exist in this client.
const std::vector<AdminRow>& adminRows() {
  // Built on the first call and then shared. Rows of one card must stand together: rebuild() opens
  // a new card whenever the seasonal row follows or precedes another kind.
  static const std::vector<AdminRow> rows = {
      {"system-users-symbolic", "Users", "Felhasználók", "Add, deactivate, and promote accounts",
       "Felhasználók hozzáadása, deaktiválása és kinevezése", "AdminScreen"},
      {"emblem-default-symbolic", "Feature switches", "Funkciókapcsolók", "Turn modules on or off for everyone",
       "Modulok ki-be kapcsolása mindenkinek", "AdminFeatureFlagsScreen"},
      {"action-unavailable-symbolic", "Client cutoff", "Kliens kizárás", "Block Vantrel builds older than a version",
       "Régi Vantrel verziók letiltása", "AdminClientCutoffScreen"},
      {"preferences-desktop-wallpaper-symbolic", "Manage wallpapers", "Hátterek kezelése",
       "Upload, organize, move, and delete store wallpapers", "Feltöltés, rendezés, áthelyezés és törlés a háttérboltban",
       "AdminWallpapersScreen"},
      {"face-smile-symbolic", "Manage stickers", "Matricák kezelése", "Upload into packs, rename groups, or delete stickers",
       "Feltöltés csomagba, átnevezés, vagy matricák törlése", "AdminStickersScreen"},
      {"bookmark-new-symbolic", "Sticker labels", "Matrica címkék", "Teach Orlaine what each sticker means",
       "Tanítsd meg Orlainének, mit jelentenek a matricák", "StickerLabelsScreen"},
      {"system-run-symbolic", "Orlaine raw responses", "Orlaine nyers válaszok", "Failures, timing, tool calls",
       "Hibák, időzítés, eszközhívások", "OrlaineDebugScreen"},
      {"emblem-synchronizing-symbolic", "Server crash reports", "Szerver összeomlási jelentések",
       "Browse uploaded errors from all devices", "Minden eszközről feltöltött hibák böngészése", "AdminCrashReportsScreen"},
      {"phone-symbolic", "UT remote debug", "UT remote debug", "field logs (DPI / keyboard) — temporary",
       "field logs (DPI / keyboard) — temporary", "AdminUtRemoteDebugScreen"},
      {"starred-symbolic", "Seasonal preview", "Ünnepi előnézet", "Try holiday decorations for 60 seconds",
       "Ünnepi díszítés kipróbálása 60 másodpercig", "AdminSeasonalPreviewScreen"},
  };
  return rows;
}

void ensureStyles() {
  // Each card has a 16 px margin on all sides; dropping the second card's top margin keeps the gap
  // at 16 instead of 32.
  installStyleSheetOnce(R"css(
    .settings-admin-card { border-radius: 14px; background-color: alpha(currentColor, 0.05); margin: 16px; }
    .settings-admin-card.second { margin-top: 0; }
    .settings-admin-row { padding: 10px 14px; border-radius: 14px; }
    .settings-admin-subtitle { opacity: 0.7; font-size: 12px; }
  )css");
}

// Returns a managed button, which belongs to the container the caller packs it into.
Gtk::Button* navRow(const AdminRow& r, bool hu) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("settings-admin-row");
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(r.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* title = Gtk::make_managed<Gtk::Label>(hu ? r.hu : r.en);
  title->set_xalign(0);
  auto* subtitle = Gtk::make_managed<Gtk::Label>(hu ? r.subtitleHu : r.subtitleEn);
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  subtitle->get_style_context()->add_class("settings-admin-subtitle");
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  line->pack_start(*icon, Gtk::PACK_SHRINK);
  // The texts take all spare width, which pushes the chevron to the right edge and gives the
  // subtitle room to wrap.
  line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  line->pack_end(*chevron, Gtk::PACK_SHRINK);
  button->add(*line);
  // The click handler holds its own copy of the type and needs neither the row nor the screen.
  const std::string type = r.pageType;
  button->signal_clicked().connect([type] { pushAppPage(appNavigator(), AppPage{type, {}}).detach(); });
  return button;
}

}  // namespace

SettingsAdminScreen::SettingsAdminScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), scope_(appProviderContainer()) {
  ensureStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  const bool hu = AppLocalizations::of().isHungarian();
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  title_.set_text(hu ? "Adminisztrátor" : "Administrator");
  title_.get_style_context()->add_class("app-bar-title");
  bar->pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  dash_.set_text("\u2014");
  // The visibility of the dash and the card is decided in rebuild(). Without this flag, the
  // show_all() below or one from the window would show both at once.
  dash_.set_no_show_all(true);
  pack_start(dash_, Gtk::PACK_EXPAND_WIDGET);
  card_.set_valign(Gtk::ALIGN_START);
  card_.set_no_show_all(true);
  pack_start(card_, Gtk::PACK_SHRINK);
  scope_.listen(sessionProvider, [this](const SessionState*, const SessionState&) { rebuild(); });
  // Fills the menu for the session as it stands now; the listener serves later changes.
  rebuild();
  show_all();
}

// The list is not a managed widget: the unique_ptr deletes it. It is taken out of the card first,
// while both still exist.
SettingsAdminScreen::~SettingsAdminScreen() {
  if (list_) card_.remove(*list_);
}

// Starts from nothing each time. The old list leaves the card before the assignment below destroys
// it.
void SettingsAdminScreen::rebuild() {
  if (list_) card_.remove(*list_);
  list_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);  // its rows go with it
  card_.pack_start(*list_, Gtk::PACK_SHRINK);
  // These pointers lead to buttons that were destroyed with the old list, so they go before
  // anything can read them. Clearing ahead of the role check also leaves rowTitles() empty for
  // someone who is not an admin.
  rows_.clear();
  const auto& me = scope_.read(sessionProvider).me;
  // No signed-in user counts as not an admin; the null test has to come before the role is read.
  const bool admin = me && me->role == "admin";  // exactly "admin"
  dash_.set_visible(!admin);
  card_.set_visible(admin);
  // An empty list stays in the card here, so the next rebuild and the destructor find the same
  // state as for an admin.
  if (!admin) return;
  const bool hu = AppLocalizations::of().isHungarian();
  // Two cards 16 apart: the seasonal preview alone in the second.
  auto newCard = [this](bool second) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->get_style_context()->add_class("settings-admin-card");
    if (second) card->get_style_context()->add_class("second");
    list_->pack_start(*card, Gtk::PACK_SHRINK);
    return card;
  };
  Gtk::Box* card = nullptr;
  bool seasonalCard = false;
  for (const auto& r : adminRows()) {
    // Compared as a string_view because == on two char pointers would compare addresses, not text.
    const bool seasonal = std::string_view(r.pageType) == "AdminSeasonalPreviewScreen";
    // The first row finds no card and opens one without the "second" class. The next eight rows go
    // into it, each after a separator, and the seasonal row differs, so it opens the second card.
    if (!card || seasonal != seasonalCard) {
      card = newCard(card != nullptr);
      seasonalCard = seasonal;
    } else {
      card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    }
    auto* button = navRow(r, hu);
    card->pack_start(*button, Gtk::PACK_SHRINK);
    // Stored under the title in the language shown, so row() has to be asked with that same text.
    rows_.emplace_back(hu ? r.hu : r.en, button);
  }
  // The card keeps out of the window's show_all (it shows only for admins), and so would its
  // rows: they are shown here.
  list_->show_all();
}

std::vector<std::string> SettingsAdminScreen::rowTitles() const {
  std::vector<std::string> out;
  for (const auto& [title, button] : rows_) out.push_back(title);
  return out;
}

// The button belongs to the current list: the pointer is valid only until the next rebuild and
// should not be kept across a session change.
Gtk::Button* SettingsAdminScreen::row(const std::string& title) const {
  for (const auto& [t, button] : rows_)
    if (t == title) return button;
  return nullptr;
}

}  // namespace vantrel
