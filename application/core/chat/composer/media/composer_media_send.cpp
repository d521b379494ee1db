/*
 * Builds repeatable upload-and-send jobs and hands them to the queue behind mediaUploadPort(); one
 * entry point returns at once, the other waits for the outcome. Both first ask the queue whether
 * the path is already active for that conversation, then capture the request, the send function
 * and one shared ChatMediaUploadMemo in a work closure. When the queue calls that closure,
 * runComposerMediaJob uploads the file, turns the media map into a payload and sends it. Failures
 * travel as exceptions, so an attempt that returns normally has had its send accepted. The
 * closures hold a raw container pointer, so the container must outlive the queued work.
 */
#include "application/core/chat/composer/media/composer_media_send.h"

#include <memory>
#include <stdexcept>

#include "application/core/chat/chat_media_uploader.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/media/media_file_types.h"
#include "application/core/upload/media_upload_port.h"
#include "application/core/upload/upload_video_prepare.h"
#include "platform/state/state.h"

namespace vantrel {

using composer_text::trimmed;

namespace {

// Works on the last segment so that a dot in a directory name is not taken for an extension:
// "/a.b/README" gives an empty string and "/a/Clip.MOV" gives "mov".
std::string extensionOf(const std::string& name) {
  const std::string last = lastPathSegment(name);
  const auto dot = last.rfind('.');
  return dot == std::string::npos ? std::string() : asciiLowered(last.substr(dot + 1));
}

// One attempt of a queued job: upload (a retry reuses a stored main file), then send.
platform::Task<void> runComposerMediaJob(platform::state::ProviderContainer* container, ComposerMediaRequest request,
                                         ComposerSendFn send, std::shared_ptr<ChatMediaUploadMemo> memo,
                                         platform::CancellationToken cancel, UploadProgressFn progress) {
  // The memo is shared rather than moved, because the work closure keeps its own reference for the
  // next attempt.
  auto up = uploadComposerMedia(*container, request, cancel, progress, memo);
  const nlohmann::ordered_json media = co_await std::move(up);
  ComposerPayload payload = mediaPayload(request.type, media, request.caption, request.replyToId, request.bubbleEffect);
  auto s = send(request.conversationId, std::move(payload));
  // A send that yields false must become an exception; a normal return would count as a finished
  // job.
  if (!co_await std::move(s)) throw std::runtime_error("Not signed in");
}

// Gives a delivery that yields false its own error text. It throws before runComposerMediaJob can
// see the false, so a waiting caller's job fails with this message instead of "Not signed in".
platform::Task<bool> deliverOrFail(ComposerSendFn deliver, std::string conversationId, ComposerPayload payload) {
  auto s = deliver(conversationId, std::move(payload));
  if (!co_await std::move(s)) throw std::runtime_error("Gallery media message not delivered");
  co_return true;
}

}  // namespace

std::string lastPathSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Never answers "audio": a caller that wants an audio message has to set that type itself. A name
// without an extension, or with one outside both lists, becomes "file".
std::string composerMediaTypeOfPath(const std::string& path) {
  const std::string ext = extensionOf(path);
  for (const char* v : {"mp4", "mov", "webm", "mkv", "m4v", "3gp"})
    if (ext == v) return "video";
  for (const char* i : {"jpg", "jpeg", "png", "webp", "gif", "heic", "bmp"})
    if (ext == i) return "image";
  return "file";
}

platform::Task<nlohmann::ordered_json> uploadComposerMedia(platform::state::ProviderContainer& container,
                                                           ComposerMediaRequest request,
                                                           platform::CancellationToken cancel,
                                                           UploadProgressFn progress,
                                                           std::shared_ptr<ChatMediaUploadMemo> memo) {
  // Both container reads come before the first await, so the encryption flag and the API client
  // are settled before the upload starts.
  const auto conversation = container.read(conversationByIdProvider(request.conversationId));
  // Whether the chat is end-to-end encrypted decides what may leave the device: unknown is no.
  if (!conversation) throw std::runtime_error("Conversation not loaded yet");
  auto api = container.read(apiClientInputProvider);
  if (!api) throw std::runtime_error("Not signed in");
  // A name of only white space counts as missing. The name chosen here also drives the APK and MDX
  // stamping below, not just the label.
  const std::string displayName =
      trimmed(request.fileName).empty() ? lastPathSegment(request.path) : trimmed(request.fileName);
  ChatMediaUploadRequest up;
  up.conversationId = request.conversationId;
  up.e2e = conversation->e2eEnabled;
  up.type = request.type;
  up.localPath = request.path;
  up.fileName = displayName;
  // The HQ flag is dropped for other types, so a request that carries it by accident does not
  // change a video or file upload.
  up.imageHq = request.type == "image" && request.imageHq;
  up.uploadQuality = request.uploadQuality;
  up.cancel = std::move(cancel);
  up.onProgress = std::move(progress);
  // Callers may leave out the memo; a fresh one then serves this single call, so the uploader gets
  // a non-null memo either way.
  up.memo = memo ? std::move(memo) : std::make_shared<ChatMediaUploadMemo>();
  auto t = chatMediaUploader()(std::move(api), std::move(up));
  nlohmann::json uploaded = co_await std::move(t);
  // A zero or negative duration is left out instead of being written. Video is excluded because
  // its duration goes through stampVideoSendMetadata below.
  if (request.type != "video" && request.durationMs && *request.durationMs > 0) uploaded["durationMs"] = *request.durationMs;
  if (request.type == "file") {
    // "app.apk" is labelled "app" until the receiver reads better from the package.
    std::optional<std::string> appLabel;
    // Five characters is the shortest name with something before the four-character ".apk".
    // "app.apk" has seven, so the first three are kept; a bare ".apk" gets no label.
    if (isApkPath(displayName) && displayName.size() >= 5) appLabel = displayName.substr(0, displayName.size() - 4);
    stampApkChatMetadata(uploaded, appLabel, displayName);
    stampMdxChatMetadata(uploaded, displayName, request.path);
  } else if (request.type == "video") {
    std::optional<std::int64_t> duration;
    if (request.durationMs) duration = *request.durationMs;
    // The map is moved into the stamping task and is only usable again once the awaited result is
    // assigned back.
    auto stamp = stampVideoSendMetadata(std::move(uploaded), duration, request.path);
    uploaded = co_await std::move(stamp);
  }
  // The uploaded map is a plain nlohmann::json, which keeps its keys sorted, so the ordered copy
  // starts out in key order and not in the order the fields were added.
  co_return nlohmann::ordered_json(uploaded);
}

// Refuses a duplicate before anything is built, and neither callback runs in that case. The check
// covers path and conversation together, so the same file can upload to two chats at once.
bool queueComposerMediaFile(platform::state::ProviderContainer& container, ComposerMediaRequest request,
                            ComposerSendFn send, std::function<void()> onComplete,
                            std::function<void(std::exception_ptr)> onError) {
  auto& queue = mediaUploadPort();
  if (queue.hasActiveLocalPath(container, request.path, request.conversationId)) return false;
  // An empty send function means the chat controller's own send, resolved now and not when the job
  // starts.
  if (!send) send = chatControllerSend(container);
  auto* c = &container;
  // Created once per job, outside the closure. Making it inside would give each attempt an empty
  // memo and upload the main file again on a retry.
  auto memo = std::make_shared<ChatMediaUploadMemo>();
  // Request and send are captured by value and copied again on each call, so an attempt that
  // consumed its copies leaves the closure ready to run once more.
  MediaUploadWork work = [c, request, send, memo](platform::CancellationToken cancel, UploadProgressFn progress) {
    return runComposerMediaJob(c, request, send, memo, std::move(cancel), std::move(progress));
  };
  MediaUploadEnqueueOptions options;
  options.onComplete = std::move(onComplete);
  // Adapts the two-argument queue callback to the caller's by dropping the string. With no
  // callback given, the option stays empty rather than wrapping an empty function that would throw
  // when called.
  if (onError) options.onError = [onError = std::move(onError)](std::exception_ptr e, const std::string&) { onError(e); };
  const std::string fileName = trimmed(request.fileName).empty() ? lastPathSegment(request.path) : request.fileName;
  // A composer send runs in the background (no view keeps it in its foreground bar): the chat
  // shows it through its upload badge whatever the key.
  queue.enqueue(container,
                {request.conversationId, mediaUploadKindFromMessageType(request.type), fileName, request.path,
                 std::nullopt},
                std::move(work), std::move(options));
  return true;
}

// Unlike queueComposerMediaFile, there is no fallback for the send function, so the caller has to
// supply deliver.
platform::Task<MediaUploadWaitResult> enqueueComposerMediaAndWait(platform::state::ProviderContainer& container,
                                                                  ComposerMediaRequest request, ComposerSendFn deliver,
                                                                  std::function<void()> onQueued,
                                                                  std::function<void()> onComplete,
                                                                  std::function<void(std::exception_ptr)> onError) {
  auto& queue = mediaUploadPort();
  // The duplicate case still calls onQueued, so a caller waiting for that signal is not left
  // hanging. onComplete is not called, since this call has no job of its own.
  if (queue.hasActiveLocalPath(container, request.path, request.conversationId)) {
    if (onQueued) onQueued();
    co_return MediaUploadWaitResult::success;
  }
  auto* c = &container;
  auto memo = std::make_shared<ChatMediaUploadMemo>();
  // Wrapping deliver lets both entry points share runComposerMediaJob while an undelivered message
  // fails with the gallery's error.
  ComposerSendFn send = [deliver](const std::string& conversationId, ComposerPayload payload) {
    return deliverOrFail(deliver, conversationId, std::move(payload));
  };
  MediaUploadWork work = [c, request, send, memo](platform::CancellationToken cancel, UploadProgressFn progress) {
    return runComposerMediaJob(c, request, send, memo, std::move(cancel), std::move(progress));
  };
  MediaUploadWaitOptions options;
  options.onQueued = std::move(onQueued);
  options.onComplete = std::move(onComplete);
  if (onError) options.onError = [onError = std::move(onError)](std::exception_ptr e, const std::string&) { onError(e); };
  const std::string fileName = trimmed(request.fileName).empty() ? lastPathSegment(request.path) : request.fileName;
  auto wait = queue.enqueueAndWait(
      container, {request.conversationId, mediaUploadKindFromMessageType(request.type), fileName, request.path, std::nullopt},
      std::move(work), std::move(options));
  co_return co_await std::move(wait);
}

}  // namespace vantrel
