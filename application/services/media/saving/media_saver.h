#pragma once
// Saving media the app shows into the user's folders: one attachment, a selection, a local file,
// a whole shared album. Images and videos go to the picture / video folder, a single audio or
// file attachment to the music / download folder; everything else, and everything without such
// a folder, to one folder the user picks. Copies never replace a file: each gets a free name,
// reserved exclusively. No operation throws; outcomes are toasts on the calling screen.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/models/chat/gallery_album_ref.h"
#include "application/models/chat/media_info.h"
#include "application/services/media/albums/gallery_album_client.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// The calling screen as the saver needs it. Every toast and dialog is skipped once `isShown`
// answers false.
struct MediaSaveContext {
  std::function<bool()> isShown;
  // kind: "info", "success" or "error".
  std::function<void(const std::string& kind, const std::string& text)> toast;
  std::function<void()> hideToast;
  // The file explorer's folder picker; none (or no answer) counts as cancelled.
  std::function<platform::Task<std::optional<std::string>>()> pickFolder;
  // The HQ original's download dialog; the file, or none when cancelled or failed.
  std::function<platform::Task<std::optional<std::filesystem::path>>(const MediaInfo&)> hqDownload;
  // Tests: the clipboard's file list.
  std::function<void(const std::vector<std::string>& paths)> putFilesOnClipboard;
};

struct MediaSelectionItem {
  MediaInfo media;
  std::string type;  // the message type: "image", "video", "audio", "file", ...
};

struct PreparedSaveFile {
  std::filesystem::path file;
  std::string name;
  std::string type;
};

platform::Task<void> saveMediaToDevice(MediaSaveContext context, std::shared_ptr<ApiClient> api, MediaInfo media,
                                       std::string kind);
// The number of files actually copied (a cancelled folder choice copies none).
platform::Task<std::size_t> saveMultipleMediaToDevice(MediaSaveContext context, std::shared_ptr<ApiClient> api,
                                                      std::vector<MediaSelectionItem> items);
platform::Task<void> saveLocalFileToDevice(MediaSaveContext context, std::filesystem::path file,
                                           std::optional<std::string> name, std::string kind);
platform::Task<std::size_t> saveGalleryAlbumToDevice(MediaSaveContext context, GalleryAlbumRef album,
                                                     std::optional<std::vector<GalleryAlbumMember>> members = std::nullopt);
platform::Task<void> copyMediaToClipboard(MediaSaveContext context, std::shared_ptr<ApiClient> api, MediaInfo media,
                                          std::string kind);

// Copies `file` to a free path in `directory` (reserved exclusively); the copy's path.
std::filesystem::path copyIntoDirectory(const std::filesystem::path& file, const std::string& directory,
                                        const std::string& name);

}  // namespace vantrel
