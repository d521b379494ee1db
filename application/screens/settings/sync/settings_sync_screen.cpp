/*
 * Builds the page with one card for uploading this device's settings and one for the cloud
 * snapshot, and keeps both in step with the watched cloud state. Button taps start coroutines on
 * the cloud notifier; its state changes come back through sync(), which sets every state-dependent
 * widget. Uploading and applying can outlast the page, so after those waits the handlers use only
 * local values, the app-wide container and the count of open pages. Their outcome is reported as a
 * toast.
 */
#include "application/screens/settings/sync/settings_sync_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "application/core/common/app_provider_container.h"
#include "application/core/settings_sync/settings_sync_texts.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/state/provider_container.h"

namespace vantrel {

namespace {

// A count and not a flag, because a rebuilt page may overlap the one it replaces. If the new page
// is created first, the count runs 1, 2, 1, whereas a flag would be cleared by the old page's
// destructor.
int gOpen = 0;

std::string tr(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

void installSyncStyles() {
  installStyleSheetOnce(R"css(
    .sync-card-body { padding: 16px; }
    .sync-card-title { font-size: 16px; font-weight: 700; }
    .sync-filled { background-image: none; background-color: #7C6FF0; color: #FFFFFF; border: none;
                   border-radius: 12px; padding: 8px 16px; font-weight: 600; }
    .sync-filled:disabled { background-color: alpha(#7C6FF0, 0.38); color: alpha(#FFFFFF, 0.8); }
    .sync-tonal { background-image: none; background-color: alpha(#7C6FF0, 0.16); color: #7C6FF0; border: none;
                  border-radius: 12px; padding: 8px 16px; font-weight: 600; }
    .sync-tonal:disabled { background-color: alpha(#7C6FF0, 0.06); color: alpha(#7C6FF0, 0.45); }
    .sync-applied { font-size: 12px; font-weight: 700; color: #7C6FF0; }
    .sync-error { font-size: 12px; color: #D32F2F; }
  )css");
}

// Returns a managed label, so the container it is packed into takes care of its lifetime.
Gtk::Label* wrapped(const std::string& text, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class(cls);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_max_width_chars(1);  // wraps at the column's width
  return l;
}

// The same look as wrapped(), for labels that are members because sync() changes them later.
void setupLabel(Gtk::Label& l, const char* cls) {
  l.get_style_context()->add_class(cls);
  l.set_xalign(0);
  l.set_line_wrap(true);
  l.set_max_width_chars(1);
}

// A button whose icon gives way to a small loader while its operation runs.
void setupBusyButton(Gtk::Button& b, Gtk::Stack& icon, const char* iconName, const std::string& label, const char* cls) {
  // The names "icon" and "busy" are the ones sync() uses to switch the stack, so they must match
  // there.
  icon.add(*Gtk::make_managed<Gtk::Image>(iconName, Gtk::ICON_SIZE_BUTTON), "icon");
  icon.add(*Gtk::make_managed<AppLoader>(18), "busy");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->pack_start(icon, Gtk::PACK_SHRINK);
  // An empty label gives an icon-only button, as for retry, and a null class leaves the button's
  // style as it is.
  if (!label.empty()) row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  row->set_halign(Gtk::ALIGN_CENTER);
  b.add(*row);
  if (cls) b.get_style_context()->add_class(cls);
}

}  // namespace

int SettingsSyncScreen::openCount() { return gOpen; }

SettingsSyncScreen::SettingsSyncScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(appProviderContainer()) {
  ++gOpen;
  installSyncStyles();
  set_name(std::string(kPageType));
  // The page's texts are set while it is built, so its language is fixed here; a language change
  // needs a new page.
  hu_ = AppLocalizations::of().isHungarian();
  const bool hu = hu_;
  const std::string title = tr(hu, "Sync settings", "Beállítások szinkronizálása");

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling the column has to fit the page's width, which is what makes the
  // long labels wrap.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  column->set_margin_start(16);
  column->set_margin_end(16);
  column->set_margin_top(12);
  column->set_margin_bottom(32);
  auto* intro = wrapped(tr(hu,
                           "Save allowlisted settings from this device to your account, then apply them on another "
                           "device. Nothing is overwritten until you tap Apply.",
                           "Mentsd a kiválasztott beállításokat a fiókodba erről az eszközről, majd alkalmazd egy "
                           "másikon. Semmi nem íródik felül, amíg meg nem nyomod az Alkalmaz gombot."),
                        "settings-tile-subtitle");
  intro->set_margin_start(6);
  column->pack_start(*intro, Gtk::PACK_SHRINK);

  // This device.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->get_style_context()->add_class("sync-card-body");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    head->pack_start(*settingsPastelIcon("weather-overcast-symbolic", "SettingsSyncUpload"), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(tr(hu, "This device", "Ez az eszköz"));
    name->get_style_context()->add_class("sync-card-title");
    name->set_xalign(0);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    texts->pack_start(*wrapped(tr(hu,
                                  "Upload keyboard, car, style, language, home, read-aloud, and screen-security "
                                  "settings.",
                                  "Billentyűzet, autó, megjelenés, nyelv, kezdőlap, felolvasás és képernyővédelem "
                                  "feltöltése."),
                               "settings-tile-subtitle"),
                      Gtk::PACK_SHRINK);
    head->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*head, Gtk::PACK_SHRINK);
    // The icon stack is a member so that sync() can swap in the loader while the state is busy.
    setupBusyButton(upload_, uploadIcon_, "go-up-symbolic", tr(hu, "Upload settings", "Beállítások feltöltése"),
                    "sync-filled");
    // A click handler cannot wait, so the coroutine is detached and runs on after the click
    // returns, possibly past the life of this page.
    upload_.signal_clicked().connect([this] { onUpload().detach(); });
    body->pack_start(upload_, Gtk::PACK_SHRINK);
    card->addRow(*body);
    column->pack_start(*card, Gtk::PACK_SHRINK);
  }

  // The cloud snapshot.
  {
    auto* card = Gtk::make_managed<SettingsCard>();
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    body->get_style_context()->add_class("sync-card-body");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    head->pack_start(*settingsPastelIcon("emblem-ok-symbolic", "SettingsSyncCloud"), Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(tr(hu, "Cloud snapshot", "Felhőbeli mentés"));
    name->get_style_context()->add_class("sync-card-title");
    name->set_xalign(0);
    head->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    setupBusyButton(retry_, retryIcon_, "view-refresh-symbolic", "", nullptr);
    retry_.set_relief(Gtk::RELIEF_NONE);
    retry_.set_tooltip_text(tr(hu, "Retry", "Újra"));
    retry_.set_valign(Gtk::ALIGN_CENTER);
    // Captures nothing from the page: the refresh runs on the app-wide notifier, and its result
    // reaches the widgets through the watched state.
    retry_.signal_clicked().connect([] {
      platform::state::notifierOf(appProviderContainer(), settingsSyncCloudProvider).refresh().detach();
    });
    head->pack_start(retry_, Gtk::PACK_SHRINK);
    body->pack_start(*head, Gtk::PACK_SHRINK);
    setupLabel(status_, "settings-tile-subtitle");
    setupLabel(applied_, "sync-applied");
    applied_.set_text(tr(hu, "Already applied on this device", "Ezen az eszközön már alkalmazva"));
    setupLabel(error_, "sync-error");
    // This icon stack is not kept in a member because sync() never switches it. While busy, the
    // apply button is only disabled.
    setupBusyButton(apply_, *Gtk::make_managed<Gtk::Stack>(), "go-down-symbolic",
                    tr(hu, "Apply to this device", "Alkalmazás ezen az eszközön"), "sync-tonal");
    apply_.signal_clicked().connect([this] { onApply().detach(); });
    body->pack_start(status_, Gtk::PACK_SHRINK);
    body->pack_start(applied_, Gtk::PACK_SHRINK);
    body->pack_start(apply_, Gtk::PACK_SHRINK);
    body->pack_start(error_, Gtk::PACK_SHRINK);
    card->addRow(*body);
    column->pack_start(*card, Gtk::PACK_SHRINK);
  }

  auto* note = wrapped(tr(hu,
                          "Does not sync: passwords/tokens, contact nicknames or avatars, desktop window size, last "
                          "opened chat, diagnostic flags, or per-chat wallpapers.",
                          "Nem szinkronizál: jelszavak/tokenek, kapcsolatnevek és avatarok, asztali ablakméret, "
                          "utolsó megnyitott chat, diagnosztikai kapcsolók vagy csevegésenkénti háttérképek."),
                       "settings-note");
  note->set_margin_start(6);
  column->pack_start(*note, Gtk::PACK_SHRINK);
  scroller->add(*column);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(title, *scroller), Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // This must come after show_all(), which would otherwise reveal the labels and the button that
  // sync() hides. A stack child also has to be visible before it can be selected. watch() returns
  // the current state for this first pass and calls the lambda for later ones.
  sync(scope_.watch(settingsSyncCloudProvider, [this](const SettingsSyncCloudState& s) { sync(s); }));
  // Once, after the first frame.
  auto alive = lifetime_.token();
  // The second function tells whether the page still exists. It holds the lifetime token and not
  // the page itself, so it can still be asked after the page has been destroyed.
  platform::state::addPostFrameCallback(
      [] { platform::state::notifierOf(appProviderContainer(), settingsSyncCloudProvider).refresh().detach(); },
      [alive] { return !alive.expired(); });
}

// Pairs with the increment in the constructor; the handlers read a count of 0 as no page left to
// report to.
SettingsSyncScreen::~SettingsSyncScreen() { --gOpen; }

// Works everything out from the given state alone, so calls may come in any order or repeat
// without leaving traces of an earlier state.
void SettingsSyncScreen::sync(const SettingsSyncCloudState& s) {
  const bool hu = hu_;
  // Uploading and applying share the busy flag, so while it is set neither can be started from
  // here.
  upload_.set_sensitive(!s.busy);
  uploadIcon_.set_visible_child(s.busy ? "busy" : "icon");
  retry_.set_sensitive(!s.loading);
  retryIcon_.set_visible_child(s.loading ? "busy" : "icon");
  // The snapshot is held back only during the first load. With loaded false and loading true the
  // line reads "Loading…"; during a later refresh loaded is already true, so the snapshot stays
  // and only the retry icon turns into a loader.
  const bool showSnapshot = s.snapshot && !(!s.loaded && s.loading);
  if (!s.loaded && s.loading) {
    status_.set_text(tr(hu, "Loading…", "Betöltés…"));
  } else if (!s.snapshot) {
    status_.set_text(tr(hu, "No cloud snapshot yet. Upload from a device you have set up.",
                        "Még nincs felhőbeli mentés. Tölts fel egy beállított eszközről."));
  } else {
    status_.set_text(settingsSyncSnapshotLine(s.snapshot->updatedAt, nowTimestamp(), s.snapshot->sourceDeviceLabel, hu));
  }
  applied_.set_visible(showSnapshot && s.alreadyApplied());
  apply_.set_visible(showSnapshot);
  // An already applied snapshot keeps its button visible but disabled, next to the label that says
  // why.
  apply_.set_sensitive(!s.busy && !s.alreadyApplied());
  // An error is shown only once loaded is true. Otherwise the text is emptied as well as hidden,
  // so errorLabel() does not keep an old message.
  const bool showError = s.error && s.loaded;
  error_.set_text(showError ? *s.error : "");
  error_.set_visible(showError);
}

// Runs the upload through the notifier and reports the outcome. The language is read before the
// wait and kept in a local, since the page's own members may be gone afterwards.
platform::Task<void> SettingsSyncScreen::onUpload() {
  const bool hu = AppLocalizations::of().isHungarian();
  auto& cloud = platform::state::notifierOf(appProviderContainer(), settingsSyncCloudProvider);
  bool ok = true;
  // The task is detached, so no caller would receive an exception; it is turned into a flag that
  // picks the toast.
  try {
    co_await cloud.uploadThisDevice();
  } catch (...) {
    ok = false;
  }
  // With no page of this kind open, the result is dropped without a toast. Another page of the
  // same kind is enough to show it.
  if (openCount() == 0) co_return;
  if (ok) {
    AppToast::success(nullptr, tr(hu, "Settings uploaded", "Beállítások feltöltve"));
  } else {
    // The notifier's own message is preferred, and the general text is used only when the state
    // holds none.
    const auto& error = appProviderContainer().read(settingsSyncCloudProvider).error;
    AppToast::error(nullptr, error ? *error : tr(hu, "Could not upload settings", "Nem sikerült feltölteni"));
  }
}

// Asks first, then applies the snapshot and reports the outcome. The page is needed only up to the
// answer: it is the dialog's parent, and its lifetime guards the wait. From there on the work uses
// the app-wide container.
platform::Task<void> SettingsSyncScreen::onApply() {
  // The texts stay in the language of the moment of the tap, even when the apply changes it.
  const bool hu = AppLocalizations::of().isHungarian();
  auto dialog = showAppConfirmDialog(
      this, tr(hu, "Apply cloud settings?", "Felhőbeli beállítások alkalmazása?"),
      tr(hu, "Apply to this device", "Alkalmazás ezen az eszközön"),
      tr(hu,
         "This replaces keyboard, car, app style, language, home cards, read-aloud, and screen security on this "
         "device. Contact nicknames, wallpapers, and login data are not changed.",
         "Ez felülírja a billentyűzet, autó, megjelenés, nyelv, kezdőlap, felolvasás és képernyővédelem "
         "beállításait. Kapcsolattartó nevek, háttérképek és bejelentkezési adatok nem változnak."),
      tr(hu, "Cancel", "Mégse"), false, "folder-download-symbolic");
  const auto answer = co_await platform::guarded(lifetime_, std::move(dialog));
  // Only a definite yes goes on. A refusal or a missing answer ends here, before any setting is
  // touched.
  if (answer != std::optional<bool>(true)) co_return;
  auto& container = appProviderContainer();
  auto& cloud = platform::state::notifierOf(container, settingsSyncCloudProvider);
  bool ok = true;
  try {
    // Applying can change the language and so replace this page during the wait, which is why no
    // member is used from here on.
    co_await cloud.applyCloudSnapshot(container);
  } catch (...) {
    ok = false;
  }
  // A language change builds the page again: it is still open then.
  if (openCount() == 0) co_return;
  // The toasts get no parent widget, because the page that started the operation may no longer
  // exist.
  if (ok) {
    AppToast::success(nullptr, tr(hu, "Settings applied", "Beállítások alkalmazva"));
  } else {
    const auto& error = container.read(settingsSyncCloudProvider).error;
    AppToast::error(nullptr, error ? *error : tr(hu, "Could not apply settings", "Nem sikerült alkalmazni"));
  }
}

}  // namespace vantrel
