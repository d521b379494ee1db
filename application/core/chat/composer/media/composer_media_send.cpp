#include "application/core/chat/composer/media/composer_media_send.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/transport/api_client.h"
#include "application/e2e/media/e2e_media_transfer.h"

namespace vantrel {

using composer_media::MediaUploadPhase;
using composer_text::lowerAscii;
using composer_text::trimmed;

namespace {

std::string extensionOf(const std::string& name) {
  const std::string last = lastPathSegment(name);
  const auto dot = last.rfind('.');
  return dot == std::string::npos ? std::string() : lowerAscii(last.substr(dot + 1));
}

const std::map<std::string, std::string>& mimeByExtension() {
  static const std::map<std::string, std::string> m = {
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"heic", "image/heic"}, {"bmp", "image/bmp"}, {"mp4", "video/mp4"},
      {"mov", "video/quicktime"}, {"webm", "video/webm"}, {"mkv", "video/x-matroska"}, {"mp3", "audio/mpeg"},
      {"m4a", "audio/mp4"}, {"wav", "audio/wav"}, {"ogg", "audio/ogg"}, {"pdf", "application/pdf"},
      {"txt", "text/plain"}, {"zip", "application/zip"}, {"epub", "application/epub+zip"},
      {"apk", "application/vnd.android.package-archive"}, {"json", "application/json"},
  };
  return m;
}

}  // namespace

std::string lastPathSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string guessUploadMimeType(const std::string& path, const std::string& type, const std::string& fileName) {
  for (const std::string& n : {path, fileName}) {
    auto it = mimeByExtension().find(extensionOf(n));
    if (it != mimeByExtension().end()) return it->second;
  }
  if (type == "image") return "image/jpeg";
  if (type == "video") return "video/mp4";
  if (type == "audio") return "audio/mp4";
  return "application/octet-stream";
}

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
                                                           composer_media::MediaUploadProgress progress) {
  const auto conversation = container.read(conversationByIdProvider(request.conversationId));
  // Whether the chat is end-to-end encrypted decides what may leave the device: unknown is no.
  if (!conversation) throw std::runtime_error("Conversation not loaded yet");
  auto api = container.read(apiClientInputProvider);
  if (!api) throw std::runtime_error("Not signed in");
  const std::string displayName =
      trimmed(request.fileName).empty() ? lastPathSegment(request.path) : trimmed(request.fileName);
  if (progress) progress(MediaUploadPhase::preparing, 0.05);
  nlohmann::ordered_json media;
  if (conversation->e2eEnabled) {
    auto t = E2eMediaTransfer::uploadEncrypted(api, request.path, request.type == "image", false);
    media = nlohmann::ordered_json::parse((co_await std::move(t)).dump());
    if (request.type != "image") {
      media["mimeType"] = guessUploadMimeType(request.path, request.type, request.fileName);
      media["name"] = displayName;
    }
  } else {
    if (progress) progress(MediaUploadPhase::uploading, 0.1);
    auto body = platform::http::MultipartBody::fromFile("file", request.path, displayName,
                                                        guessUploadMimeType(request.path, request.type, request.fileName));
    auto t = api->http().postMultipart("/api/media/upload", std::move(body));
    auto res = co_await std::move(t);
    if (!res.data.is_object() || !res.data.contains("media") || !res.data["media"].is_object())
      throw std::runtime_error("The upload answer carries no media");
    media = nlohmann::ordered_json::parse(res.data["media"].dump());
    if (request.type == "file") media["name"] = displayName;
  }
  if (request.durationMs && *request.durationMs > 0) media["durationMs"] = *request.durationMs;
  if (progress) progress(MediaUploadPhase::finalizing, 0.95);
  co_return media;
}

bool queueComposerMediaFile(platform::state::ProviderContainer& container, ComposerMediaRequest request,
                            ComposerSendFn send, std::function<void()> onComplete,
                            std::function<void(std::exception_ptr)> onError) {
  auto& queue = platform::state::notifierOf(container, composer_media::mediaUploadQueueProvider);
  if (queue.hasActiveLocalPath(request.path, request.conversationId)) return false;
  if (!send) send = chatControllerSend(container);
  auto* c = &container;
  auto run = [c, request, send](composer_media::MediaUploadProgress progress) -> platform::Task<void> {
    auto up = uploadComposerMedia(*c, request, progress);
    const nlohmann::ordered_json media = co_await std::move(up);
    ComposerPayload payload = mediaPayload(request.type, media, request.caption, request.replyToId, request.bubbleEffect);
    auto s = send(request.conversationId, std::move(payload));
    if (!co_await std::move(s)) throw std::runtime_error("Not signed in");
  };
  queue.enqueue(request.conversationId, composer_media::uploadKindOf(request.type), request.fileName, request.path,
                std::move(run), std::move(onComplete), std::move(onError));
  return true;
}

}  // namespace vantrel
