/*
 * Builds the gallery's items from chat messages, single media records or an avatar, and answers
 * index and viewer questions about them. The functions keep no state of their own; the chat
 * gallery reads the shared sent-media registry, and the avatar looks at the file system.
 */
#include "application/core/media_viewer/gallery_media_item.h"

#include <algorithm>
#include <filesystem>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/media/media_file_types.h"

namespace vantrel {

std::size_t clampGalleryIndex(std::int64_t index, std::size_t count) {
  // The sign is tested before the cast below, where -1 would turn into a huge number and select
  // the last item. Index 9 of 7 items gives 6.
  if (count == 0 || index <= 0) return 0;
  return std::min(static_cast<std::size_t>(index), count - 1);
}

std::string galleryPositionLabel(std::size_t index, std::size_t count) {
  if (count == 0) return {};
  return std::to_string(clampGalleryIndex(static_cast<std::int64_t>(index), count) + 1) + " / " + std::to_string(count);
}

std::optional<std::size_t> galleryIndexOf(const std::vector<GalleryMediaItem>& items, const std::string& id) {
  // Items may have an empty id, as a single image does, so an empty search would match the wrong
  // one.
  if (id.empty()) return std::nullopt;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].id == id) return i;
  return std::nullopt;
}

std::vector<GalleryMediaItem> chatGalleryItems(const MessageList& newestFirst, const std::set<std::string>& hidden,
                                               const std::string& me) {
  std::vector<GalleryMediaItem> out;
  // Testing before decrementing lets the unsigned k reach 0 and stop, and an empty list runs no
  // step.
  for (std::size_t k = newestFirst.size(); k-- > 0;) {
    const Message& m = newestFirst[k];
    // The media check here is what allows *m.media to be read below.
    if (m.deleted || !m.media || hidden.contains(m.id) || (m.type != "image" && m.type != "video")) continue;
    GalleryMediaItem item;
    item.id = m.id;
    item.type = m.type;
    item.media = *m.media;
    // Other people's messages get no local path, and neither do any while my own id is unknown.
    if (!me.empty() && m.senderId == me) item.localPath = SentMediaLocalRegistry::instance().lookup(m.media->url, m.id);
    item.createdAt = m.createdAt;
    item.senderId = m.senderId;
    item.reactions = m.reactions;
    out.push_back(std::move(item));
  }
  return out;
}

GalleryMediaItem singleImageItem(MediaInfo media) {
  GalleryMediaItem item;
  item.type = "image";
  item.media = std::move(media);
  return item;
}

GalleryMediaItem singleVideoItem(MediaInfo media, std::string messageId) {
  GalleryMediaItem item;
  item.id = std::move(messageId);
  item.type = "video";
  item.media = std::move(media);
  return item;
}

std::optional<GalleryMediaItem> avatarItem(const std::optional<std::string>& url,
                                           const std::optional<std::string>& localPath) {
  MediaInfo media;
  media.mimeType = "image/jpeg";
  media.name = "avatar.jpg";
  std::error_code ec;
  // The local file wins over the URL. A missing file or a failed lookup falls through to the URL
  // instead of throwing.
  if (localPath && !localPath->empty() && std::filesystem::is_regular_file(*localPath, ec)) {
    GalleryMediaItem item = singleImageItem(std::move(media));
    item.localPath = *localPath;
    return item;
  }
  if (!url || url->empty()) return std::nullopt;
  media.url = *url;
  return singleImageItem(std::move(media));
}

// The first matching test decides, so their order matters for media that satisfies more than one.
MediaFileViewer mediaFileViewerFor(const MediaInfo& media) {
  if (isPdfMedia(media)) return MediaFileViewer::pdf;
  if (isApkMedia(media)) return MediaFileViewer::apk;
  if (isTextMedia(media)) return MediaFileViewer::text;
  return MediaFileViewer::system;
}

}  // namespace vantrel
