#include "application/screens/settings/storage/settings_storage_screen.h"

#include "application/core/shell/layout_mode.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/screens/settings/kit/settings_tiles.h"
#include "application/screens/settings/storage/storage_bucket_rows.h"
#include "application/screens/settings/storage/storage_wallpapers_panel.h"
#include "application/services/storage/storage_breakdown_notifier.h"
#include "application/services/storage/storage_service.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/storage/storage_cylinder_chart.h"

namespace vantrel {

namespace {

using platform::Task;

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .storage-hero { padding: 18px; }
    .storage-hero-title { font-weight: 700; font-size: 17px; }
    .storage-hero-total { font-weight: 800; font-size: 26px; color: #4F46C8; }
    .storage-bucket-row { padding: 12px 16px; }
    .storage-size { font-weight: 700; }
    .storage-temp-header { padding: 0; border-radius: 0; }
    .storage-temp-list { border-radius: 14px; background-color: alpha(#7C6FF0, 0.06); }
    .storage-advanced-icon { border-radius: 10px; padding: 9px; min-width: 20px; min-height: 20px; }
    .storage-danger .settings-nav-title { color: #C62828; }
    .storage-danger .storage-advanced-icon { background-color: alpha(#C62828, 0.12); color: #C62828; }
    .storage-safe .settings-nav-title { color: #2E7D32; }
    .storage-safe .storage-advanced-icon { background-color: alpha(#2E7D32, 0.12); color: #2E7D32; }
  )css");
}

Gtk::Label* label(const std::string& s, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  l->set_line_wrap(true);
  if (cls) l->get_style_context()->add_class(cls);
  return l;
}

}  // namespace

SettingsStorageScreen::SettingsStorageScreen()
    : SettingsPageFrame(std::string(kPageType), AppLocalizations::of().isHungarian() ? "Tárhely" : "Storage"),
      hu_(AppLocalizations::of().isHungarian()),
      scope_(appProviderContainer()) {
  ensureStyles();
  rescan_.set_relief(Gtk::RELIEF_NONE);
  rescan_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  rescan_.set_tooltip_text(hu_ ? "Újraszkennelés" : "Rescan");
  rescan_.signal_clicked().connect([this] {
    notifierOf(appProviderContainer(), storageBreakdownProvider).refresh().detach();
  });
  addBarAction(rescan_);

  // Hero.
  auto* hero = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  hero->get_style_context()->add_class("storage-hero");
  hero->pack_start(*label(hu_ ? "Ezen az eszközön" : "On this device", "storage-hero-title"), Gtk::PACK_SHRINK);
  hero->pack_start(*label(hu_ ? "A Vantrel helyi tárhelyhasználata." : "Breakdown of space Vantrel uses locally.",
                          "settings-nav-subtitle"),
                   Gtk::PACK_SHRINK);
  total_.set_xalign(0);
  total_.get_style_context()->add_class("storage-hero-total");
  hero->pack_start(total_, Gtk::PACK_SHRINK);

  // Data usage.
  auto& c = appProviderContainer();
  auto* prefetchIcon = Gtk::make_managed<SettingsPastelIcon>("folder-download-symbolic", "Prefetch");
  auto* prefetchTitle = label(hu_ ? "Média előtöltése" : "Prefetch media", "settings-nav-title");
  prefetch_ = Gtk::make_managed<SettingsSwitchTile>(*prefetchIcon, *prefetchTitle, std::string(), c.read(mediaPrefetchEnabledProvider),
                                                    [](bool on) {
                                                      notifierOf(appProviderContainer(), mediaPrefetchEnabledProvider)
                                                          .setEnabled(on)
                                                          .detach();
                                                    });
  auto syncPrefetch = [this](bool on) {
    prefetch_->setValue(on);
    if (auto* s = prefetch_->subtitleLabel())
      s->set_text(on ? (hu_ ? "Miniatűrök és a képernyőn látható fotók/videók háttérben töltődnek — gyorsabb megnyitás"
                            : "Warm thumbnails and on-screen photos or videos in the background so chat opens faster")
                     : (hu_ ? "Média csak megnyitáskor töltődik — kíméli az akkut, a memóriát és a lassabb telefonokat"
                            : "Download media only when you open it — easier on battery, memory, and slow phones"));
  };
  syncPrefetch(scope_.watch(mediaPrefetchEnabledProvider, syncPrefetch));

  // Cleanup and Advanced.
  std::vector<Gtk::Widget*> cleanup = {
      actionButton(Action::clearAllCaches, "edit-clear-all-symbolic", hu_ ? "Összes gyorsítótár törlése" : "Clear all caches",
                   hu_ ? "Média-, kép- és Tivolan térképcsempe-gyorsítótár" : "Media, image, and Tivolan map tile caches"),
      actionButton(Action::clearMapTiles, "mark-location-symbolic",
                   hu_ ? "Tivolan térképcsempék törlése" : "Clear Tivolan map tiles",
                   hu_ ? "Csak a letöltött térképcsempék — újra letöltődnek, ha megnyitod a Tivolant"
                       : "Remove downloaded map tiles only — they will download again when you open Tivolan"),
      actionButton(Action::clearTempFiles, "user-trash-symbolic", hu_ ? "Ideiglenes fájlok törlése" : "Clear temporary files",
                   hu_ ? "Biztonságosan eltávolítható maradványok" : "Safe to remove processing leftovers"),
      actionButton(Action::clearUpdates, "software-update-available-symbolic",
                   hu_ ? "Letöltött frissítések törlése" : "Clear downloaded updates",
                   hu_ ? "Telepítésre váró OTA csomagok" : "OTA installers waiting to be applied"),
      actionButton(Action::compactDatabase, "drive-harddisk-symbolic", hu_ ? "Adatbázis tömörítése" : "Compact database",
                   hu_ ? "Felszabadítja a nem használt helyet az üzenet-adatbázisban"
                       : "Reclaim unused space in the message database")};
  std::vector<Gtk::Widget*> advanced = {
      actionButton(Action::emptyChats, "user-trash-full-symbolic",
                   hu_ ? "Csevegések ürítése (hely felszabadítása)" : "Empty chats (free space)",
                   isUbuntuTouchSession()
                       ? (hu_ ? "Gyorsítótárazott üzenetek és média törlése a telefonról — a régi előzmények nem töltődnek vissza"
                              : "Delete cached messages and media on this phone — old history won't download again")
                       : (hu_ ? "Gyorsítótárazott üzenetek és média törlése erről az eszközről — a régi előzmények nem töltődnek vissza"
                              : "Delete cached messages and media on this device — old history won't download again"),
                   0xFFC62828),
      actionButton(Action::fullReset, "view-refresh-symbolic",
                   hu_ ? "Teljes helyi reset (bejelentkezés megmarad)" : "Full reset (keep sign-in)",
                   hu_ ? "Helyi gyorsítótár törlése és csevegések újratöltése a szerverről — online semmi nem törlődik"
                       : "Clear local caches and reload chats from the server — nothing deleted online",
                   0xFF2E7D32)};

  addSection("", {hero});
  wallpapers_ = Gtk::make_managed<StorageWallpapersPanel>(appProviderContainer(), hu_,
                                                          [this] { start(Action::clearWallpapers).detach(); });
  actions_[Action::clearWallpapers] = &wallpapers_->clearButton();
  column().pack_start(*wallpapers_, Gtk::PACK_SHRINK);
  addSection(hu_ ? "Adatforgalom" : "Data usage", {prefetch_});
  addSection(hu_ ? "Bontás" : "Breakdown", {&breakdownCard_});
  addSection(hu_ ? "Tisztítás" : "Cleanup", cleanup);
  addSection(hu_ ? "Haladó" : "Advanced", advanced);

  scope_.listen(storageBreakdownProvider,
                [this](const auto*, const platform::state::AsyncValue<StorageBreakdown>&) { showState(); });
  show_all();
  showState();
}

Gtk::Button* SettingsStorageScreen::actionButton(Action a, const char* icon, const std::string& title,
                                                 const std::string& subtitle, std::optional<std::uint32_t> accent) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("settings-nav-row");
  if (accent) button->get_style_context()->add_class(*accent == 0xFFC62828 ? "storage-danger" : "storage-safe");
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  image->get_style_context()->add_class(accent ? "storage-advanced-icon" : "settings-nav-icon");
  image->set_valign(Gtk::ALIGN_CENTER);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  texts->pack_start(*label(title, "settings-nav-title"), Gtk::PACK_SHRINK);
  texts->pack_start(*label(subtitle, "settings-nav-subtitle"), Gtk::PACK_SHRINK);
  line->pack_start(*image, Gtk::PACK_SHRINK);
  line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  button->add(*line);
  button->signal_clicked().connect([this, a] { start(a).detach(); });
  actions_[a] = button;
  return button;
}

void SettingsStorageScreen::showState() {
  const auto& v = appProviderContainer().read(storageBreakdownProvider);
  if (status_) {
    breakdownCard_.remove(*status_);
    delete status_;
    status_ = nullptr;
  }
  if (const auto* b = v.valueOrNull()) {
    showBreakdown(*b);
    return;
  }
  if (v.hasError()) {
    auto* again = new Gtk::Button(hu_ ? "Újraszkennelés" : "Rescan");
    again->set_relief(Gtk::RELIEF_NONE);
    again->signal_clicked().connect(
        [] { notifierOf(appProviderContainer(), storageBreakdownProvider).refresh().detach(); });
    status_ = again;
  } else {
    auto* spin = new Gtk::Spinner();
    spin->start();
    status_ = spin;
  }
  status_->set_margin_top(24);
  status_->set_margin_bottom(24);
  breakdownCard_.pack_start(*status_, Gtk::PACK_SHRINK);
  status_->show();
}

void SettingsStorageScreen::showBreakdown(const StorageBreakdown& b) {
  const std::string total = formatByteSize(b.totalBytes());
  total_.set_text(hu_ ? "Összesen: " + total : total + " total");
  if (content_) {
    breakdownCard_.remove(*content_);
    delete content_;
    content_ = nullptr;
  }
  chart_ = nullptr;
  tempRow_ = nullptr;
  sizes_.clear();
  auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0);
  if (b.totalBytes() > 0) {
    std::vector<StorageCylinderSegment> segments;
    for (const auto& bucket : b.buckets) {
      if (bucket.bytes <= 0) continue;
      const auto look = storageBucketLook(bucket.category, hu_);
      segments.push_back({look.color, bucket.bytes, look.label, formatByteSize(bucket.bytes)});
    }
    chart_ = Gtk::make_managed<StorageCylinderChart>(1.0 / 3.0);
    chart_->set_margin_start(12);
    chart_->set_margin_end(12);
    chart_->set_margin_top(12);
    chart_->set_margin_bottom(8);
    chart_->setSegments(std::move(segments));
    box->pack_start(*chart_, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  }
  bool first = true;
  for (const auto& bucket : b.buckets) {
    if (bucket.bytes <= 0 && bucket.category != StorageCategory::localDatabase) continue;
    if (!first) box->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    first = false;
    sizes_[bucket.category] = formatByteSize(bucket.bytes);
    if (bucket.category == StorageCategory::tempFiles) {
      tempRow_ = Gtk::make_managed<StorageTempFilesRow>(bucket.bytes, hu_);
      box->pack_start(*tempRow_, Gtk::PACK_SHRINK);
    } else {
      box->pack_start(*Gtk::make_managed<StorageBucketRow>(bucket.category, bucket.bytes, hu_), Gtk::PACK_SHRINK);
    }
  }
  content_ = box;
  breakdownCard_.pack_start(*content_, Gtk::PACK_SHRINK);
  content_->show_all();
}

std::optional<std::string> SettingsStorageScreen::bucketSizeText(StorageCategory c) const {
  auto it = sizes_.find(c);
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

void SettingsStorageScreen::setBusy(bool busy) {
  busy_ = busy;
  for (auto& [a, button] : actions_) button->set_sensitive(!busy);
  rescan_.set_sensitive(!busy);
  if (busy) {
    rescanSpinner_.set_size_request(20, 20);
    rescanSpinner_.start();
    rescan_.set_image(rescanSpinner_);
  } else {
    rescanSpinner_.stop();
    rescan_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  }
}

Task<bool> SettingsStorageScreen::confirm(const std::string& title, const std::string& message,
                                          const std::string& confirmLabel, bool destructive, bool safe) {
  const std::string icon = destructive ? "dialog-warning-symbolic" : safe ? "view-refresh-symbolic" : "edit-clear-all-symbolic";
  const std::string cancel = hu_ ? "Mégse" : "Cancel";
  std::optional<std::string> accent;
  if (safe) accent = "#2E7D32";
  auto dialog = showAppConfirmDialog(this, title, confirmLabel, message, cancel, destructive, icon, accent);
  auto answer = co_await platform::guarded(lifetime_, std::move(dialog));
  co_return answer.value_or(false);
}

Task<bool> SettingsStorageScreen::confirmUnsentLoss() {
  auto db = StorageService::localDatabase(appProviderContainer());
  auto tally = StorageService::unsentTally(db);
  const UnsentTally t = co_await platform::guarded(lifetime_, std::move(tally));
  if (t.empty()) co_return true;
  std::string message;
  if (t.messages() > 0)
    message += hu_ ? std::to_string(t.messages()) + " el nem küldött üzenet"
                   : std::to_string(t.messages()) + (t.messages() == 1 ? " unsent message" : " unsent messages");
  if (t.notes() > 0) {
    if (!message.empty()) message += hu_ ? " és " : " and ";
    message += hu_ ? std::to_string(t.notes()) + " még nem szinkronizált napló- vagy széf-bejegyzés"
                   : std::to_string(t.notes()) + (t.notes() == 1 ? " journal or vault entry" : " journal or vault entries") +
                         " not yet synced";
  }
  const bool one = t.messages() + t.notes() == 1;
  message += hu_ ? " csak ezen az eszközön létezik, és végleg elveszne."
                 : std::string(one ? " exists" : " exist") + " only on this device and would be lost for good.";
  const std::string title = hu_ ? "Elveszne, ami még nincs a szerveren" : "Some data is not on the server yet";
  const std::string label = hu_ ? "Törlés így is" : "Delete anyway";
  auto asked = confirm(title, message, label, true);
  co_return co_await std::move(asked);
}

Task<void> SettingsStorageScreen::start(Action a) {
  if (busy_) co_return;
  const StorageActionTexts t = storageActionTexts(a, hu_);
  if (t.ask) {
    auto asked = confirm(t.title, t.message, t.confirm, t.destructive, t.safe);
    if (!co_await std::move(asked)) co_return;
  }
  if (t.wipe) {
    auto asked = confirmUnsentLoss();
    if (!co_await std::move(asked)) co_return;
  }
  auto ran = run(storageActionOperation(a), t.success);
  co_await std::move(ran);
}

Task<void> SettingsStorageScreen::run(std::function<Task<void>()> op, std::string success) {
  if (busy_) co_return;
  setBusy(true);
  try {
    auto work = op();
    co_await platform::guarded(lifetime_, std::move(work));
    auto measured = notifierOf(appProviderContainer(), storageBreakdownProvider).refresh();
    co_await platform::guarded(lifetime_, std::move(measured));
    wallpapers_->remeasure();
  } catch (...) {
    setBusy(false);
    throw;
  }
  AppToast::success(this, success);
  setBusy(false);
}

}  // namespace vantrel
