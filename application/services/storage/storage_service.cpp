/*
 * Measures the disk space the app uses and frees it by category. The coroutines resolve paths
 * through StorageDirectories::current() first and hand a copy to a worker, where the functions
 * ending in Now do the blocking file work. Measuring, listing and clearing temporary files all
 * start from ownedTempChildren, so the three agree on what is ours. File errors do not stop the
 * work: an entry that cannot be read counts as zero or is skipped. The state shared between calls
 * is the testing override, guarded by overrideMutex.
 */
#include "application/services/storage/storage_service.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "application/core/common/app_temp_entries.h"
#include "application/core/home/contact_prefs.h"
#include "application/core/local_db/local_db.h"
#include "application/core/pets/kitten_map_tile_cache.h"
#include "application/core/notifications/watcher_control.h"
#include "application/core/session/notify_handoff.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/services/media/albums/gallery_album_client.h"
#include "application/services/media/cache/decrypted_view_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/sent_media_preview.h"
#include "application/services/storage/storage_ownership.h"
#include "platform/async/worker_pool.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

std::mutex overrideMutex;
// Read and written only with overrideMutex held; while it is set, current() returns it instead of
// the real paths.
std::optional<StorageDirectories> dirsOverride;

// A variable set to the empty string counts as unset, so the caller moves on to its next fallback
// instead of building a relative path.
fs::path envPath(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? fs::path(v) : fs::path();
}

fs::path documentsDirectory() {
  // GLib returns null when the desktop has no documents folder configured, hence the fallback
  // under the home directory.
  if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); d && *d) return d;
  return fs::path(g_get_home_dir()) / "Documents";
}

// Where the self-update keeps its downloads (the update store's own rule).
fs::path updatesDirectory(const fs::path& documents) {
  if (auto xdg = envPath("XDG_DATA_HOME"); !xdg.empty()) return xdg / "Vantrel" / "updates";
  if (auto home = envPath("HOME"); !home.empty()) return home / ".local" / "share" / "Vantrel" / "updates";
  return documents / "updates";
}

// Compares path components, not characters: for root "/a/b", "/a/b/c" gives "c" and is inside,
// while "/a/bc" gives "../bc" and is not. The root itself gives "." and counts as inside. The
// comparison is purely lexical, so links are not resolved, and an empty path on either side is
// never inside.
bool inside(const fs::path& p, const fs::path& root) {
  if (p.empty() || root.empty()) return false;
  const auto rel = p.lexically_normal().lexically_relative(root.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

// SQLite keeps recent writes in the "-wal" file and its index in "-shm"; both take up space next
// to the database, and a missing one adds 0.
std::int64_t sidecarBytes(const fs::path& p) {
  return StorageService::fileSize(p.string() + "-wal") + StorageService::fileSize(p.string() + "-shm");
}

// The temporary directory is shared when other users may create entries in it (/tmp).
bool sharedDirectory(const fs::path& dir) {
  struct stat st {};
  // A directory that cannot be examined is treated as shared, the stricter case, where only
  // entries recorded by this run are ours.
  if (::stat(dir.c_str(), &st) != 0) return true;
  return (st.st_mode & S_IWOTH) != 0;
}

struct TempChild {
  // The two facts below are kept because clearing needs them later: a directory made by this run
  // is emptied, other entries are removed.
  fs::path path;
  std::string name;
  TempEntryKind kind;
  bool madeByThisRun;
};

// The owned direct children of the temporary directory; a failing listing keeps what it got.
std::vector<TempChild> ownedTempChildren(const fs::path& tempDir) {
  std::vector<TempChild> out;
  std::error_code ec;
  if (!fs::is_directory(tempDir, ec)) return out;
  const bool shared = sharedDirectory(tempDir);
  const uid_t me = ::getuid();
  fs::directory_iterator it(tempDir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    struct stat st {};
    // lstat describes a link itself rather than its target, so a link is classified as a link and
    // then refused by isOwnedTempEntry. An entry that vanished since the listing is skipped.
    if (::lstat(p.c_str(), &st) != 0) continue;
    TempEntryKind kind = S_ISLNK(st.st_mode)   ? TempEntryKind::link
                         : S_ISDIR(st.st_mode) ? TempEntryKind::directory
                         : S_ISREG(st.st_mode) ? TempEntryKind::file
                                               : TempEntryKind::other;
    const std::string name = p.filename().string();
    const bool made = isRecordedAppTempEntry(p);
    if (!isOwnedTempEntry({name, kind, st.st_uid == me, shared, made})) continue;
    out.push_back({p, name, kind, made});
  }
  return out;
}

// Removes a file or a whole tree, but leaves a link in place. A missing or empty path does
// nothing, and errors are dropped, so callers cannot tell whether the entry is really gone. Links
// inside a tree are deleted as links; remove_all does not follow them.
void removeEntry(const fs::path& p) {
  std::error_code ec;
  const auto s = fs::symlink_status(p, ec);
  if (ec || fs::is_symlink(s)) return;
  if (fs::is_directory(s))
    fs::remove_all(p, ec);
  else
    fs::remove(p, ec);
}

}  // namespace

std::int64_t StorageBreakdown::totalBytes() const {
  std::int64_t t = 0;
  for (const auto& b : buckets) t += b.bytes;
  return t;
}

// A category without a bucket reads as 0.
std::int64_t StorageBreakdown::bytesOf(StorageCategory c) const {
  for (const auto& b : buckets)
    if (b.category == c) return b.bytes;
  return 0;
}

StorageDirectories StorageDirectories::current() {
  {
    // The lock covers only the copy of the override; the lookups below run without it.
    std::lock_guard lock(overrideMutex);
    if (dirsOverride) return *dirsOverride;
  }
  StorageDirectories d;
  d.support = LocalDb::applicationSupportDirectory();
  d.temp = g_get_tmp_dir();
  d.documents = documentsDirectory();
  d.updates = updatesDirectory(d.documents);
  d.mediaFiles = MediaCache::filesDir();
  d.mediaIndex = MediaCache::indexFile();
  d.contactAvatars = ContactPrefs::avatarDirectory();
  d.cache = fs::path(g_get_user_cache_dir()) / "one.brennic.vantrel";
  d.sentMedia = sentMediaPreviewDir();
  d.privateFiles = E2ePrivateFiles::sharedDir();
  d.albumMedia = GalleryAlbumClient::memberCacheDir();
  // Single files that may lie outside the support and cache folders; measureNow adds only those
  // that do, since the folder totals already hold the others.
  d.otherFiles = {platform::prefs::Preferences::instance().path(), watcher_files::logFile()};
  if (auto handoff = UtNotifyHandoff::handoffPath()) d.otherFiles.emplace_back(*handoff);
  return d;
}

// Keeps a copy, so the caller's object may go away afterwards; null brings back the real
// directories.
void StorageDirectories::setForTesting(const StorageDirectories* dirs) {
  std::lock_guard lock(overrideMutex);
  if (dirs)
    dirsOverride = *dirs;
  else
    dirsOverride.reset();
}

namespace StorageService {

// Gives 0 for a missing file, a directory or a failed read, so callers can add results without
// checking.
std::int64_t fileSize(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return 0;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : static_cast<std::int64_t>(n);
}

// Sums the regular files below a folder. A root that is a link gives 0, and links inside are
// neither counted nor entered. If the walk fails part way, the sum so far is returned.
std::int64_t dirSize(const fs::path& dir) {
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(fs::symlink_status(dir, ec))) return 0;
  std::int64_t sum = 0;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const auto s = it->symlink_status(e2);
    if (e2 || !fs::is_regular_file(s)) continue;
    const auto n = it->file_size(e2);
    if (!e2) sum += static_cast<std::int64_t>(n);
  }
  return sum;
}

// Fills one bucket per category, then computes "other" as what remains of the support and cache
// folders, plus documents and loose files. With support 100, cache 50, docs 10, loose 0, a
// database of 30 and media files of 20 inside the cache, counted is 50 and other is 110 before the
// clamp.
StorageBreakdown measureNow(const StorageDirectories& d) {
  const fs::path db = d.support / "vantrel.db";
  const std::int64_t dbBytes = fileSize(db) + sidecarBytes(db);
  const fs::path mediaDb = d.support / "vantrel_media.db";
  const std::int64_t mediaFiles = dirSize(d.mediaFiles), mediaIndex = fileSize(d.mediaIndex), mediaDbBytes = fileSize(mediaDb);
  const std::int64_t imageDir = dirSize(d.imageCacheDir), imageIndex = fileSize(d.imageCacheIndex);
  std::int64_t temp = 0;
  for (const auto& c : ownedTempChildren(d.temp)) temp += c.kind == TempEntryKind::directory ? dirSize(c.path) : fileSize(c.path);
  const std::int64_t updates = dirSize(d.updates);
  const fs::path& avatarsDir = d.contactAvatars;
  const std::int64_t avatars = dirSize(avatarsDir);
  const fs::path tilesDir = d.support / kMapTilesFolder;
  const std::int64_t tiles = dirSize(tilesDir);

  const std::int64_t sent = dirSize(d.sentMedia), views = dirSize(d.privateFiles), albums = dirSize(d.albumMedia);

  std::int64_t docs = 0;
  for (const char* name : {"personal_vault_offline", "read_aloud_voices", "hu_accent_learned.db",
                           "vault_upload_pending.json", "chat_wallpapers"}) {
    const fs::path p = d.documents / name;
    std::error_code ec;
    // The link itself is examined here, so a linked folder is not walked into.
    if (fs::is_directory(fs::symlink_status(p, ec)))
      docs += dirSize(p);
    else if (fs::is_regular_file(p, ec))
      docs += fileSize(p) + sidecarBytes(p);
  }
  auto insideOurs = [&](const fs::path& p) { return inside(p, d.support) || inside(p, d.cache); };
  std::int64_t loose = 0;
  for (const auto& p : d.otherFiles)
    if (!insideOurs(p)) loose += fileSize(p);
  // Whatever of the other buckets lies inside the support or the cache folder is not counted twice.
  std::int64_t counted = dbBytes + tiles;
  // Bytes stored elsewhere were never part of the two folder totals, so subtracting them would
  // make "other" too small.
  auto countIfInside = [&](const fs::path& p, std::int64_t bytes) {
    if (insideOurs(p)) counted += bytes;
  };
  countIfInside(d.mediaFiles, mediaFiles);
  countIfInside(d.mediaIndex, mediaIndex);
  counted += mediaDbBytes;
  countIfInside(d.sentMedia, sent);
  countIfInside(d.privateFiles, views);
  countIfInside(d.albumMedia, albums);
  countIfInside(d.imageCacheDir, imageDir);
  countIfInside(d.imageCacheIndex, imageIndex);
  countIfInside(avatarsDir, avatars);
  countIfInside(d.updates, updates);
  countIfInside(d.temp, temp);
  // The folders are walked at different moments, so files changing meanwhile could push the
  // difference below zero; the clamp stops that.
  const std::int64_t other =
      std::clamp<std::int64_t>(dirSize(d.support) + dirSize(d.cache) + docs + loose - counted, 0, kOtherCap);

  StorageBreakdown b;
  b.buckets = {{StorageCategory::localDatabase, dbBytes},
               {StorageCategory::mediaCache, mediaFiles + mediaIndex + mediaDbBytes + sent + views + albums},
               {StorageCategory::imageCache, imageDir + imageIndex},
               {StorageCategory::kittenMapTiles, tiles},
               {StorageCategory::tempFiles, temp},
               {StorageCategory::appUpdates, updates},
               {StorageCategory::contactAvatars, avatars},
               {StorageCategory::other, other}};
  return b;
}

std::vector<StorageFileEntry> listTempFileEntriesNow(const fs::path& tempDir) {
  std::vector<StorageFileEntry> out;
  for (const auto& c : ownedTempChildren(tempDir)) {
    if (c.kind == TempEntryKind::directory) {
      out.push_back({c.name, dirSize(c.path), true});
    } else {
      // An entry whose size cannot be read is left out of the list instead of being shown as
      // empty.
      std::error_code ec;
      const auto n = fs::file_size(c.path, ec);
      if (!ec) out.push_back({c.name, static_cast<std::int64_t>(n), false});
    }
  }
  // Largest first; entries of equal size keep the order of the directory listing.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
  return out;
}

void clearTempFilesNow(const fs::path& tempDir) {
  for (const auto& c : ownedTempChildren(tempDir)) {
    // A folder this run made is still its working folder (the camera's): emptied, not removed.
    if (c.madeByThisRun && c.kind == TempEntryKind::directory)
      clearDirectoryContentsNow(c.path);
    else
      removeEntry(c.path);
  }
}

// Empties the folder but keeps the folder itself, so code holding its path can go on writing
// there.
void clearDirectoryContentsNow(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  // The children are collected before anything is deleted, because whether a running directory
  // iterator sees such changes is unspecified.
  std::vector<fs::path> children;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) children.push_back(it->path());
  // The credential store keeps its secrets in the keyring, never in this folder: nothing to spare.
  for (const auto& p : children) removeEntry(p);
}

platform::Task<StorageBreakdown> measure() {
  // Locals, not temporaries of the awaited expression: the worker gets its own copies.
  const StorageDirectories d = StorageDirectories::current();
  auto job = platform::runInWorker([d] { return measureNow(d); });
  co_return co_await std::move(job);
}

platform::Task<std::vector<StorageFileEntry>> listTempFileEntries() {
  const fs::path t = StorageDirectories::current().temp;
  auto job = platform::runInWorker([t] { return listTempFileEntriesNow(t); });
  co_return co_await std::move(job);
}

platform::Task<void> clearImageCache() {
  const auto d = StorageDirectories::current();
  auto job = platform::runInWorker([d] {
    // The index goes first: a clear cut short then leaves files without an index, not an index
    // naming files that are gone.
    removeEntry(d.imageCacheIndex);
    removeEntry(d.imageCacheDir);
  });
  co_await std::move(job);
}

platform::Task<void> clearKittenMapTiles() {
  // The tile cache forgets its index too, so the maps fetch what they show again.
  if (StorageDirectories::current().support / kMapTilesFolder == kittenMapTileCache()->directory()) {
    co_await clearKittenMapTileCache();
    co_return;
  }
  // Reached when the live tile cache uses another folder, for instance under a testing override;
  // its index is then left alone and only the files are replaced by an empty folder.
  const fs::path tiles = StorageDirectories::current().support / kMapTilesFolder;
  auto job = platform::runInWorker([tiles] {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(tiles, ec))) return;
    removeEntry(tiles);
    fs::create_directories(tiles, ec);
  });
  co_await std::move(job);
}

// Runs its steps one after another, and an exception from one skips those after it. Temporary
// files, updates and contact avatars are not touched; they have their own functions.
platform::Task<void> clearAllCaches() {
  MediaCache::clearAll();
  // The sender's copies of sent files, the plaintext views of encrypted media and the opened
  // album members are cached media too: each is fetched again when it is next shown.
  const fs::path albums = StorageDirectories::current().albumMedia;
  auto job = platform::runInWorker([albums] {
    clearSentMediaPreviews();
    DecryptedViewFiles::removeViews();
    removeEntry(albums);
  });
  co_await std::move(job);
  co_await clearImageCache();
  co_await clearKittenMapTiles();
}

platform::Task<void> clearTempFiles() {
  const fs::path t = StorageDirectories::current().temp;
  auto job = platform::runInWorker([t] { clearTempFilesNow(t); });
  co_await std::move(job);
}

platform::Task<void> clearUpdates() {
  const fs::path u = StorageDirectories::current().updates;
  auto job = platform::runInWorker([u] { clearDirectoryContentsNow(u); });
  co_await std::move(job);
}

platform::Task<void> clearContactAvatars() {
  const fs::path dir = StorageDirectories::current().contactAvatars;
  auto job = platform::runInWorker([dir] { removeEntry(dir); });
  co_await std::move(job);
  // The preferences are changed only after the worker has finished with the folder; an exception
  // from the await leaves them as they were.
  auto& prefs = platform::prefs::Preferences::instance();
  for (const auto& key : prefs.keys())
    if (key.starts_with("contact_avatar_")) prefs.remove(key);
}

}  // namespace StorageService
}  // namespace vantrel
