#include "application/screens/settings/storage/storage_bucket_rows.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include "application/screens/settings/kit/settings_pastel_icon.h"
#include "application/services/storage/storage_service.h"

namespace vantrel {

namespace {

Gtk::Label* text(const std::string& s, const char* cls) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->get_style_context()->add_class(cls);
  return l;
}

}  // namespace

StorageBucketLook storageBucketLook(StorageCategory c, bool hu) {
  switch (c) {
    case StorageCategory::localDatabase:
      return {hu ? "Helyi adatbázis" : "Local database",
              hu ? "Gyorsítótárazott üzenetek, csevegések és piszkozatok" : "Cached messages, chats, and drafts",
              "drive-harddisk-symbolic", 0xFFFFC107};
    case StorageCategory::mediaCache:
      return {hu ? "Média gyorsítótár" : "Media cache",
              hu ? "Megnyitott fotók, videók, hangok és fájlok" : "Photos, videos, voice, and files you've opened",
              "applications-multimedia-symbolic", 0xFFFF9800};
    case StorageCategory::imageCache:
      return {hu ? "Kép gyorsítótár" : "Image cache",
              hu ? "Avatárok és bélyegképek a csevegésben" : "Avatars and thumbnails loaded in chat",
              "image-x-generic-symbolic", 0xFFF44336};
    case StorageCategory::kittenMapTiles:
      return {hu ? "Tivolan térképcsempék" : "Tivolan map tiles",
              hu ? "Letöltött kert- és alaptérkép a Tivolanhez" : "Downloaded garden and base map imagery for Tivolan",
              "mark-location-symbolic", 0xFFE91E8C};
    case StorageCategory::tempFiles:
      return {hu ? "Ideiglenes fájlok" : "Temporary files",
              hu ? "Rögzítés, feltöltés és feldolgozás maradványai" : "Capture, upload, and processing leftovers",
              "edit-clear-all-symbolic", 0xFF2196F3};
    case StorageCategory::appUpdates:
      return {hu ? "Letöltött frissítések" : "Downloaded updates",
              hu ? "OTA telepítők az alkalmazáson belüli frissítéshez" : "OTA installers kept for in-app updates",
              "software-update-available-symbolic", 0xFF4CAF50};
    case StorageCategory::contactAvatars:
      return {hu ? "Kapcsolat fotók" : "Contact photos",
              hu ? "Ezen az eszközön mentett egyéni avatárok" : "Custom avatars saved on this device",
              "avatar-default-symbolic", 0xFF607D8B};
    case StorageCategory::other:
      break;
  }
  return {hu ? "Egyéb app fájlok" : "Other app files", hu ? "Egyéb helyi adatok" : "Miscellaneous local data",
          "folder-symbolic", 0xFFB0BEC5};
}

StorageBucketRow::StorageBucketRow(StorageCategory category, std::int64_t bytes, bool hu, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), category_(category) {
  const auto look = storageBucketLook(category, hu);
  get_style_context()->add_class("storage-bucket-row");
  auto* icon = Gtk::make_managed<SettingsPastelIcon>(look.icon, std::string("StorageBucket_") + look.icon, look.color);
  icon->set_valign(Gtk::ALIGN_CENTER);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  texts->set_valign(Gtk::ALIGN_CENTER);
  texts->pack_start(*text(look.label, "settings-nav-title"), Gtk::PACK_SHRINK);
  texts->pack_start(*text(look.subtitle, "settings-nav-subtitle"), Gtk::PACK_SHRINK);
  size_.set_text(formatByteSize(bytes));
  size_.get_style_context()->add_class("storage-size");
  size_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(*icon, Gtk::PACK_SHRINK);
  pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) pack_end(*trailing, Gtk::PACK_SHRINK);
  pack_end(size_, Gtk::PACK_SHRINK);
}

StorageTempFilesRow::StorageTempFilesRow(std::int64_t bytes, bool hu)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), bytes_(bytes), hungarian_(hu) {
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  auto* row = Gtk::make_managed<StorageBucketRow>(StorageCategory::tempFiles, bytes, hu, chevron);
  header_.set_relief(Gtk::RELIEF_NONE);
  header_.get_style_context()->add_class("storage-temp-header");
  header_.add(*row);
  header_.signal_clicked().connect([this, chevron] {
    toggle();
    chevron->set_from_icon_name(expanded_ ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  });
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer_.set_transition_duration(200);
  detail_.set_margin_start(16);
  detail_.set_margin_end(16);
  detail_.set_margin_bottom(12);
  revealer_.add(detail_);
  pack_start(header_, Gtk::PACK_SHRINK);
  pack_start(revealer_, Gtk::PACK_SHRINK);
}

void StorageTempFilesRow::toggle() {
  if (expanded_ || (entries_ && entriesForBytes_ == bytes_)) {
    expanded_ = !expanded_;
    revealer_.set_reveal_child(expanded_);
    return;
  }
  expanded_ = true;
  loading_ = true;
  showDetail();
  revealer_.set_reveal_child(true);
  load().detach();
}

platform::Task<void> StorageTempFilesRow::load() {
  ++loads_;
  auto listed = StorageService::listTempFileEntries();
  auto list = co_await platform::guarded(lifetime_, std::move(listed));
  entries_ = std::move(list);
  entriesForBytes_ = bytes_;
  loading_ = false;
  showDetail();
}

void StorageTempFilesRow::showDetail() {
  for (auto* child : detail_.get_children()) {
    detail_.remove(*child);
    delete child;
  }
  if (loading_) {
    auto* spin = new Gtk::Spinner();
    spin->set_halign(Gtk::ALIGN_START);
    spin->start();
    detail_.pack_start(*spin, Gtk::PACK_SHRINK);
  } else if (!entries_ || entries_->empty()) {
    auto* none = new Gtk::Label(hungarian_ ? "Jelenleg nincs ideiglenes fájl" : "No temporary files right now");
    none->set_xalign(0);
    none->get_style_context()->add_class("settings-nav-subtitle");
    detail_.pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0);
    box->get_style_context()->add_class("storage-temp-list");
    bool first = true;
    for (const auto& e : *entries_) {
      if (!first) box->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
      first = false;
      auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      line->set_margin_start(10);
      line->set_margin_end(10);
      line->set_margin_top(6);
      line->set_margin_bottom(6);
      auto* icon = Gtk::make_managed<Gtk::Image>();
      icon->set_from_icon_name(e.isDirectory ? "folder-symbolic" : "text-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
      auto* name = text(e.name, "storage-temp-name");
      name->set_lines(2);
      name->set_ellipsize(Pango::ELLIPSIZE_END);
      texts->pack_start(*name, Gtk::PACK_SHRINK);
      if (e.isDirectory) texts->pack_start(*text(hungarian_ ? "Mappa" : "Folder", "settings-nav-subtitle"), Gtk::PACK_SHRINK);
      auto* size = Gtk::make_managed<Gtk::Label>(formatByteSize(e.bytes));
      line->pack_start(*icon, Gtk::PACK_SHRINK);
      line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
      line->pack_end(*size, Gtk::PACK_SHRINK);
      box->pack_start(*line, Gtk::PACK_SHRINK);
    }
    detail_.pack_start(*box, Gtk::PACK_SHRINK);
  }
  detail_.show_all();
}

}  // namespace vantrel
