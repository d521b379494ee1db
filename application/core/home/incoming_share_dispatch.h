#pragma once
// Hands a batch of shared items on: into one conversation (texts and albums are sent at once,
// share-APK packages are downloaded first and go through the chat's outbox: a pending bubble at
// once, then upload and send; a photo or video first passes the capture preview (left without
// sending, it is skipped); every other file is one job of the upload queue that uploads it as the
// composer's picks are uploaded and then sends its message; one
// "Sent to <title>" toast after the last item, and only when at least one item was really sent), or into the account's media bank (after a wait of at most
// 8 s for the network, each file copied privately and uploaded through the upload queue; "Added
// to Media Bank" once every upload of the batch succeeded).
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/home/incoming_share.h"
#include "application/core/media/gallery_album_link.h"
#include "application/models/social/conversation.h"
#include "platform/async/task.h"

namespace platform::state {
class ProviderContainer;
}

namespace vantrel {

// The message payload of a shared album (its members loaded, covers drawn). The album service's
// client installs it; without one an album item fails like an album that cannot be loaded.
using ShareAlbumPayloadLoader = std::function<platform::Task<nlohmann::json>(GalleryAlbumLink link)>;
void setShareAlbumPayloadLoader(ShareAlbumPayloadLoader load);
const ShareAlbumPayloadLoader& shareAlbumPayloadLoader();

// Counts the items of one batch as they finish; done(sent) answers true exactly once, for the
// last item of a batch in which at least one item was sent.
class ShareBatchCounter {
 public:
  explicit ShareBatchCounter(std::size_t items) : remaining_(items) {}
  bool done(bool sent);
  std::size_t sent() const { return sent_; }

 private:
  std::size_t remaining_;
  std::size_t sent_ = 0;
};

// How a conversation dispatch hands on one item.
enum class ShareItemRoute {
  resolvePackage,  // a share-APK item without its file: download, then the outbox
  outbox,          // an Android package: pending bubble, upload, send
  uploadQueue,     // any other file: a job of the upload queue that uploads, then sends
  album,           // a shared-album link: the album's payload
  text,            // sent as typed
  skip,            // nothing to send (an album text without an album link)
};
ShareItemRoute shareItemRouteFor(const IncomingShareFile& item);

// The media bank's private copy: "share_mb_" + microseconds + "_" + the safe file name, in the
// upload pipeline's own 0700 folder, created exclusively. None for
// the items uploaded from where they are (texts, share-APK items and their downloads).
bool shareNeedsPrivateCopy(const IncomingShareFile& item);
std::string shareMediaBankCopyName(const std::string& fileName, long long micros);
std::filesystem::path shareMediaBankCopyPath(const std::string& fileName, long long micros);

// Whether an upload may start now: airplane mode off, a link (or none checked yet), the session
// online.
bool shareUploadNetworkUsable(bool airplaneMode, bool linkChecked, bool hasLink, bool sessionOffline);
inline constexpr std::chrono::milliseconds kShareNetworkWait{8000};
inline constexpr std::chrono::milliseconds kShareNetworkPoll{250};

// Returns once every item was handed on (queued uploads may still run). `onBatchSent` runs when
// the batch's toast is due: after the last item finished, an upload once its message was sent.
platform::Task<void> dispatchIncomingShareToConversation(platform::state::ProviderContainer& container,
                                                         std::vector<IncomingShareFile> items, Conversation conversation,
                                                         std::function<void()> onBatchSent);
// Returns once every item was queued. `onAllAdded` runs when the last upload of a batch without
// a failure completed.
platform::Task<void> dispatchIncomingShareToMediaBank(platform::state::ProviderContainer& container,
                                                      std::vector<IncomingShareFile> items,
                                                      std::function<void()> onAllAdded);

}  // namespace vantrel
