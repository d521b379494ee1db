/*
 * Builds the diagnostics page: device figures, switches for the performance HUD, telemetry and
 * scan debugging, links to further pages, and two cards filled from the server. The constructor
 * lays everything out once, then starts loadServerCards without waiting for it. Switches write to
 * their providers, and watches carry provider values back to the tiles. A refresh re-reads the
 * device figures and loads the server cards again; generation_ makes an overtaken load drop its
 * answer, and lifetime_ guards the waits against the page going away. With the diagnostic menu
 * disabled only a placeholder is built.
 */
#include "application/screens/diagnostics/debug_screen.h"

#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/diagnostics/diagnostic_prefs.h"
#include "application/core/diagnostics/live_perf_monitor.h"
#include "application/core/data/state_io.h"
#include "application/core/data/users_notifier.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/screens/diagnostics/debug_screen_cards.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/transport/device_info.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "platform/async/errors.h"
#include "application/widgets/shell/desktop_back.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

void installDebugStyles() {
  installStyleSheetOnce(R"css(
    .debug-card-body { padding: 14px 16px; }
    .debug-card-title { font-size: 16px; font-weight: 700; }
    .debug-key { color: alpha(@theme_fg_color, 0.65); font-size: 12px; }
    .debug-value { font-family: monospace; font-size: 12px; }
    .debug-note { font-size: 11px; color: alpha(@theme_fg_color, 0.55); }
  )css");
}

void open(const char* type) { pushAppPage(appNavigator(), AppPage{type, {}}).detach(); }

// Returns the row and not the card around it, so callers can keep the part that reacts to a click.
// The lambda stores the pageType pointer without copying the text, so it must outlive the row; the
// string literals passed here do. The row's name is built from it too, for example
// "debug-row-IssueLogScreen".
Gtk::Widget* navCard(Gtk::Box& column, const char* icon, const std::string& title, const std::string& subtitle,
                     const char* pageType) {
  auto* card = Gtk::make_managed<SettingsCard>();
  auto* row = Gtk::make_managed<SettingsNavTile>(icon, title, subtitle, [pageType] { open(pageType); });
  row->set_name(std::string("debug-row-") + pageType);
  card->addRow(*row);
  column.pack_start(*card, Gtk::PACK_SHRINK);
  return row;
}

}  // namespace

DebugScreen::DebugScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  installDebugStyles();
  set_name(std::string(kPageType));
  get_style_context()->add_class("app-page");
  // Read once, so the labels built here keep their language for as long as the page is open.
  const bool hu = AppLocalizations::of().isHungarian();
  const auto& flags = scope_.read(appFeatureFlagsProvider);
  const std::string title = tr(hu, "Diagnostic", "Diagnosztika");
  // Leaves early with a dash as the page's body. No provider is watched, no monitor listener is
  // added and no request is sent, so the code after this block may rely on the menu being enabled.
  if (!flags.diagnosticMenuEnabled) {
    pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *Gtk::make_managed<Gtk::Label>("\u2014")),
               Gtk::PACK_EXPAND_WIDGET);
    back_ = std::make_unique<DesktopBack>(*this);
    show_all();
    return;
  }

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(32);

  // This device.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    body->get_style_context()->add_class("debug-card-body");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    head->pack_start(*settingsPastelIcon("phone-symbolic", "DeviceDiag"), Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(tr(hu, "This device", "Ez az eszköz"));
    name->get_style_context()->add_class("debug-card-title");
    name->set_xalign(0);
    head->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*head, Gtk::PACK_SHRINK);
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(6);
    grid->set_column_spacing(14);
    int r = 0;
    // The value labels are members while the key labels are local, because readDeviceFigures
    // rewrites the values at every refresh. Each pair carries a pointer to its member label, so
    // the styling below changes the real label and not a copy.
    for (auto [key, value] : {std::pair{tr(hu, "Display", "Kijelző"), &display_},
                              std::pair{tr(hu, "Shared when online", "Online megosztás"), &shared_},
                              std::pair{tr(hu, "App memory", "Alkalmazás memória"), &memory_}}) {
      auto* k = Gtk::make_managed<Gtk::Label>(key);
      k->get_style_context()->add_class("debug-key");
      k->set_xalign(0);
      k->set_size_request(130, -1);
      value->get_style_context()->add_class("debug-value");
      value->set_xalign(0);
      value->set_selectable(true);
      value->set_line_wrap(true);
      value->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
      // A natural width of one character keeps a long value from widening the page. The horizontal
      // expand then gives the label the width the grid has left, and the text wraps within it,
      // even inside a long word.
      value->set_max_width_chars(1);
      value->set_hexpand(true);
      grid->attach(*k, 0, r);
      grid->attach(*value, 1, r);
      ++r;
    }
    body->pack_start(*grid, Gtk::PACK_SHRINK);
    memoryNote_ = Gtk::make_managed<Gtk::Label>(tr(
        hu, "Process RSS is not exposed by /proc on this system. Pull to refresh after heavy use.",
        "A folyamat RSS-e a /proc alatt ezen a rendszeren nem érhető el. Húzd le a frissítéshez nagy terhelés után."));
    memoryNote_->get_style_context()->add_class("debug-note");
    memoryNote_->set_xalign(0);
    memoryNote_->set_line_wrap(true);
    memoryNote_->set_max_width_chars(1);
    // Keeps the show_all at the end of the constructor from revealing the note. Its visibility is
    // decided in readDeviceFigures alone.
    memoryNote_->set_no_show_all(true);
    body->pack_start(*memoryNote_, Gtk::PACK_SHRINK);
    // Must be set before readDeviceFigures, which picks the language of its fallback text from it.
    // The note above has to exist by then as well, since that method shows or hides it.
    hu_ = hu;
    readDeviceFigures();
    card->addRow(*body);
    column->pack_start(*card, Gtk::PACK_SHRINK);
  }

  // The HUD's switches, and the monitor's newest line while the HUD is on.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto& c = appProviderContainer();
    // The pattern for the switches on this page: the tile starts with the provider's current
    // value, a flip goes to the notifier, and the watch further down sets the tile from the
    // provider. A change made elsewhere therefore reaches the tile too. Capturing c by reference
    // is sound after the constructor ends, because c is itself a reference to the app's container
    // and not a local object.
    hudSwitch_ = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon("power-profile-performance-symbolic", "PerfHud"),
        *settingsTileTitle(tr(hu, "Live performance HUD", "Élő teljesítmény HUD")),
        tr(hu, "Draggable overlay. Drag it out of the way; tap to compact. Off until you turn it on.",
           "Húzható overlay. Arrébb húzhatod; koppintásra tömör. Kikapcsolva, amíg be nem kapcsolod."),
        c.read(performanceHudEnabledProvider), [&c](bool on) {
          platform::state::notifierOf(c, performanceHudEnabledProvider).setEnabled(on).detach();
        });
    card->addRow(*hudSwitch_);
    card->addDivider();
    uploadSwitch_ = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon("go-up-symbolic", "PerfUp"),
        *settingsTileTitle(tr(hu, "Upload live samples", "Élő minták feltöltése")),
        tr(hu, "Send HUD numbers to the server every 10s so they can be read over USB or remotely. No chat content.",
           "HUD-számok a szerverre 10 másodpercenként, USB-n vagy távolról olvasható. Nincs csevegéstartalom."),
        c.read(performanceHudUploadProvider), [&c](bool on) {
          platform::state::notifierOf(c, performanceHudUploadProvider).setEnabled(on).detach();
        });
    card->addRow(*uploadSwitch_);
    hudLine_.get_style_context()->add_class("debug-value");
    hudLine_.set_xalign(0);
    hudLine_.set_margin_start(16);
    hudLine_.set_margin_end(16);
    hudLine_.set_margin_bottom(12);
    // Exempt from show_all, so the line doesn't appear while the HUD is off; syncHudLine shows and
    // hides it.
    hudLine_.set_no_show_all(true);
    card->addRow(hudLine_);
    column->pack_start(*card, Gtk::PACK_SHRINK);
    // Registered after the tile and the line are set up, because the callback uses both. Besides
    // moving the switch it has to sync the line, whose visibility follows the same provider.
    scope_.watch(performanceHudEnabledProvider, [this](const bool& on) {
      hudSwitch_->setValue(on);
      syncHudLine();
    });
    scope_.watch(performanceHudUploadProvider, [this](const bool& on) { uploadSwitch_->setValue(on); });
    // The snapshot passed in is ignored, since syncHudLine asks the monitor for its latest one.
    // The lambda holds this page's pointer, so the returned handle is kept for the destructor to
    // unregister.
    perfListener_ = LivePerfMonitor::instance().addListener([this](const LivePerfSnapshot&) { syncHudLine(); });
  }
  // The Ubuntu Touch field telemetry: nothing leaves the phone until this is on.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto& c = appProviderContainer();
    // The switch only records the choice in its provider. Nothing on this page starts or stops the
    // sending.
    telemetrySwitch_ = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon("phone-symbolic", "UtTelemetry"),
        *settingsTileTitle(tr(hu, "Field telemetry (Ubuntu Touch)", "Terepi telemetria (Ubuntu Touch)")),
        tr(hu, "For 3 minutes after each start, send this phone's screen, keyboard and video details to the "
               "developers. No chat content. Off until you turn it on; takes effect at the next start.",
           "Minden indítás után 3 percig elküldi a telefon képernyő-, billentyűzet- és videóadatait a fejlesztőknek. "
           "Nincs csevegéstartalom. Kikapcsolva, amíg be nem kapcsolod; a következő indítástól érvényes."),
        c.read(utFieldTelemetryProvider), [&c](bool on) {
          platform::state::notifierOf(c, utFieldTelemetryProvider).setEnabled(on).detach();
        });
    card->addRow(*telemetrySwitch_);
    column->pack_start(*card, Gtk::PACK_SHRINK);
    scope_.watch(utFieldTelemetryProvider, [this](const bool& on) { telemetrySwitch_->setValue(on); });
  }
  navCard(*column, "preferences-system-details-symbolic", tr(hu, "Live performance detail", "Élő teljesítmény részletek"),
          tr(hu, "60s FPS history, jank, memory, sockets, battery",
             "60 mp FPS-történet, akadás, memória, socketek, akkumulátor"),
          "SettingsPerformanceLiveScreen");
  // The link-device scan debug switch.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto& c = appProviderContainer();
    linkScanSwitch_ = Gtk::make_managed<SettingsSwitchTile>(
        *settingsPastelIcon("camera-photo-symbolic", "E2eScanDebug"),
        *settingsTileTitle(tr(hu, "Link device scan debug", "Eszköz összekapcsolás szkennelés debug")),
        tr(hu, "Show live decode stats while scanning a visual code",
           "Élő dekódolási statisztikák a vizuális kód szkennelése közben"),
        c.read(e2eLinkScanDebugProvider), [&c](bool on) {
          platform::state::notifierOf(c, e2eLinkScanDebugProvider).setEnabled(on).detach();
        });
    linkScanSwitch_->set_name("debug-link-scan");
    card->addRow(*linkScanSwitch_);
    column->pack_start(*card, Gtk::PACK_SHRINK);
    scope_.watch(e2eLinkScanDebugProvider, [this](const bool& on) { linkScanSwitch_->setValue(on); });
  }

  // The server's cards: the socket traffic (admins) and the weather-API calls, when they load.
  socketSlot_.set_name("debug-socket-slot");
  weatherSlot_.set_name("debug-weather-slot");
  // Both slots go in while still empty, so cards that arrive later appear here, above the rows
  // that follow, and not at the end of the column.
  column->pack_start(socketSlot_, Gtk::PACK_SHRINK);
  column->pack_start(weatherSlot_, Gtk::PACK_SHRINK);

  // issueLogRow_ is assigned only when this flag is on, so code using it must allow for the row
  // being absent.
  if (flags.issuesUiEnabled) {
    issueLogRow_ = navCard(*column, "dialog-warning-symbolic", tr(hu, "Issue log", "Hibanapló"),
                           tr(hu, "Captured errors and stack traces from this device",
                              "Rögzített hibák és stack trace-ek erről az eszközről"),
                           "IssueLogScreen");
  }
  offlineRow_ = navCard(*column, "network-offline-symbolic", tr(hu, "Offline states", "Offline állapotok"),
                        tr(hu, "When the app lost or restored server connection",
                           "Mikor veszítette el vagy állította helyre a szerverkapcsolatot"),
                        "OfflineDebugScreen");
  // The role is checked once, while the page is built, so a role change while it is open doesn't
  // add or remove this row. loadServerCards checks the role afresh at each load.
  if (const auto& me = appProviderContainer().read(sessionProvider).me; me && me->role == "admin") {
    jobsRow_ = navCard(*column, "alarm-symbolic", tr(hu, "Background jobs", "Háttérfeladatok"),
                       tr(hu, "Cron and Orlaine database update history", "Cron és Orlaine adatbázis-frissítések naplója"),
                       "BackgroundJobsDebugScreen");
  }

  scroller->add(*column);
  // The callback returns the task from refresh() instead of detaching it, so the indicator has
  // something to wait on.
  refresher_ = Gtk::make_managed<VantrelRefreshIndicator>([this] { return refresh(); }, *scroller);
  auto* scaffold = Gtk::make_managed<SettingsPageScaffold>(title, *refresher_);
  // Without a touch screen the pull is a drag or a wheel past the top; the button says it plainly.
  refreshButton_ = Gtk::make_managed<Gtk::Button>();
  refreshButton_->set_name("debug-refresh");
  refreshButton_->set_relief(Gtk::RELIEF_NONE);
  refreshButton_->set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refreshButton_->set_tooltip_text(tr(hu, "Refresh", "Frissítés"));
  // Goes through the indicator and not straight to this page's refresh(), so the button and the
  // pull share one path.
  refreshButton_->signal_clicked().connect([this] { refresher_->refresh(); });
  scaffold->addBarAction(*refreshButton_);
  pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
  back_ = std::make_unique<DesktopBack>(*this);
  show_all();
  // Comes after show_all, which skips the HUD line: this call gives the line its first visibility
  // and text.
  syncHudLine();
  // Started last, when the slots it fills are already in the page. Nobody awaits the detached
  // task, so it can outlive the page; that is why its waits are guarded with lifetime_.
  loadServerCards().detach();
}

// An empty display or client label is shown as a dash. Memory is different: a missing reading
// shows the "Unavailable" text together with the explanatory note, and a later successful reading
// hides the note again.
void DebugScreen::readDeviceFigures() {
  const auto rss = DeviceInfo::processMemoryRssBytes();
  const std::string display = DeviceInfo::screenResolutionDetailSync();
  const std::string shared = DeviceInfo::clientLabelSync();
  display_.set_text(display.empty() ? "\u2014" : display);
  shared_.set_text(shared.empty() ? "\u2014" : shared);
  memory_.set_text(rss ? DeviceInfo::formatByteCount(*rss) : tr(hu_, "Unavailable", "Nem elérhető"));
  memoryNote_->set_visible(!rss);
}

platform::Task<void> DebugScreen::refresh() {
  // The local figures are updated at once, before any waiting, so they are fresh even if the
  // server requests fail.
  readDeviceFigures();
  auto loads = loadServerCards();
  co_await platform::guarded(lifetime_, std::move(loads));
}

// Loads the two cards one after the other: weather for everyone, then socket traffic for admins. A
// failed weather request is swallowed, so it doesn't keep an admin from getting the socket card.
// The slots are touched after a wait only if this is still the newest load.
platform::Task<void> DebugScreen::loadServerCards() {
  auto& c = appProviderContainer();
  auto api = c.read(apiProvider);
  // Without an API client the slots stay as they are and the generation isn't advanced.
  if (!api) co_return;
  // A newer load replaces this one: its answers are dropped.
  const int generation = ++generation_;
  const auto& me = c.read(sessionProvider).me;
  // Copied into a plain bool before the first wait, so the reference into the session state isn't
  // used after a suspension, when the session may have changed.
  const bool admin = me && me->role == "admin";
  // gtkmm keeps a managed widget alive when it is removed from its container, so that it can be
  // reused. Each child is therefore deleted explicitly; removing it alone would leak it.
  auto clear = [](Gtk::Box& slot) {
    for (auto* child : slot.get_children()) {
      slot.remove(*child);
      delete child;
    }
  };
  // While the weather card loads (first and at every refresh) a skeleton holds its place; a
  // load that gives nothing leaves the place empty.
  clear(weatherSlot_);
  weatherSlot_.pack_start(*weatherUsageSkeleton(), Gtk::PACK_SHRINK);
  weatherSlot_.show_all();
  // Becomes true once the answer has replaced the skeleton. If it is still false after the try
  // block, the request failed and the skeleton has to be taken away.
  bool weatherShown = false;
  try {
    auto loading = apiGet(*api, "/api/weather/usage");
    const auto res = co_await platform::guarded(lifetime_, std::move(loading));
    // Example: load 1 is waiting when a refresh starts load 2, so generation_ is 2. When load 1
    // resumes, its own 1 no longer matches and it returns, leaving the skeleton or card of load 2
    // alone and skipping its socket request too.
    if (generation != generation_) co_return;
    clear(weatherSlot_);
    weatherShown = true;
    // An answer that can't be read as usage data adds no card, and the slot stays empty because it
    // was cleared just above.
    if (const auto usage = WeatherUsage::fromJson(res.data)) {
      // Gives the card a display name for a user id, without leading spaces: "  Ann B" becomes
      // "Ann B". An unknown user and a name made only of spaces both give an empty string.
      auto nameOf = [&c](const std::string& id) {
        const auto user = lookupAppUser(c.read(usersProvider).valueOrNull(), id);
        if (!user) return std::string();
        const auto b = user->displayName.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : user->displayName.substr(b);
      };
      weatherSlot_.pack_start(*weatherUsageCard(*usage, hu_, nameOf), Gtk::PACK_SHRINK);
    }
  } catch (const platform::OperationCancelled&) {
    // Rethrown ahead of the catch-all, which would otherwise swallow the cancellation and let the
    // load carry on to the socket request.
    throw;
  } catch (const platform::OwnerGone&) {
    throw;  // the page went: nothing of it may be touched
  } catch (...) {
  }
  // The generation is compared here as well, because after a failure the skeleton in the slot may
  // already belong to a newer load.
  if (!weatherShown && generation == generation_) clear(weatherSlot_);
  if (!admin) co_return;  // no request for anyone else
  try {
    auto loading = apiGet(*api, "/api/admin/socket-stats");
    const auto res = co_await platform::guarded(lifetime_, std::move(loading));
    if (generation != generation_) co_return;
    // The previous card stays while a refresh loads; what comes back replaces it or hides it.
    clear(socketSlot_);
    // The slot was emptied first, so an unreadable answer leaves no card, not even the previous
    // one.
    if (const auto stats = SocketStats::fromJson(res.data))
      socketSlot_.pack_start(*socketStatsCard(*stats, hu_), Gtk::PACK_SHRINK);
  } catch (const platform::OperationCancelled&) {
    throw;
  } catch (const platform::OwnerGone&) {
    throw;  // the page went: nothing of it may be touched
  } catch (...) {
    // A failed request hides the old card instead of leaving outdated numbers, but an overtaken
    // load leaves the slot to the newer one.
    if (generation == generation_) clear(socketSlot_);
  }
}

DebugScreen::~DebugScreen() {
  // The monitor is a shared instance that outlives the page, so a listener left behind would call
  // into a destroyed object. The check covers the disabled page, which never registers one.
  if (perfListener_) LivePerfMonitor::instance().removeListener(perfListener_);
}

// Reads the provider itself, so its callers (the HUD watch, the monitor listener and the
// constructor) needn't pass any state. While the HUD is off the line is hidden and no log text is
// built, although the monitor may still be calling.
void DebugScreen::syncHudLine() {
  const bool on = appProviderContainer().read(performanceHudEnabledProvider);
  hudLine_.set_visible(on);
  if (on) hudLine_.set_text(LivePerfMonitor::instance().latest().toLogLine());
}

}  // namespace vantrel
