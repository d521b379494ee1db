/*
 * Saves attachments, local files and album members into folders on disk, or offers an attachment's
 * file to the clipboard. The save paths run in the same order: get a readable file, settle its
 * name, find a library folder or ask for one, then copy on a worker through copyInto.
 * MediaSaveContext carries the screen's callbacks, which may be unset, and is asked again after
 * suspensions whether the screen is still there. The coroutines offered to callers turn a
 * std::exception into an error toast, whereas copyIntoDirectory throws.
 */
#include "application/services/media/saving/media_saver.h"

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include <system_error>

#include "application/core/gallery/device_gallery.h"
#include "application/l10n/app_localizations.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/explorer/file_explorer_service.h"
#include "application/services/media/saving/media_save_names.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Without an isShown callback the screen counts as shown. The answer can change during any
// co_await, so it is asked anew each time and not kept.
bool shown(const MediaSaveContext& c) { return !c.isShown || c.isShown(); }

void toast(const MediaSaveContext& c, const char* kind, const std::string& text) {
  if (c.toast && shown(c)) c.toast(kind, text);
}

// Unlike toast, this does not ask whether the screen is shown, so a "Preparing" toast is also
// taken down after the user has left.
void hideToast(const MediaSaveContext& c) {
  if (c.hideToast) c.hideToast();
}

// The context is held by reference, so the awaiting caller must keep it alive until this finishes.
// An unset picker and a screen that has gone both give nullopt, which callers treat as no folder
// chosen.
platform::Task<std::optional<std::string>> pickFolder(const MediaSaveContext& c) {
  if (!c.pickFolder || !shown(c)) co_return std::nullopt;
  auto pick = c.pickFolder();
  co_return co_await std::move(pick);
}

bool isHqCase(const MediaInfo& media, const std::string& kind) { return kind == "image" && media.hasHqOriginal(); }

// The plaintext file of an attachment; none when the HQ dialog was cancelled or the screen left.
platform::Task<std::optional<fs::path>> fileForSave(const MediaSaveContext& c, std::shared_ptr<ApiClient> api,
                                                    const MediaInfo& media, const std::string& kind) {
  const bool hq = isHqCase(media, kind);
  // The dialog is needed only while the HQ original is not in the cache. Once it is cached, the
  // ordinary fetch below asks for it through preferHq.
  if (hq && !MediaCache::isCachedForMedia(api, media, true)) {
    if (!shown(c) || !c.hqDownload) co_return std::nullopt;
    auto dialog = c.hqDownload(media);
    co_return co_await std::move(dialog);
  }
  MediaFetchOptions o;
  o.preferHq = hq;
  o.priority = true;
  auto fetch = MediaCache::getForMedia(std::move(api), media, o);
  co_return co_await std::move(fetch);
}

// Copies into one folder; the copy is made on a worker, the name reserved first.
platform::Task<fs::path> copyInto(fs::path file, std::string directory, std::string name) {
  // The job owns its strings and path, since it runs on another thread and must not refer to the
  // caller's variables.
  auto job = [file = std::move(file), directory = std::move(directory), name = std::move(name)] {
    return copyIntoDirectory(file, directory, name);
  };
  auto copying = platform::runInWorker(std::move(job));
  co_return co_await std::move(copying);
}

// Images and videos to their library folders, the rest to one picked folder; the copies made.
platform::Task<std::size_t> savePreparedLocalFiles(const MediaSaveContext& c, std::vector<PreparedSaveFile> files) {
  std::size_t count = 0;
  std::vector<PreparedSaveFile> aside;
  // Files with a library folder are copied at once; the others are set aside so that the user is
  // asked for a folder once, not per file. An image or video whose library folder is not found is
  // set aside too. A copy that throws ends the whole run, and the copies already made stay in
  // place.
  for (auto& f : files) {
    std::optional<std::string> library;
    if (f.type == "image" || f.type == "video") library = desktopLibraryDirectoryFor(f.type);
    if (!library) {
      aside.push_back(std::move(f));
      continue;
    }
    auto copy = copyInto(f.file, *library, f.name);
    co_await std::move(copy);
    ++count;
  }
  if (!aside.empty() && shown(c)) {
    auto pick = pickFolder(c);
    const auto folder = co_await std::move(pick);
    if (folder) {
      for (auto& f : aside) {
        auto copy = copyInto(f.file, *folder, f.name);
        co_await std::move(copy);
        ++count;
      }
    }
  }
  co_return count;
}

}  // namespace

fs::path copyIntoDirectory(const fs::path& file, const std::string& directory, const std::string& name) {
  // Stands outside the try block: if no name can be reserved there is nothing to clean up, and the
  // handler removes only a file created by this call.
  const fs::path target = uniquePathInDirectory(directory, name);
  // The reserved empty file is ours; the copy fills it without following a link in its place.
  try {
    // There is no O_CREAT, as the reservation has already made the file. O_NOFOLLOW makes the open
    // fail if a symbolic link has taken its place.
    const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0) throw std::system_error(errno, std::generic_category(), "open " + target.string());
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      ::close(out);
      throw std::system_error(errno, std::generic_category(), "open " + file.string());
    }
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(in, buf.data(), buf.size());
      if (n == 0) break;
      if (n < 0) {
        ok = false;
        break;
      }
      // A write may accept fewer bytes than it was given, so the rest is offered again: of 1048576
      // bytes, a first write of 600000 leaves 448576 for the next round.
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
        if (w <= 0) {
          ok = false;
          break;
        }
        done += w;
      }
      if (!ok) break;
    }
    ::close(in);
    // Some file systems report a failed write only on closing, so the result of this close counts
    // as part of the copy.
    if (::close(out) != 0) ok = false;
    if (!ok) throw std::runtime_error("Could not copy " + file.filename().string());
  } catch (...) {
    std::error_code ec;
    fs::remove(target, ec);  // never leave a half copy behind
    throw;
  }
  return target;
}

namespace {

// One attachment; whether a copy was made.
platform::Task<bool> saveOne(MediaSaveContext c, std::shared_ptr<ApiClient> api, MediaInfo media, std::string kind) {
  // False covers both a cancelled step, which shows no error, and a failure, which does. Callers
  // that need a count rely on true meaning that a copy exists.
  try {
    // An HQ picture gets no preparing toast, because fileForSave either opens the HQ dialog or
    // finds the original in the cache.
    if (!isHqCase(media, kind)) toast(c, "info", "Preparing file...");
    auto fetch = fileForSave(c, api, media, kind);
    const auto file = co_await std::move(fetch);
    if (!file) co_return false;
    hideToast(c);
    const std::string name = suggestedSaveName(media, kind, saveNowMs());
    std::optional<std::string> folder;
    // A library route does not guarantee a folder: when no standard folder of that kind exists,
    // the picker below takes over.
    if (resolveMediaSaveRoute(kind) == MediaSaveRoute::desktopLibrary) folder = desktopLibraryDirectoryFor(kind);
    if (!folder) {
      if (!shown(c)) co_return false;
      auto pick = pickFolder(c);
      folder = co_await std::move(pick);
      if (!folder) co_return false;
    }
    auto copy = copyInto(*file, *folder, name);
    const fs::path saved = co_await std::move(copy);
    DeviceGallery::notifyGalleryChanged();  // it may have landed in the Pictures folder
    toast(c, "success", "Saved to " + saved.string());
    co_return true;
  } catch (const std::exception& e) {
    g_debug("MediaSaver: %s", e.what());
    hideToast(c);
    toast(c, "error", "Could not save the file");
    co_return false;
  }
}

}  // namespace

platform::Task<void> saveMediaToDevice(MediaSaveContext c, std::shared_ptr<ApiClient> api, MediaInfo media,
                                       std::string kind) {
  auto save = saveOne(std::move(c), std::move(api), std::move(media), std::move(kind));
  co_await std::move(save);
}

platform::Task<std::size_t> saveMultipleMediaToDevice(MediaSaveContext c, std::shared_ptr<ApiClient> api,
                                                      std::vector<MediaSelectionItem> items) {
  if (items.empty()) co_return 0;
  // One item is a single save; its count is what it copied, not a guess.
  if (items.size() == 1) {
    auto single = saveOne(c, api, items[0].media, items[0].type);
    co_return (co_await std::move(single)) ? 1 : 0;
  }
  try {
    toast(c, "info", "Preparing files...");
    std::vector<PreparedSaveFile> prepared;
    for (const auto& item : items) {
      // Leaving the screen stops further fetches, but what has been prepared is still passed on.
      // Images and videos with a library folder are then saved, while files that need the picker
      // are not.
      if (!shown(c)) break;
      auto fetch = fileForSave(c, api, item.media, item.type);
      const auto file = co_await std::move(fetch);
      // An item without a file, such as one whose HQ dialog was cancelled, is skipped and the rest
      // go on.
      if (!file) continue;
      // Unnamed items prepared within the same millisecond can share a suggested name. The
      // reservation in copyIntoDirectory keeps them apart by adding _1, _2 and so on.
      prepared.push_back({*file, suggestedSaveName(item.media, item.type, saveNowMs()), item.type});
    }
    hideToast(c);
    auto save = savePreparedLocalFiles(c, std::move(prepared));
    co_return co_await std::move(save);
  } catch (const std::exception& e) {
    g_debug("MediaSaver: %s", e.what());
    hideToast(c);
    toast(c, "error", "Could not save the files");
    co_return 0;
  }
}

platform::Task<void> saveLocalFileToDevice(MediaSaveContext c, fs::path file, std::optional<std::string> name,
                                           std::string kind) {
  try {
    const std::string clean = localFileSaveName(name, kind, saveNowMs());
    auto save = savePreparedLocalFiles(c, {{std::move(file), clean, kind}});
    const std::size_t count = co_await std::move(save);
    // A count of zero without an exception means that no folder was chosen, so nothing is
    // announced.
    if (count > 0) toast(c, "success", "Saved");
  } catch (const std::exception& e) {
    g_debug("MediaSaver: %s", e.what());
    toast(c, "error", "Could not save the file");
  }
}

platform::Task<std::size_t> saveGalleryAlbumToDevice(MediaSaveContext c, GalleryAlbumRef album,
                                                     std::optional<std::vector<GalleryAlbumMember>> members) {
  try {
    toast(c, "info", "Preparing album...");
    // A caller that already has the member list passes it in and spares the load; an empty list is
    // a valid value and is reported below.
    if (!members) {
      auto load = GalleryAlbumClient::load(album);
      members = (co_await std::move(load)).members;
    }
    if (members->empty()) {
      hideToast(c);
      toast(c, "error", "Album has no photos");
      co_return 0;
    }
    std::vector<PreparedSaveFile> prepared;
    for (const auto& m : *members) {
      if (!shown(c)) break;
      auto download = GalleryAlbumClient::downloadMember(album, m);
      fs::path file = co_await std::move(download);
      const bool video = m.kind == "video";
      std::string name = m.name;
      // A blank name is replaced before sanitizing, so the member gets a name with its album and
      // index, such as "album_7_3.jpg", instead of the time-based one.
      if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        name = "album_" + album.albumId + "_" + std::to_string(m.index) + (video ? ".mp4" : ".jpg");
      // Any kind other than "video" is treated as an image, so both kinds can go to a library
      // folder without the picker.
      prepared.push_back({std::move(file), sanitizeSaveFileName(name, saveNowMs()), video ? "video" : "image"});
    }
    hideToast(c);
    if (prepared.empty()) co_return 0;
    auto save = savePreparedLocalFiles(c, std::move(prepared));
    const std::size_t count = co_await std::move(save);
    if (count == 1) toast(c, "success", "Saved");
    else if (count > 1) toast(c, "success", "Saved " + std::to_string(count) + " files");
    co_return count;
  } catch (const std::exception& e) {
    g_debug("MediaSaver: %s", e.what());
    hideToast(c);
    toast(c, "error", "Could not save the album");
    co_return 0;
  }
}

platform::Task<void> copyMediaToClipboard(MediaSaveContext c, std::shared_ptr<ApiClient> api, MediaInfo media,
                                          std::string kind) {
  try {
    if (!isHqCase(media, kind)) toast(c, "info", "Preparing file...");
    auto fetch = fileForSave(c, api, media, kind);
    const auto file = co_await std::move(fetch);
    if (!file) co_return;
    // The clipboard gets the path of the file that fileForSave returned; no separate copy is made
    // here.
    if (c.putFilesOnClipboard) c.putFilesOnClipboard({file->string()});
    hideToast(c);
    toast(c, "success", AppLocalizations::of().pick("Copied to clipboard", "Vágólapra másolva"));
  } catch (const std::exception& e) {
    g_debug("MediaSaver: %s", e.what());
    hideToast(c);
    toast(c, "error", "Could not copy to clipboard");
  }
}

}  // namespace vantrel
