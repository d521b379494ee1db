#include "application/services/upload/chat/chat_image_remix.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "application/core/chat/composer/composer_controller.h"
#include "application/core/chat/composer/composer_payloads.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/upload/media_service.h"
#include "application/core/upload/media_upload_port.h"
#include "application/core/upload/upload_private_files.h"
#include "application/services/camera/capture_files.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/chat/chat_image_upload.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

bool fileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string copyForEdit(const std::string& source) {
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::runtime_error("The picture could not be read");
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string format;
  if (GdkPixbufFormat* f = gdk_pixbuf_get_file_info(source.c_str(), nullptr, nullptr)) {
    gchar* name = gdk_pixbuf_format_get_name(f);
    format = name ? name : "";
    g_free(name);
  }
  const auto out = cameraCaptureDir() / cameraCaptureFileName("chat_edit_", galleryEditExtension(source, format));
  UploadPrivateFiles::writeExclusive(out, bytes);
  return out.string();
}

platform::Task<void> runRemixJob(platform::state::ProviderContainer* container, std::string conversationId,
                                 EditedChatImage result, platform::CancellationToken cancel, UploadProgressFn progress) {
  auto api = container->read(apiClientInputProvider);
  if (!api) throw std::runtime_error("Not signed in");
  const auto listed = container->read(conversationByIdProvider(conversationId));
  // The chat as listed decides, as for any picture sent there: sealed while it is end-to-end,
  // plain once it no longer is, also for the edit of a picture that came sealed. Unknown is not
  // clear: a conversation not listed yet fails the job, unless the picture came sealed; that one
  // goes up sealed and waits for the listing to show the chat end-to-end.
  if (!listed && !result.fromEncryptedChat) throw std::runtime_error("Conversation not loaded yet");
  const bool e2e = listed ? listed->e2eEnabled : true;
  MediaService media(api);
  nlohmann::ordered_json sent;
  if (e2e) {
    auto up = uploadChatImageMedia(true, result.fileName, media, progress, result.path, cancel, false);
    sent = nlohmann::ordered_json(co_await std::move(up));
    // The message carries the file's key: it may only leave inside an encrypted envelope, and the
    // chat encrypts only what the conversation says is end-to-end.
    const auto now = container->read(conversationByIdProvider(conversationId));
    if (!now || !now->e2eEnabled) throw std::runtime_error("Encryption failed");
  } else {
    MediaUploadOptions options;
    options.fileName = result.fileName;
    options.onProgress = progress;
    options.cancelToken = cancel;
    auto up = media.uploadFile(result.path, std::move(options));
    const MediaInfo info = co_await std::move(up);
    SentMediaLocalRegistry::instance().registerPath(info.url, result.path);
    sent = info.toJson();
  }
  auto send = chatControllerSend(*container)(conversationId, mediaPayload("image", sent, result.caption, std::nullopt,
                                                                         std::nullopt));
  if (!co_await std::move(send)) throw std::runtime_error("Not signed in");
}

}  // namespace

std::string galleryEditExtension(const std::string& path, const std::string& detectedFormat) {
  if (detectedFormat == "png") return "png";
  if (detectedFormat == "webp") return "webp";
  if (detectedFormat == "jpeg") return "jpg";
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (endsWith(lower, ".png")) return "png";
  if (endsWith(lower, ".webp")) return "webp";
  return "jpg";
}

std::string galleryEditedFileName(const std::string& originalName, const std::string& editedPath) {
  const auto first = originalName.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "edited.jpg";
  const auto last = originalName.find_last_not_of(" \t\r\n");
  std::filesystem::path name(originalName.substr(first, last - first + 1));
  const auto ext = std::filesystem::path(editedPath).extension();
  if (!ext.empty()) name.replace_extension(ext);
  return name.string();
}

platform::Task<std::string> resolveGalleryImagePath(platform::state::ProviderContainer& container, GalleryMediaItem item) {
  if (auto sent = SentMediaLocalRegistry::instance().lookup(item.media.url, item.id); sent && fileExists(*sent))
    co_return *sent;
  if (item.localPath && fileExists(*item.localPath)) co_return *item.localPath;
  // An item the chat decrypts on demand answers with its plaintext file.
  if (item.resolveLocalPath) {
    auto resolve = item.resolveLocalPath();
    const std::optional<std::string> path = co_await std::move(resolve);
    if (path && fileExists(*path)) co_return *path;
  }
  auto fetch = MediaCache::getForMedia(container.read(apiClientInputProvider), item.media);
  const std::filesystem::path cached = co_await std::move(fetch);
  co_return cached.string();
}

platform::Task<std::string> prepareGalleryImageForEdit(platform::state::ProviderContainer& container,
                                                       GalleryMediaItem item) {
  auto resolve = resolveGalleryImagePath(container, std::move(item));
  const std::string source = co_await std::move(resolve);
  auto copy = platform::runInWorker([source] { return copyForEdit(source); });
  co_return co_await std::move(copy);
}

void enqueueEditedChatImage(std::string conversationId, std::function<void()> onComplete,
                            MediaUploadErrorFn onError, platform::state::ProviderContainer& container,
                            EditedChatImage result) {
  auto* c = &container;
  const std::string path = result.path, fileName = result.fileName;
  MediaUploadEnqueueOptions options;
  MediaUploadWork work = [c, conversationId, result](platform::CancellationToken cancel, UploadProgressFn progress) {
    return runRemixJob(c, conversationId, result, std::move(cancel), std::move(progress));
  };
  options.onComplete = std::move(onComplete);
  options.onError = std::move(onError);
  mediaUploadPort().enqueue(container, {conversationId, MediaUploadKind::image, fileName, path, std::nullopt}, std::move(work),
                            std::move(options));
}

}  // namespace vantrel
