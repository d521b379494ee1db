/*
 * Shows the cat settings as sections of switches, links and pickers, and hands each change to the
 * notifier that holds the value. Every listener leads to rebuild(), which takes a Key of the shown
 * values and makes the column anew only when it differs from built_. Tracking settings are sent by
 * patchOne(), while the other switches call their own notifier. The members that point at rows,
 * switches and buttons last only until the next rebuild, so code that resumes after an await must
 * look at them again. Providers hold the values; the widgets only mirror them.
 */
#include "application/screens/pets/settings_kitten_screen.h"

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/image.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinner.h>

#include <ctime>

#include "application/core/assistant/orlaine_settings_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/pet_health/vetrane_prefs.h"
#include "application/core/pets/kitten_home_classic_layout.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/kitten_label_zone_texts.h"
#include "application/l10n/kitten_zone_texts.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

std::string t(KittenZoneText k) { return kittenZoneText(k); }

// Detached, so opening the page is not held in this screen's tasks_.
void openPage(const char* type) { pushAppPage(appNavigator(), AppPage{type, {}}).detach(); }

// These words are both the ids of the drop-down's entries and the values sent as
// "mapHomeSnapMode", so the three places must agree. defaultSnap leaves the switch for the last
// return, which also serves a value outside the enum. Without a default label the compiler can
// warn about a new enumerator.
const char* snapWire(KittenMapHomeSnapMode m) {
  switch (m) {
    case KittenMapHomeSnapMode::off: return "off";
    case KittenMapHomeSnapMode::staleOnly: return "stale_only";
    case KittenMapHomeSnapMode::defaultSnap: break;
  }
  return "default";
}

}  // namespace

// Writes the moment in local time with three decimals when the microseconds are whole
// milliseconds, else with six. A remainder of 250000 gives ".250", 250125 gives ".250125" and 0
// gives ".000".
std::string formatKittenSnoozeInstant(Timestamp at) {
  // floor rounds down before 1970 too, so the remainder is never negative: 0.25 seconds before the
  // epoch becomes second -1 with 750000 left over.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(at);
  const auto micros = (at - seconds).count();
  const std::time_t tt = std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(seconds));
  std::tm local{};
  // Fills the caller's own struct, unlike localtime(), whose result is shared.
  localtime_r(&tt, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  char frac[24];
  if (micros % 1000 == 0) std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(micros / 1000));
  else std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(micros));
  return std::string(buf) + frac;
}

SettingsKittenScreen::SettingsKittenScreen()
    : SettingsPageFrame(std::string(kPageType), t(KittenZoneText::settingsTitle)), scope_(appProviderContainer()) {
  // Takes any arguments, so one lambda serves providers of different types.
  auto again = [this](const auto&...) { rebuild(); };
  scope_.listen(kittenTrackingProvider, again);
  scope_.listen(sessionProvider, again);
  scope_.listen(vetraneShowHealthProvider, again);
  scope_.listen(kittenHomeClassicLayoutProvider, again);
  scope_.listen(kittenDangerPanelProvider, again);
  scope_.listen(orlaineSettingsProvider, again);
  rebuild();
  show_all();
  // After the first frame a founder's switch asks for the server's value.
  Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
    // The expiry test must stand first, because currentKey() already reads members.
    if (life.expired() || !currentKey().founder) return;
    tasks_.spawn(platform::state::notifierOf(scope_.container(), orlaineSettingsProvider).loadIfNeeded());
  });
}

KittenTrackingNotifier& SettingsKittenScreen::tracker() {
  return platform::state::notifierOf(scope_.container(), kittenTrackingProvider);
}

// Holds everything rebuild() draws from the providers. A new row that shows another value needs a
// field here, or a change of that value would leave the old row standing. A push that only moves a
// cat gives an equal Key.
SettingsKittenScreen::Key SettingsKittenScreen::currentKey() {
  const auto& s = scope_.read(kittenTrackingProvider);
  const auto& me = scope_.read(sessionProvider).me;
  return Key{.available = s.serverEnabled && s.hasAccess,
             .trackingEnabled = s.trackingEnabled,
             .homeCard = s.homeCardEnabled,
             .alerts = s.geofenceAlertsEnabled,
             .liveOnly = s.geofenceAlertsLiveOnly,
             .rawGps = s.mapUseRawGps,
             .founder = me && me->isFounder,
             .health = scope_.read(vetraneShowHealthProvider),
             .classic = scope_.read(kittenHomeClassicLayoutProvider),
             .danger = scope_.read(kittenDangerPanelProvider),
             .weeklyPro = scope_.read(orlaineSettingsProvider).weeklyHealthSummaryPro,
             .snapMode = static_cast<int>(s.mapHomeSnapMode),
             .snoozed = s.alertSnoozeUntil};
}

void SettingsKittenScreen::rebuild() {
  // Pushes of the pets come every few seconds: rows are rebuilt only when what they show changed.
  const Key key = currentKey();
  // Leaving here keeps the widgets too, so an open drop-down or snooze menu is not torn down by a
  // push that changes nothing shown.
  if (built_ == key) return;
  built_ = key;
  // Removed managed widgets stay alive unless deleted.
  for (auto* child : column().get_children()) {
    column().remove(*child);
    delete child;
  }
  // These pointed into the column just deleted. They are emptied before anything can return, since
  // updateZones() may resume later and test them.
  switches_.clear();
  rows_.clear();
  snoozeItems_.clear();
  snap_ = nullptr;
  snooze_ = nullptr;
  spinner_ = nullptr;
  // Without server support or access the page is a single dash. The maps stay empty then, so
  // switchFor() and rowNamed() give nullptr.
  onlyDash_ = !key.available;
  if (onlyDash_) {
    auto* dash = Gtk::make_managed<Gtk::Label>("—");
    dash->set_margin_top(48);
    addBlock(*dash);
    column().show_all();
    return;
  }

  // settingKey serves twice: as the name in switches_ and as the key of the patch. The handler
  // keeps the bare pointer, so callers must pass a string literal or something that lives as long.
  // The helper itself captures by reference and is used only within this call.
  auto patchRow = [&](const char* icon, const char* iconKey, KittenZoneText title, std::optional<KittenZoneText> sub,
                      const char* settingKey, bool value) {
    auto* row = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon(icon, iconKey), *settingsTileTitle(t(title)), sub ? std::optional(t(*sub)) : std::nullopt, value,
        [this, settingKey](bool on) { tasks_.spawn(patchOne(settingKey, on)); });
    switches_[settingKey] = row;
    return row;
  };
  // For switches whose value is not a tracking setting: name is only the key in switches_, and the
  // change goes to the given function instead of patchOne().
  auto localRow = [&](const char* icon, const char* iconKey, KittenZoneText title, KittenZoneText sub, const char* name,
                      bool value, std::function<void(bool)> set) {
    auto* row = Gtk::make_managed<SettingsSwitchTile>(*settingsPastelIcon(icon, iconKey), *settingsTileTitle(t(title)),
                                                      t(sub), value, std::move(set));
    switches_[name] = row;
    return row;
  };
  // The page's type name is also the row's name in rows_, and it is kept as a bare pointer, so it
  // too must be a literal.
  auto navRowTo = [&](const char* icon, KittenZoneText title, std::optional<KittenZoneText> sub, const char* page) {
    auto* row = Gtk::make_managed<SettingsNavTile>(icon, t(title), sub ? std::optional(t(*sub)) : std::nullopt,
                                                   [page] { openPage(page); });
    rows_[page] = row;
    return row;
  };

  std::vector<Gtk::Widget*> health;
  if (key.health) health.push_back(navRowTo("emblem-favorite-symbolic", KittenZoneText::healthRecords,
                                            KittenZoneText::kittensHealth, "KittenHealthListScreen"));
  health.push_back(patchRow("view-list-symbolic", "KittenHomeCard", KittenZoneText::homeCard, KittenZoneText::homeCardSubtitle,
                            "homeCardEnabled", key.homeCard));
  health.push_back(localRow("view-grid-symbolic", "KittenHomeClassic", KittenZoneText::classicLayout,
                            KittenZoneText::classicLayoutSubtitle, "classicLayout", key.classic, [this](bool on) {
                              platform::state::notifierOf(scope_.container(), kittenHomeClassicLayoutProvider).setEnabled(on);
                            }));
  health.push_back(localRow("dialog-warning-symbolic", "KittenDangerPanel", KittenZoneText::dangerPanel,
                            KittenZoneText::dangerPanelSubtitle, "dangerPanel", key.danger, [this](bool on) {
                              platform::state::notifierOf(scope_.container(), kittenDangerPanelProvider).setEnabled(on);
                            }));
  addSection(t(KittenZoneText::sectionHealth), health);

  std::vector<Gtk::Widget*> tracking;
  if (key.trackingEnabled)
    tracking.push_back(navRowTo("find-location-symbolic", KittenZoneText::openTracking, KittenZoneText::openTrackingSubtitle,
                                "KittenTrackingScreen"));
  tracking.push_back(patchRow("network-wireless-symbolic", "KittenEnableTracking", KittenZoneText::enableTracking, std::nullopt,
                              "trackingEnabled", key.trackingEnabled));
  // With tracking off the section is just the enabling switch, which stays so that tracking can be
  // turned on again.
  if (key.trackingEnabled) {
    tracking.push_back(navRowTo("bookmark-new-symbolic", KittenZoneText::labelZones, KittenZoneText::labelZonesSubtitle,
                                "KittenLabelZonesScreen"));
    if (key.founder) {
      tracking.push_back(navRowTo("go-home-symbolic", KittenZoneText::houseRow, KittenZoneText::houseRowSubtitle,
                                  "KittenHouseGeofenceScreen"));
      tracking.push_back(navRowTo("system-users-symbolic", KittenZoneText::viewersRow, std::nullopt, "KittenViewersScreen"));
    }
    // The zone refresh: a spinner while it runs, which no second tap can start again.
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    spinner_->set_size_request(22, 22);
    // column().show_all() at the end would otherwise reveal the spinner at rest; updating_ alone
    // decides whether it is seen.
    spinner_->set_no_show_all(true);
    auto* update = Gtk::make_managed<SettingsListTile>(
        *settingsPastelIcon("view-refresh-symbolic", "KittenGeofenceUpdate"), *settingsTileTitle(t(KittenZoneText::updateGeofences)),
        t(KittenZoneText::updateGeofencesSubtitle), spinner_, [this] { tasks_.spawn(updateZones()); });
    rows_["updateGeofences"] = update;
    tracking.push_back(update);
    tracking.push_back(patchRow("dialog-information-symbolic", "KittenGeofenceAlerts", KittenZoneText::geofenceAlerts,
                                std::nullopt, "geofenceAlertsEnabled", key.alerts));
    tracking.push_back(patchRow("media-record-symbolic", "KittenAlertsLiveOnly", KittenZoneText::alertsLiveOnly, std::nullopt,
                                "geofenceAlertsLiveOnly", key.liveOnly));
    tracking.push_back(patchRow("mark-location-symbolic", "KittenMapRawGps", KittenZoneText::rawGps,
                                KittenZoneText::rawGpsSubtitle, "mapUseRawGps", key.rawGps));
    // The snap choice is offered only while raw GPS is off, so snap_ is null otherwise.
    if (!key.rawGps) {
      snap_ = Gtk::make_managed<Gtk::ComboBoxText>();
      snap_->append("default", t(KittenZoneText::snapDefault));
      snap_->append("off", t(KittenZoneText::snapOff));
      snap_->append("stale_only", t(KittenZoneText::snapStaleOnly));
      // Chosen before the changed handler is connected, so filling the drop-down sends nothing.
      snap_->set_active_id(snapWire(static_cast<KittenMapHomeSnapMode>(key.snapMode)));
      snap_->set_valign(Gtk::ALIGN_CENTER);
      // The choices' texts are long: the drop-down keeps a narrow width and ellipsizes them, so
      // the row never widens the page.
      for (auto* cell : snap_->get_cells())
        if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
          text->property_ellipsize() = Pango::ELLIPSIZE_END;
          text->property_width_chars() = 10;
        }
      snap_->signal_changed().connect([this] {
        const std::string id = snap_->get_active_id();
        const auto& s = scope_.read(kittenTrackingProvider);
        // Skips an empty choice and one that equals the present state, which is read now and not
        // taken from the Key of the last rebuild: with the mode at off, picking "off" makes no
        // request.
        if (id.empty() || id == snapWire(s.mapHomeSnapMode)) return;
        tasks_.spawn(patchOne("mapHomeSnapMode", id));
      });
      auto* row = Gtk::make_managed<SettingsListTile>(*settingsPastelIcon("go-home-symbolic", "KittenMapHomeSnap"),
                                                      *settingsTileTitle(t(KittenZoneText::indoorSnap)),
                                                      t(KittenZoneText::indoorSnapSubtitle), snap_);
      rows_["indoorSnap"] = row;
      tracking.push_back(row);
    }
    snooze_ = Gtk::make_managed<Gtk::Button>();
    snooze_->set_image(*Gtk::make_managed<Gtk::Image>("alarm-symbolic", Gtk::ICON_SIZE_BUTTON));
    snooze_->set_relief(Gtk::RELIEF_NONE);
    snooze_->set_valign(Gtk::ALIGN_CENTER);
    snooze_->set_tooltip_text(t(KittenZoneText::snoozeAlerts));
    snooze_->signal_clicked().connect([this] { openSnoozeMenu(); });
    auto* row = Gtk::make_managed<SettingsListTile>(
        *settingsPastelIcon("alarm-symbolic", "KittenSnoozeAlerts"), *settingsTileTitle(t(KittenZoneText::snoozeAlerts)),
        key.snoozed ? t(KittenZoneText::snoozedUntil) + formatKittenSnoozeInstant(*key.snoozed) : t(KittenZoneText::notSnoozed),
        snooze_);
    rows_["snooze"] = row;
    tracking.push_back(row);
  }
  addSection(t(KittenZoneText::sectionTracking), tracking);
  if (key.founder) {
    // Shown at once; the notifier puts it back when the server does not take it.
    auto* weekly = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon("starred-symbolic", "OrlaineWeeklyPro"), *settingsTileTitle(kittenLabelText(KittenLabelText::weeklyPro)),
        kittenLabelText(key.weeklyPro ? KittenLabelText::weeklyProOn : KittenLabelText::weeklyProOff), key.weeklyPro,
        [this](bool on) {
          // This value belongs to another provider, so it does not pass through patchOne() or
          // patching_.
          tasks_.spawn(platform::state::notifierOf(scope_.container(), orlaineSettingsProvider).setWeeklyHealthSummaryPro(on));
        });
    switches_["weeklyHealthSummaryPro"] = weekly;
    addSection(kittenLabelText(KittenLabelText::founderSection), {weekly});
  }
  column().show_all();
  if (spinner_) spinner_->set_visible(updating_);
}

void SettingsKittenScreen::openSnoozeMenu() {
  // There is no button to hang the menu on while tracking is off or the page shows only the dash.
  if (!snooze_) return;
  auto* popover = Gtk::make_managed<Gtk::Popover>(*snooze_);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  snoozeItems_.clear();
  // The number is the length in minutes, and 0 marks the choice without one: the one-hour entry
  // calls snooze(60), the last entry calls snooze(std::nullopt, true).
  const std::pair<KittenZoneText, int> items[] = {{KittenZoneText::minutes5, 5},
                                                  {KittenZoneText::minutes10, 10},
                                                  {KittenZoneText::minutes30, 30},
                                                  {KittenZoneText::hour1, 60},
                                                  {KittenZoneText::untilEndOfToday, 0}};
  for (const auto& [label, minutes] : items) {
    auto* item = Gtk::make_managed<Gtk::Button>(t(label));
    item->set_relief(Gtk::RELIEF_NONE);
    item->set_size_request(-1, 48);
    // minutes is copied into the handler because the loop's binding ends long before the click.
    item->signal_clicked().connect([this, popover, minutes = minutes] {
      popover->popdown();
      if (minutes > 0) tasks_.spawn(tracker().snooze(minutes));
      else tasks_.spawn(tracker().snooze(std::nullopt, true));
    });
    // Filed under the visible text, so snoozeItem() has to be asked with the label in the language
    // shown.
    snoozeItems_[t(label)] = item;
    box->pack_start(*item, Gtk::PACK_SHRINK);
  }
  popover->add(*box);
  box->show_all();
  popover->popup();
}

// Both parameters are taken by value, because a coroutine's copies live through the await while a
// caller's references might not.
platform::Task<void> SettingsKittenScreen::patchOne(std::string key, nlohmann::json value) {
  // One change of a key at a time: a click on a row's switch reaches the row as well, and the
  // switch shows the new value only once the server answered.
  if (!patching_.insert(key).second) co_return;
  // The patch holds just the one key, for example {"mapUseRawGps":true}.
  nlohmann::json change = nlohmann::json::object();
  change[key] = std::move(value);
  auto call = tracker().patchSettings(std::move(change));
  co_await platform::guarded(lifetime_, std::move(call));
  // Opens the key for the next change. Other keys were never held up: "homeCardEnabled" and
  // "mapUseRawGps" can be on their way together.
  patching_.erase(key);
}

platform::Task<void> SettingsKittenScreen::updateZones() {
  // Tested as well as the row's sensitivity, because a rebuild during the request puts a new row
  // in place of the insensitive one.
  if (updating_) co_return;
  updating_ = true;
  if (spinner_) {
    spinner_->show();
    spinner_->start();
  }
  // The index operator adds a null entry when the row is missing, hence the test of the pointer.
  if (auto* row = rows_["updateGeofences"]) row->set_sensitive(false);
  const auto count = co_await platform::guarded(lifetime_, tracker().loadGeofences(true));
  updating_ = false;
  // Tested afresh, since a rebuild during the await may have replaced the spinner or, with
  // tracking turned off, left none.
  if (spinner_) {
    spinner_->stop();
    spinner_->hide();
  }
  if (auto* row = rows_["updateGeofences"]) row->set_sensitive(true);
  // No value means the refresh failed, while a count of 0 is still a success and is reported as
  // such.
  if (!count) AppToast::show(this, t(KittenZoneText::couldNotUpdateGeofences), AppToastKind::error);
  else AppToast::show(this, std::to_string(*count) + t(KittenZoneText::zonesUpdated), AppToastKind::success);
}

// Keys are the setting names, such as "mapUseRawGps", and the local names, such as
// "classicLayout". The result is good until the next rebuild.
SettingsSwitchTile* SettingsKittenScreen::switchFor(const std::string& key) {
  const auto it = switches_.find(key);
  return it == switches_.end() ? nullptr : it->second;
}

// Links go by their page's type name, the others by "updateGeofences", "indoorSnap" and "snooze".
// A row that is not shown gives nullptr.
SettingsListTile* SettingsKittenScreen::rowNamed(const std::string& name) {
  const auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : it->second;
}

// Finds nothing until the menu has been opened, and again after a rebuild, which empties the map.
Gtk::Button* SettingsKittenScreen::snoozeItem(const std::string& label) {
  const auto it = snoozeItems_.find(label);
  return it == snoozeItems_.end() ? nullptr : it->second;
}

// Empty when the snooze row is absent or has no subtitle label.
std::string SettingsKittenScreen::snoozeSubtitle() const {
  const auto it = rows_.find("snooze");
  if (it == rows_.end() || !it->second->subtitleLabel()) return {};
  return it->second->subtitleLabel()->get_text();
}

}  // namespace vantrel
