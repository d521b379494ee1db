/*
 * Shows the watcher's switch and the choice of how much a notification tells, both driven by the
 * installed controls. Clicks call a setter and leave the page as it is; the status then comes back
 * through the watch callback to sync, which redraws the switch, its subtitle, the content section
 * and the two ticks. The controls have to be installed before the page is built, because the
 * constructor looks for the watch function once. Outside an Ubuntu Touch session the constructor
 * stops early and the widget pointers stay null.
 */
#include "application/screens/settings/notifications/settings_notifications_screen.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// One set of controls for the whole process, created on first use, so it exists whichever of the
// setter and the page comes first. Until something is installed its three functions are empty,
// which is why callers test them.
NotificationWatcherControls& controls() {
  static NotificationWatcherControls c;
  return c;
}

void installNotificationStyles() {
  installStyleSheetOnce(R"css(
    .notif-mark { min-width: 22px; min-height: 22px; border-radius: 11px; border: 2px solid alpha(#6B6390, 0.45);
                  color: transparent; font-weight: 800; font-size: 12px; }
    .notif-mark-on { background-color: #7C6FF0; border-color: #7C6FF0; color: #FFFFFF; }
  )css");
}

// Safe to repeat: GTK ignores adding a class that is present or removing one that is not.
void setClass(Gtk::Widget& w, const char* cls, bool on) {
  auto ctx = w.get_style_context();
  if (on)
    ctx->add_class(cls);
  else
    ctx->remove_class(cls);
}

}  // namespace

// Replaces all three functions together. The setters are looked up at each click and so take
// effect on an open page too, while a page that is already built keeps its old watch.
void setNotificationWatcherControls(NotificationWatcherControls c) { controls() = std::move(c); }

SettingsNotificationsScreen::SettingsNotificationsScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installNotificationStyles();
  set_name(std::string(kPageType));
  // Kept as a member because sync picks its texts long after the constructor has ended.
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(32);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(tr(hu, "Notifications", "Értesítések"), *scroller),
             Gtk::PACK_EXPAND_WIDGET);
  // Only the Ubuntu Touch watcher has settings here; a desktop session gets the title alone.
  if (!isUbuntuTouchSession()) {
    show_all();
    return;
  }

  auto* card = Gtk::make_managed<SettingsCard>();
  // The single space makes the tile create its subtitle label and take the taller height; sync
  // fills in the real text. The value false is likewise a placeholder until the first sync.
  switch_ = Gtk::make_managed<SettingsSwitchTile>(
      *settingsPastelIcon("preferences-system-notifications-symbolic", "BgNotif"),
      *settingsTileTitle(tr(hu, "Notify me when Vantrel is closed", "Értesíts, amikor a Vantrel be van zárva")),
      std::string(" "), false, [](bool on) {
        // The switch springs back after asking, and moves when the new status arrives through
        // sync.
        if (controls().setEnabled) controls().setEnabled(on);
      });
  card->addRow(*switch_);
  column->pack_start(*Gtk::make_managed<SettingsSection>(tr(hu, "Background notifications", "Háttérértesítések"), *card),
                     Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<SettingsCard>();
  // Makes one choice row and hands its tick back through `mark`, which refers to a member of the
  // page. The tick must be assigned before the tile is made, as the tile takes it as its trailing
  // widget. The tap callback copies `includeContent`, since it runs after this lambda's arguments
  // are gone.
  const auto row = [&](bool includeContent, const std::string& title, const std::string& subtitle, const char* icon,
                       const char* key, Gtk::Label*& mark) {
    mark = Gtk::make_managed<Gtk::Label>("✓");
    mark->get_style_context()->add_class("notif-mark");
    return Gtk::make_managed<SettingsListTile>(*settingsPastelIcon(icon, key), *settingsTileTitle(title), subtitle, mark,
                                               [includeContent] {
                                                 if (controls().setContentMode) controls().setContentMode(includeContent);
                                               });
  };
  newOnly_ = row(false, tr(hu, "New message only", "Csak új üzenet"),
                 tr(hu, "Show the sender, but hide the message text", "Mutatja a küldőt, de elrejti az üzenet szövegét"),
                 "format-justify-left-symbolic", "BgNotifNew", newOnlyMark_);
  withContent_ = row(true, tr(hu, "Show message content", "Üzenet tartalmának mutatása"),
                     tr(hu, "Include text or media type (encrypted chats stay private)",
                        "Szöveg vagy médiatípus (a titkosított csevegések privátak maradnak)"),
                     "format-justify-fill-symbolic", "BgNotifBody", withContentMark_);
  content->addRow(*newOnly_);
  content->addDivider();
  content->addRow(*withContent_);
  contentSection_ = Gtk::make_managed<SettingsSection>(tr(hu, "Notification content", "Értesítés tartalma"), *content);
  column->pack_start(*contentSection_, Gtk::PACK_SHRINK);
  show_all();
  // Comes after show_all, which skips a widget with this flag together with its children. From
  // here on a show_all from a parent cannot reveal the section while the watcher is off.
  contentSection_->set_no_show_all(true);
  if (controls().watch) {
    // Subscribed last, as the callback may run at once and sync needs every widget above.
    watch_ = controls().watch([this](const NotificationWatcherView& v) { sync(v); });
  } else {
    // With no controls, the default view draws the page as switched off, with the content section
    // hidden.
    sync({});
  }
}

// False as well when the page has no content rows, since the ticks are null then.
bool SettingsNotificationsScreen::contentRowMarked(bool includeContent) const {
  const Gtk::Label* mark = includeContent ? withContentMark_ : newOnlyMark_;
  return mark && mark->get_style_context()->has_class("notif-mark-on");
}

// Reads the section's own flag, so it is true even if a parent is hidden.
bool SettingsNotificationsScreen::contentSectionShown() const { return contentSection_ && contentSection_->get_visible(); }

// Draws the whole status each time, so the order and number of updates do not matter. It uses the
// switch, the section and the ticks without null tests, and may run only on a page that has them.
void SettingsNotificationsScreen::sync(const NotificationWatcherView& v) {
  const bool hu = hu_;
  // Goes through setValue, which does not call the switch's callback, so showing a status never
  // sends it back as a request.
  switch_->setValue(v.enabled);
  if (auto* sub = switch_->subtitleLabel()) {
    // `running` counts only together with `enabled`: enabled and running gives the first text,
    // enabled alone the second, and a disabled watcher the description, even if its helper is
    // still running.
    sub->set_text(v.enabled && v.running ? tr(hu, "Helper running", "A segéd fut")
                  : v.enabled            ? tr(hu, "On — starts when you leave the app", "Be — kilépéskor indul")
                                         : tr(hu,
                                   "Keeps a small always-on listener so you still get Lomiri notifications after you "
                                   "close the app. Uses a little extra battery while online.",
                                   "Egy kis mindig futó figyelőt tart életben, így az app bezárása után is megkapod a "
                                   "Lomiri értesítéseket. Online állapotban kissé több akkumulátort használ."));
  }
  contentSection_->set_visible(v.enabled);
  // The two ticks take opposite values, so exactly one is on after each sync.
  setClass(*newOnlyMark_, "notif-mark-on", !v.includeContent);
  setClass(*withContentMark_, "notif-mark-on", v.includeContent);
}

}  // namespace vantrel
