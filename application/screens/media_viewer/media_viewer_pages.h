#pragma once
// The media viewers as pages of the root navigator, and the calls that open them. Every viewer
// is a full-screen page; the gallery's items stay with the open page (a rebuilt page gets them
// again) and leave when it closes.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/models/chat/media_info.h"
#include "application/services/media/saving/media_saver.h"
#include "platform/async/task.h"

namespace Gtk {
class Widget;
}

namespace vantrel {

class ApiClient;
class FeatureRegistry;

struct GalleryOpenOptions {
  std::optional<std::string> conversationId;
  bool fadeIn = false;
};

// Pushes the gallery over the items at the start index (clamped into the list); completes with
// the reply or forward pick made there, or none once it is closed. An empty list completes at
// once with none.
platform::Task<std::optional<SharedMediaPopResult>> openChatMediaGallery(std::size_t start,
                                                                         std::vector<GalleryMediaItem> items,
                                                                         GalleryOpenOptions options = {});
// The opening a tapped tile makes: the gallery with the 400 ms fade, none when the platform asks
// for reduced animations.
platform::Task<std::optional<SharedMediaPopResult>> openChatMediaGalleryFromTile(std::vector<GalleryMediaItem> items,
                                                                                 std::size_t index,
                                                                                 std::optional<std::string> conversationId);
bool mediaViewerReducedMotion();

// One image; one video of a message.
platform::Task<void> openImageViewer(MediaInfo media);
platform::Task<void> openVideoPlayer(MediaInfo media, std::string messageId);
// The gallery with one image: the local file when it exists, else the URL (a JPEG named
// "avatar.jpg"); nothing when neither is usable.
platform::Task<void> openAvatarViewer(std::optional<std::string> url, std::optional<std::string> localPath);

// A file attachment: a PDF in the PDF viewer, a text file in the text viewer, anything else with
// the system's default application (from the media cache's file, decrypted for end-to-end
// media); `context` shows the failure's toast. Android packages are the package card's own.
platform::Task<void> openMediaFile(Gtk::Widget* context, MediaInfo media, std::string messageId = {},
                                   std::optional<std::string> localPath = std::nullopt);

// A file of the caller's own (a journal file) in the PDF or text viewer, whose bar offers "Share"
// in place of Save: a tap runs `share` with the viewer. Other files open as openMediaFile does.
using MediaViewerShare = std::function<void(Gtk::Widget* viewer)>;
platform::Task<void> openSharedMediaFile(Gtk::Widget* context, MediaInfo media, std::string localPath,
                                         MediaViewerShare share);

// How the viewers' Save and Copy reach the user's folders, the folder picker and the clipboard
// (installed by screens/media; without it the saver only toasts).
using MediaViewerSaveContextFactory =
    std::function<MediaSaveContext(Gtk::Widget* screen, std::weak_ptr<void> alive, std::shared_ptr<ApiClient> api)>;
void setMediaViewerSaveContext(MediaViewerSaveContextFactory factory);
MediaSaveContext mediaViewerSaveContext(Gtk::Widget* screen, std::weak_ptr<void> alive, std::shared_ptr<ApiClient> api);

void registerMediaViewerFeature(FeatureRegistry& r);

}  // namespace vantrel
