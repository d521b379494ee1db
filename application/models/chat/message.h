#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/animated_emoji_ref.h"
#include "application/models/chat/contact_info.h"
#include "application/models/chat/gallery_album_ref.h"
#include "application/models/chat/imdb_preview.h"
#include "application/models/common/json_time.h"
#include "application/models/chat/link_preview.h"
#include "application/models/chat/location_info.h"
#include "application/models/chat/media_info.h"
#include "application/models/chat/reaction.h"
#include "application/models/chat/receipt.h"
#include "application/models/chat/reply_ref.h"
#include "application/models/chat/sticker_ref.h"
#include "application/models/chat/youtube_preview.h"

namespace vantrel {

// One entry of a message's reaction strip.
struct ReactionSummaryItem {
  int count = 0;
  std::string emoji;
  bool mine = false;  // the viewer reacted with this emoji
};

// One chat message as REST responses and realtime events carry it and as the local database
// stores it. A plain value: hold it by value or const&, derive changed copies with copyWith (see
// README.md).
struct Message {
  std::string id;
  std::string conversationId;
  std::string senderId;
  std::string type;  // "text", "code", "image", ..., "galleryAlbum", "system"
  std::optional<std::string> text;
  std::optional<MediaInfo> media;
  std::optional<LocationInfo> location;
  std::optional<GalleryAlbumRef> galleryAlbum;
  std::optional<ContactInfo> contact;
  std::optional<StickerRef> sticker;
  std::optional<AnimatedEmojiRef> emoji;
  std::optional<ReplyRef> replyTo;
  std::vector<ImdbPreview> imdbPreviews;
  std::vector<YoutubePreview> youtubePreviews;
  std::vector<LinkPreview> linkPreviews;
  bool forwarded = false;
  std::vector<std::string> mentions;  // user ids
  std::optional<Timestamp> editedAt;  // unparsable text reads as none
  bool deleted = false;
  std::vector<Receipt> deliveredTo;
  std::vector<Receipt> readBy;
  std::vector<Reaction> reactions;
  std::optional<std::string> transcript;
  std::map<std::string, std::string> translations;  // target locale -> translated text
  Timestamp createdAt;
  // Local only, never on the wire, false in every parsed message: a message still being sent
  // is pending; one whose send failed is failed.
  bool pending = false;
  bool failed = false;
  // The end-to-end envelope, carried as received.
  bool encrypted = false;
  std::optional<std::string> ciphertext;
  std::optional<nlohmann::json> e2eHeader;                   // an object
  std::optional<std::vector<nlohmann::json>> e2eDeliveries;  // objects; none differs from empty
  std::optional<std::string> clientSendId;  // sender's temporary id, echoed by the server
  std::optional<std::string> bubbleEffect;  // "shake", "sight" or "slap"
  std::optional<double> stickerSize;        // logical pixels

  // The changes copyWith can make. A field left empty keeps the message's value, so none of
  // these can be cleared this way; to change anything else, build a new Message.
  struct Changes {
    std::optional<std::string> text;
    std::optional<MediaInfo> media;
    std::optional<StickerRef> sticker;
    std::optional<double> stickerSize;
    std::optional<ReplyRef> replyTo;
    std::optional<Timestamp> editedAt;
    std::optional<std::string> transcript;
    std::optional<std::map<std::string, std::string>> translations;
    std::optional<std::string> bubbleEffect;
  };

  // Throws ParseError: type errors for a missing or mistyped field (one bad element of a nested
  // list fails the message), a format error for a `createdAt` or receipt time that does not parse.
  static Message fromJson(const nlohmann::json& j);
  static Message fromJson(nlohmann::json&& j);  // moves the texts out of j

  // The storage and payload form: every wire field in declaration order, absent when none, false
  // or empty (fromJson restores those defaults); pending and failed are never written.
  nlohmann::ordered_json toJson() const;

  Message copyWith(const Changes& changes) const&;
  Message copyWith(Changes changes) &&;

  // A "galleryAlbum" message with nothing to show.
  bool isEmptyGalleryAlbum() const;
  bool deliveredToOthers(std::string_view userId) const;
  bool readByOthers(std::string_view userId) const;
  // The viewer's strip: the fixed reaction emojis that have reactions, in their fixed order.
  std::vector<ReactionSummaryItem> reactionSummary(std::string_view viewerId) const;
  // stickerSize, else the sticker's own size, else 150; clamped to 80..240.
  double effectiveStickerSize() const;

  // The first receipt of `receipts` by `userId` / by anyone but `userId`.
  static std::optional<Receipt> receiptForUser(const std::vector<Receipt>& receipts, std::string_view userId);
  static std::optional<Receipt> receiptToOthers(const std::vector<Receipt>& receipts, std::string_view userId);

  // The nine emojis of the reaction strip, in strip order.
  static const std::vector<std::string>& reactionEmojis();
};

}  // namespace vantrel
