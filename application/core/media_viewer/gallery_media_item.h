#pragma once
// The items of the full-screen media gallery and the pure rules around them: the start index
// clamped into the list, a chat's gallery (its loaded pictures and videos, oldest first), and
// which viewer opens a file attachment.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/core/chat/message_list.h"
#include "application/models/chat/media_info.h"
#include "application/models/chat/reaction.h"
#include "application/models/common/json_time.h"
#include "platform/async/task.h"

namespace vantrel {

struct GalleryMediaItem {
  std::string id;    // the message id (album members: album id "-" index; may be empty)
  std::string type;  // "image" or "video"
  MediaInfo media;
  // Shown from this file instead of fetching the media's URL.
  std::optional<std::string> localPath;
  std::optional<Timestamp> createdAt;
  std::optional<std::string> senderId;
  std::vector<Reaction> reactions;
  // For items decrypted on demand: yields the local file when the gallery shows the item.
  std::function<platform::Task<std::optional<std::string>>()> resolveLocalPath;

  bool isVideo() const { return type == "video"; }
};

// The index limited to the list (0 for an empty one).
std::size_t clampGalleryIndex(std::int64_t index, std::size_t count);
// "3 / 7" for the third of seven.
std::string galleryPositionLabel(std::size_t index, std::size_t count);
std::optional<std::size_t> galleryIndexOf(const std::vector<GalleryMediaItem>& items, const std::string& id);

// A chat's gallery from its messages (newest first): those not deleted, not hidden, of type
// "image" or "video" and carrying media, oldest first; my own carry the sent-media registry's
// local copy.
std::vector<GalleryMediaItem> chatGalleryItems(const MessageList& newestFirst, const std::set<std::string>& hidden,
                                               const std::string& me);

// One image of a media record (the single-image viewer), one video, and an avatar: its file
// when there is one, else its URL as a JPEG named "avatar.jpg"; none when neither is usable.
GalleryMediaItem singleImageItem(MediaInfo media);
GalleryMediaItem singleVideoItem(MediaInfo media, std::string messageId);
std::optional<GalleryMediaItem> avatarItem(const std::optional<std::string>& url,
                                           const std::optional<std::string>& localPath);

// Which viewer opens a file attachment.
enum class MediaFileViewer { pdf, text, apk, system };
MediaFileViewer mediaFileViewerFor(const MediaInfo& media);

}  // namespace vantrel
