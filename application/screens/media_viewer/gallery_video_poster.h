#pragma once
// The poster of a gallery video that is not the server's thumbnail: a frame of the file already
// on this device, or the thumbnail of end-to-end media (the sender's cleartext one, else a frame
// of the decrypted video), and the video's playback reports for the phone's field telemetry.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media_viewer/gallery_media_item.h"
#include "platform/async/task.h"

namespace vantrel {

struct GalleryVideoPoster {
  std::shared_ptr<GdkPixbuf> picture;  // none when no frame came: the dark tile stays
  // Decrypted files made on the way, which leave with the gallery.
  std::vector<std::filesystem::path> files;
};

// None when the item has neither an existing local file nor end-to-end media; the frame is at
// most `width` pixels wide and decoded on a worker.
platform::Task<std::optional<GalleryVideoPoster>> galleryOwnVideoPoster(GalleryMediaItem item, int width);

// One playback step of the item's video: its media URL (only its last 40 characters with
// `urlTail40`) and whether it is end-to-end media.
void reportGalleryVideo(const std::string& phase, const MediaInfo& media, const std::string& error = {},
                        bool urlTail40 = false);

}  // namespace vantrel
