/*
 * Routes shared items by type, token and file presence, and sends or queues them one after
 * another. On the conversation path a counter, shared with the upload callbacks, decides when the
 * batch callback is due, so an item must be counted once: at the foot of the loop or by its
 * upload's callback. The media bank path gathers its files first, downloading packages and making
 * copies, and then enqueues them against a count fixed beforehand. A failed item is reported or
 * logged and the rest still go on. The album loader has to be installed before an album is
 * dispatched.
 */
#include "application/core/home/incoming_share_dispatch.h"

#include "application/core/media/talvo_camera_result.h"

#include <glib.h>

#include <system_error>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/media_bank_notifier.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/home/share_apk_download.h"
#include "application/core/media/media_file_types.h"
#include "application/core/network/network_reachability.h"
#include "application/core/session/session_state.h"
#include "application/core/shell/app_notices.h"
#include "application/core/upload/hq_image_cap.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/media_upload_port.h"
#include "application/core/upload/upload_private_files.h"
#include "application/l10n/app_localizations.h"
#include "application/core/media/gallery_album_link.h"
#include "platform/async/clock.h"
#include "platform/async/delay.h"
#include "platform/http/request.h"
#include "platform/state/state.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// A path without a slash comes back whole; one that ends in a slash gives an empty string.
std::string lastSegment(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty token counts as no token, so such an item is handled as an ordinary file.
bool hasToken(const IncomingShareFile& item) { return item.shareApkToken && !item.shareApkToken->empty(); }

// The error_code overload makes a path that cannot be examined answer false instead of throwing.
bool fileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

long long microsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(platform::clock().wallNow().time_since_epoch()).count();
}

// The one slot the setter and the getter share; it holds an empty function until a loader is
// installed.
ShareAlbumPayloadLoader& albumLoader() {
  static ShareAlbumPayloadLoader load;
  return load;
}

platform::Task<nlohmann::json> loadShareAlbumPayload(GalleryAlbumLink link) {
  // Calling an empty std::function would throw as well; this gives the log a readable reason. The
  // album branch catches it and shows its notice.
  if (!albumLoader()) throw std::runtime_error("No album loader");
  auto load = albumLoader()(std::move(link));
  co_return co_await std::move(load);
}

void downloadFailedToast(const std::exception& e) {
  if (dynamic_cast<const ShareApkTooLarge*>(&e)) {
    showAppNotice(nullptr, shareApkTooLargeText(), AppNoticeKind::error);
    return;
  }
  showAppNotice(nullptr, "Could not download the shared app.", AppNoticeKind::error);
}

// Polls instead of subscribing, and returns in the same way when the network becomes usable and
// when the time is up, so the caller goes on to enqueue in both cases. The check comes before the
// delay: a usable network costs no wait. With 250 ms steps in 8000 ms there are at most about 32
// checks.
platform::Task<void> waitForShareUploadNetwork(platform::state::ProviderContainer& container) {
  const auto deadline = platform::clock().steadyNow() + kShareNetworkWait;
  while (platform::clock().steadyNow() < deadline) {
    const auto& link = container.read(networkLinkProvider);
    // The providers are read afresh on each pass; values kept from before the loop would hide a
    // network that came back.
    if (shareUploadNetworkUsable(container.read(airplaneModeProvider), link.checked, link.hasLink,
                                 container.read(sessionProvider).offline))
      co_return;
    co_await platform::delay(kShareNetworkPoll);
  }
}

// A private copy for an upload that may wait in the queue; the item as it was when the copy fails.
IncomingShareFile persistIncomingShareFile(const IncomingShareFile& item) {
  if (!shareNeedsPrivateCopy(item)) return item;
  try {
    const fs::path copy = shareMediaBankCopyPath(lastSegment(item.path), microsNow());
    // A new file of this user's only: the shared temporary folder would let another account
    // plant a link at the predictable name and have the copy written through it.
    fs::copy_file(item.path, copy, fs::copy_options::none);
    // Leaves read and write for the owner and takes every other permission away, whatever the
    // source file had.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    IncomingShareFile out = item;
    out.path = copy.string();
    return out;
  } catch (const std::exception& e) {
    g_message("[Share→MediaBank] persist failed: %s", e.what());
    // Falling back to the shared path keeps the item in the batch; its upload then reads the
    // original file.
    return item;
  }
}

// Rethrows the stored exception to learn its type, so a request failure is logged with its kind,
// path and status. A null error throws nothing and so logs nothing.
void logShareUploadError(std::exception_ptr error, const std::string& name) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const platform::http::RequestFailure& f) {
    const auto status = f.status();
    g_message("[Share→MediaBank] upload fail \"%s\" type=%s path=%s status=%s msg=%s error=%s paused=%s", name.c_str(),
              platform::http::failureKindName(f.kind), f.request.path.c_str(),
              status ? std::to_string(*status).c_str() : "", f.message.c_str(), f.error.c_str(),
              f.request.extras.value("pausedReject", nlohmann::json()).dump().c_str());
  } catch (const std::exception& e) {
    g_message("[Share→MediaBank] upload fail \"%s\": %s", name.c_str(), e.what());
  } catch (...) {
    g_message("[Share→MediaBank] upload fail \"%s\": unknown error", name.c_str());
  }
}

}  // namespace

// Replaces the earlier loader; an empty function uninstalls it, and albums then fail with the
// album notice.
void setShareAlbumPayloadLoader(ShareAlbumPayloadLoader load) { albumLoader() = std::move(load); }
const ShareAlbumPayloadLoader& shareAlbumPayloadLoader() { return albumLoader(); }

// Calls after the last item are ignored, which keeps the unsigned count from wrapping. For three
// items finishing as sent, failed, sent the answers are false, false, true; if all three fail, the
// third answer is false too.
bool ShareBatchCounter::done(bool sent) {
  if (remaining_ == 0) return false;
  if (sent) ++sent_;
  --remaining_;
  return remaining_ == 0 && sent_ > 0;
}

// The order of the checks matters. A token without its file has to be caught before the package
// test, which would send an item with no file to the outbox. A "file" named "App.APK" without a
// token goes to the outbox, while an "image" whose file exists goes to the upload queue even with
// a token.
ShareItemRoute shareItemRouteFor(const IncomingShareFile& item) {
  if (item.type == "text") return ShareItemRoute::text;
  if (item.type == "galleryAlbum") {
    return GalleryAlbumLink::tryParse(trimmedText(item.path)) ? ShareItemRoute::album : ShareItemRoute::skip;
  }
  if (hasToken(item) && !fileExists(item.path)) return ShareItemRoute::resolvePackage;
  if (item.type == "file" && (hasToken(item) || isApkPath(item.name) || isApkPath(item.path))) return ShareItemRoute::outbox;
  return ShareItemRoute::uploadQueue;
}

bool shareNeedsPrivateCopy(const IncomingShareFile& item) {
  if (item.type == "text" || hasToken(item)) return false;
  // The prefix is the one completeSharedApk gives its downloads.
  if (lastSegment(item.path).rfind("share_apk_", 0) == 0) return false;  // downloaded here, already private
  // Without a regular file there is nothing to copy, and the item keeps its path.
  return fileExists(item.path);
}

// For "My photo.jpg" at 1700 microseconds the name is "share_mb_1700_My_photo.jpg". The time keeps
// two shares of the same file name apart.
std::string shareMediaBankCopyName(const std::string& fileName, long long micros) {
  return "share_mb_" + std::to_string(micros) + "_" + shareSafeFileName(fileName);
}

fs::path shareMediaBankCopyPath(const std::string& fileName, long long micros) {
  return UploadPrivateFiles::dir() / shareMediaBankCopyName(fileName, micros);
}

bool shareUploadNetworkUsable(bool airplaneMode, bool linkChecked, bool hasLink, bool sessionOffline) {
  return !networkPaused(airplaneMode, NetworkLinkState{.hasLink = hasLink, .checked = linkChecked}, sessionOffline);
}

// Items are handled strictly in order, each awaited until it is sent or queued. The container is
// held by reference across the suspensions and must outlive the task; the other arguments are
// copies owned by it.
platform::Task<void> dispatchIncomingShareToConversation(platform::state::ProviderContainer& container,
                                                         std::vector<IncomingShareFile> items, Conversation conversation,
                                                         std::function<void()> onBatchSent) {
  if (items.empty()) co_return;
  // Shared ownership, because queued uploads report to the counter after this coroutine has
  // returned.
  auto batch = std::make_shared<ShareBatchCounter>(items.size());
  auto& chat = platform::state::notifierOf(container, chatProvider(conversation.id));
  // A copy, since resolving a package replaces the item.
  for (auto item : items) {
    bool sent = false;
    try {
      auto route = shareItemRouteFor(item);
      if (route == ShareItemRoute::resolvePackage) {
        g_message("[ShareApk] resolve %s pathEmpty=%d", item.appName.value_or(item.name).c_str(), item.path.empty());
        try {
          auto resolve = resolveIncomingShareFile(item);
          item = co_await std::move(resolve);
          g_message("[ShareApk] downloaded %s path=%s", item.name.c_str(), item.path.c_str());
          // Set directly instead of asking for the route again: the file has just been downloaded.
          route = ShareItemRoute::outbox;
        } catch (const std::exception& e) {
          downloadFailedToast(e);
          // A skipped item still reaches the count below as not sent; otherwise the batch would
          // never come to its end.
          route = ShareItemRoute::skip;
        }
      }
      switch (route) {
        case ShareItemRoute::text: {
          nlohmann::json payload = {{"type", "text"}, {"text", item.path}};
          // A send that answers false failed (it stays in the outbox for a retry): not sent.
          auto send = chat.send(std::move(payload));
          sent = co_await std::move(send);
          break;
        }
        case ShareItemRoute::album: {
          // Its own handler, so that any album failure shows the album notice; the outer one shows
          // a notice for texts only.
          try {
            // The dereference holds because the album route was chosen by the same parse of the
            // same text.
            auto load = loadShareAlbumPayload(*GalleryAlbumLink::tryParse(trimmedText(item.path)));
            nlohmann::json payload = co_await std::move(load);
            auto send = chat.send(std::move(payload));
            sent = co_await std::move(send);
          } catch (const std::exception& e) {
            g_message("share album to %s failed: %s", conversation.id.c_str(), e.what());
            showAppNotice(nullptr, "Could not load this album", AppNoticeKind::error);
          }
          break;
        }
        case ShareItemRoute::outbox: {
          OfflineMediaOptions options;
          options.mimeType = item.mimeType;
          options.appName = item.appName;
          options.appVersion = item.appVersion;
          options.thumbPath = item.iconPath;
          options.startUpload = true;
          auto queued = chat.queueOfflineMedia(item.name, item.path, item.type, std::move(options));
          sent = co_await std::move(queued);
          break;
        }
        case ShareItemRoute::uploadQueue: {
          ComposerMediaRequest request;
          request.conversationId = conversation.id;
          request.path = item.path;
          // Any type other than the three media ones is uploaded as a plain "file".
          request.type = item.type == "image" || item.type == "video" || item.type == "audio" ? item.type : "file";
          request.fileName = item.name;
          if (request.type == "image" || request.type == "video") {
            // A shared photo or video is seen before it goes: caption, quality, or not at all.
            MediaCapturePreviewRequest ask{
                .path = item.path, .isVideo = request.type == "video", .fileName = item.name, .fromDeviceGallery = true};
            auto preview = openMediaCapturePreview(container, std::move(ask));
            const std::optional<TalvoCameraResult> chosen = co_await std::move(preview);
            // Leaves the switch with `sent` still false, so a dismissed preview counts as an item
            // not sent.
            if (!chosen) break;
            request.path = chosen->path;
            request.fileName = chosen->fileName.value_or(item.name);
            // The type follows what the preview returned, not what was shared.
            request.type = chosen->isVideo ? "video" : "image";
            request.caption = chosen->caption.value_or(std::string());
            request.durationMs = chosen->durationMs;
            if (chosen->isVideo) request.uploadQuality = chosen->uploadQuality;
            // The preview offers HQ for a shared photo as for a picked one; the choice is kept.
            if (!chosen->isVideo && chosen->uploadImageHq.value_or(false)) {
              // Asked about the file the preview returned, which may differ from the shared one.
              // The decision can drop the HQ choice and ask for a notice; the photo is queued
              // either way.
              auto over = imageFileExceedsHqCap(request.path);
              const HqDecision hq = resolveUploadImageHq(true, co_await std::move(over));
              if (hq.notice) showAppNotice(nullptr, hqOverCapNotice(), AppNoticeKind::info);
              request.imageHq = hq.hq;
            }
          }
          // A file the preview made (an upright copy, a cut) is removed once it has gone out.
          const std::string madeByPreview = request.path != item.path ? request.path : std::string();
          // The item counts once its message was sent (or its upload failed for good).
          auto finished = [batch, onBatchSent, madeByPreview](bool ok) {
            if (ok && !madeByPreview.empty()) {
              std::error_code ec;
              std::filesystem::remove(madeByPreview, ec);
            }
            if (batch->done(ok) && onBatchSent) onBatchSent();
          };
          const bool queued = queueComposerMediaFile(
              container, std::move(request), {}, [finished] { finished(true); },
              [finished](std::exception_ptr error) {
                showAppNotice(nullptr, apiErrorMessage(error), AppNoticeKind::error);
                finished(false);
              });
          // Skips the count at the foot of the loop, as `finished` will count this item. Counted
          // in both places, one upload of a batch of two would use up both items and end the batch
          // early.
          if (queued) continue;
          break;  // this file already uploads to this chat
        }
        case ShareItemRoute::skip:
        // An unresolved package cannot get here, since the block above turned it into outbox or
        // skip; the case keeps the switch complete.
        case ShareItemRoute::resolvePackage:
          break;
      }
    } catch (const std::exception& e) {
      g_message("share to %s failed: %s", conversation.id.c_str(), e.what());
      // Only a text failure shows the exception's message to the user; for other types it is just
      // logged.
      if (item.type == "text") showAppNotice(nullptr, e.what(), AppNoticeKind::error);
      sent = false;
    }
    // Settles every item that was not handed to the upload queue.
    if (batch->done(sent) && onBatchSent) onBatchSent();
  }
}

// A batch of texts and albums returns before the network wait, and `onAllAdded` does not run for
// it.
platform::Task<void> dispatchIncomingShareToMediaBank(platform::state::ProviderContainer& container,
                                                      std::vector<IncomingShareFile> items,
                                                      std::function<void()> onAllAdded) {
  if (items.empty() || incomingShareIsTextOnly(items)) co_return;
  auto wait = waitForShareUploadNetwork(container);
  co_await std::move(wait);
  std::vector<IncomingShareFile> uploads;
  for (auto item : items) {
    if (item.type == "text" || item.type == "galleryAlbum") continue;  // nothing to upload
    if (hasToken(item) && !fileExists(item.path)) {
      try {
        auto resolve = resolveIncomingShareFile(item);
        item = co_await std::move(resolve);
      } catch (const std::exception& e) {
        downloadFailedToast(e);
        // A package that could not be downloaded never enters `uploads`, so the count below covers
        // just the files that are enqueued.
        continue;
      }
    }
    uploads.push_back(persistIncomingShareFile(item));
  }
  if (uploads.empty()) co_return;
  auto& queue = mediaUploadPort();
  // Fixed before the first enqueue: counting up along the way could reach zero while files are
  // still to be queued.
  auto remaining = std::make_shared<std::size_t>(uploads.size());
  // The queued jobs keep this bare pointer, so the container must live until the last of them has
  // ended.
  auto* c = &container;
  for (const auto& item : uploads) {
    // Made outside the job and captured, so running the same job again would pass the same id.
    const std::string uploadId = MediaService::newMediaBankClientUploadId();
    // The coroutine reads its captures through the closure, so the closure has to stay alive until
    // the returned task has ended.
    MediaUploadWork work = [c, item, uploadId](platform::CancellationToken cancel,
                                               UploadProgressFn progress) -> platform::Task<void> {
      auto& bank = platform::state::notifierOf(*c, mediaBankProvider);
      auto upload = bank.uploadFile(item.path, std::move(cancel), uploadId, item.name, std::move(progress), item.type,
                                    false);
      co_await std::move(upload);
    };
    MediaUploadEnqueueOptions options;
    // A failed or cancelled job never counts, so one failure keeps the batch's toast back.
    options.onComplete = [remaining, onAllAdded] {
      // The test for zero comes first because the unsigned count would wrap if a completion were
      // reported too often.
      if (*remaining > 0 && --*remaining == 0 && onAllAdded) onAllAdded();
    };
    options.onError = [name = item.name](std::exception_ptr error, const std::string& message) {
      logShareUploadError(error, name);
      showAppNotice(nullptr, message, AppNoticeKind::error);
    };
    queue.enqueue(container,
                  {std::string(kMediaBankUploadConversation), mediaUploadKindFromMessageType(item.type), item.name,
                   item.path, std::nullopt},
                  std::move(work), std::move(options));
  }
}

}  // namespace vantrel
