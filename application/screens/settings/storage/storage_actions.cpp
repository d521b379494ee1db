#include "application/screens/settings/storage/storage_actions.h"

#include <initializer_list>

#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/local_db/local_db.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/layout_mode.h"
#include "application/services/media/cache/wallpaper_thumb_cache.h"
#include "application/services/storage/storage_service.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

std::string paragraphs(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) out += (out.empty() ? "" : "\n\n") + std::string(p);
  return out;
}

}  // namespace

StorageActionTexts storageActionTexts(StorageAction a, bool hu) {
  const std::string cleared = hu ? "Tárhely felszabadítva" : "Storage cleared";
  const std::string clear = hu ? "Törlés" : "Clear";
  StorageActionTexts t;
  switch (a) {
    case StorageAction::compactDatabase:
      t.ask = false;
      t.success = hu ? "Adatbázis tömörítve" : "Database compacted";
      break;
    case StorageAction::clearAllCaches:
      t = {true, hu ? "Összes gyorsítótár törlése" : "Clear all caches",
           hu ? "Töröljük a gyorsítótárazott médiát, képeket és Tivolan térképcsempéket erről az eszközről? Az üzenetek a "
                "szerveren maradnak."
              : "Remove cached media, images, and Tivolan map tiles from this device? Your messages stay on the server.",
           clear, cleared};
      break;
    case StorageAction::clearMapTiles:
      t = {true, hu ? "Tivolan térképcsempék törlése" : "Clear Tivolan map tiles",
           hu ? "Töröljük a gyorsítótárazott Tivolan térképcsempéket erről az eszközről? Böngészéskor újra letöltődnek."
              : "Delete cached Tivolan map tiles from this device? The map will re-download tiles as you browse.",
           clear, cleared};
      break;
    case StorageAction::clearTempFiles:
      t = {true, hu ? "Ideiglenes fájlok törlése" : "Clear temporary files",
           hu ? "Töröljük a rögzítésből és feltöltésből maradt ideiglenes fájlokat?"
              : "Remove temporary files left over from captures and uploads?",
           clear, cleared};
      break;
    case StorageAction::clearUpdates:
      t = {true, hu ? "Letöltött frissítések törlése" : "Clear downloaded updates",
           hu ? "Töröljük a letöltött frissítő csomagokat erről az eszközről? Újra letölthetők, amikor elérhető a frissítés."
              : "Remove downloaded update installers from this device? You can download them again when an update is "
                "available.",
           clear, cleared};
      break;
    case StorageAction::clearWallpapers:
      t = {true, hu ? "Háttérképek törlése" : "Clear wallpapers",
           hu ? "Töröljük a Wallpaper Store-ból letöltött fotókat erről az eszközről? Szükség esetén újra letöltheted őket."
              : "Remove downloaded Wallpaper Store photos from this device? You can download them again when you need them.",
           clear, cleared};
      break;
    case StorageAction::emptyChats: {
      // A phone is called a phone; a computer is no phone.
      const bool phone = isUbuntuTouchSession();
      t = {true,
           phone ? (hu ? "Hely felszabadítása ezen a telefonon?" : "Free space on this phone?")
                 : (hu ? "Hely felszabadítása ezen az eszközön?" : "Free space on this device?"),
           hu ? paragraphs({"Eltávolítja a gyorsítótárazott üzeneteket, médiát, miniatűröket, temp fájlokat és a helyi "
                            "adatbázist erről az eszközről, majd tömöríti a tárhelyet.",
                            "A régi csevegések nem töltődnek le újra, hacsak nem használod a teljes resetet. Ha írsz "
                            "valakinek, csak az új üzenetek töltődnek le.",
                            "A másik félnek semmi nem változik. Megmarad: bejelentkezés, beállítások és titkosítási kulcsok."})
              : paragraphs({"Removes cached messages, media, thumbnails, temp files, and the local database from this "
                            "device, then compacts storage.",
                            "Old chats won't download again unless you use Full reset. When you text someone, only new "
                            "messages load.",
                            "Nothing changes for the other person. Kept: sign-in, settings, and encryption keys."}),
           hu ? "Hely felszabadítása" : "Free space",
           phone ? (hu ? "Telefon tárhelye felszabadítva — csak az új üzenetek töltődnek le"
                       : "Phone storage freed — only new messages will download")
                 : (hu ? "Tárhely felszabadítva — csak az új üzenetek töltődnek le"
                       : "Storage freed — only new messages will download"),
           true, false, true};
      break;
    }
    case StorageAction::fullReset:
      t = {true, hu ? "Helyi adatok törlése?" : "Reset local data?",
           hu ? paragraphs({"Törli a gyorsítótárazott üzeneteket, médiát, temp fájlokat és OTA letöltéseket ezen az "
                            "eszközön, majd újratölti a csevegéseket a szerverről.",
                            "A szerveren semmi nem törlődik.",
                            "Megmarad: bejelentkezés, titkosítási kulcsok, nyelv, téma és kapcsolók."})
              : paragraphs({"Clears cached messages, media, temp files, and OTA downloads on this device, then reloads "
                            "your chats from the server.",
                            "Nothing is deleted on the server.",
                            "Kept: sign-in, encryption keys, language, theme, and your toggles."}),
           "Reset",
           hu ? "Helyi adatok törölve — a csevegések újratöltődnek a szerverről"
              : "Local data reset — chats will reload from the server",
           false, true, true};
      break;
  }
  return t;
}

std::function<platform::Task<void>()> storageActionOperation(StorageAction a) {
  switch (a) {
    case StorageAction::clearAllCaches:
      return [] { return StorageService::clearAllCaches(); };
    case StorageAction::clearMapTiles:
      return [] { return StorageService::clearKittenMapTiles(); };
    case StorageAction::clearTempFiles:
      return [] { return StorageService::clearTempFiles(); };
    case StorageAction::clearUpdates:
      return [] { return StorageService::clearUpdates(); };
    case StorageAction::compactDatabase:
      return [] { return StorageService::localDatabase(appProviderContainer())->vacuum(); };
    case StorageAction::clearWallpapers:
      return []() -> platform::Task<void> {
        auto cleared = platform::runInWorker([] { clearChatWallpapersDisk(); });
        co_await std::move(cleared);
        WallpaperThumbCache::clear();  // the store's thumbnails go with the wallpapers
        platform::state::notifierOf(appProviderContainer(), chatWallpaperDownloadsProvider).clearAll();
      };
    case StorageAction::emptyChats:
      return [] { return StorageService::performEmptyChats(appProviderContainer()); };
    case StorageAction::fullReset:
      break;
  }
  return [] { return StorageService::performFullReset(appProviderContainer()); };
}

}  // namespace vantrel
