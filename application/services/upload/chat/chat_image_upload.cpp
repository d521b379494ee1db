#include "application/services/upload/chat/chat_image_upload.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <filesystem>

#include "application/core/chat/file_cards/apk_launcher_thumb.h"
#include "application/core/chat/outbox_kinds.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/text_trim.h"
#include "application/core/errors/app_errors.h"
#include "application/core/upload/upload_mime_types.h"
#include "application/core/upload/upload_retries.h"
#include "application/core/upload/upload_video_prepare.h"
#include "application/core/upload/upload_video_thumbnail.h"
#include "application/e2e/media/e2e_image_prepare.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/services/media/cache/sent_media_preview.h"
#include "platform/async/async.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Task;

namespace {

struct TempFiles {
  std::vector<fs::path> paths;
  ~TempFiles() {
    for (const auto& p : paths) {
      std::error_code ec;
      if (fs::exists(p, ec)) fs::remove(p, ec);
    }
  }
};

std::optional<std::pair<int, int>> probeImageSize(const std::string& path) {
  int w = 0, h = 0;
  if (!gdk_pixbuf_get_file_info(path.c_str(), &w, &h) || w <= 0 || h <= 0) return std::nullopt;
  return std::make_pair(w, h);
}

std::string lastSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> givenName(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string t = trimmedText(*name);
  if (t.empty()) return std::nullopt;
  return t;
}

std::int64_t fileLength(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(n);
}

// Encrypts on a worker and uploads the blob under a name that reveals nothing.
struct EncryptedUpload {
  json media;
  json fields;
};
Task<EncryptedUpload> uploadEncryptedBlob(MediaService& service, std::string path, bool image, bool hq,
                                          MediaUploadOptions o, TempFiles& temps,
                                          std::function<void()> onEncrypted = {}) {
  auto enc = E2eMediaCrypto::encryptFileToTempOffMain(path);
  auto encrypted = co_await std::move(enc);
  temps.paths.push_back(encrypted.file);
  if (onEncrypted) onEncrypted();
  o.fileName = E2eMediaCrypto::encryptedUploadName(image, hq);
  o.mimeTypeOverride = std::string(E2eMediaCrypto::kEncryptedUploadMime);
  o.skipPrepare = true;
  auto up = service.uploadFileJson(encrypted.file.string(), o);
  EncryptedUpload out;
  out.media = co_await std::move(up);
  out.fields = E2eMediaCrypto::encryptionFields(encrypted.keyBytes, encrypted.nonce);
  co_return out;
}

}  // namespace

Task<json> uploadChatImageMedia(bool e2e, std::optional<std::string> fileName, MediaService service,
                                UploadProgressFn onProgress, std::string localPath, platform::CancellationToken cancel,
                                bool hq, std::shared_ptr<ChatMediaUploadMemo> memo) {
  auto reportPrep = [onProgress](double f) {
    if (onProgress) onProgress(MediaUploadPhase::preparing, f, std::nullopt);
  };
  if (hq) {
    std::error_code ec;
    const auto n = fs::file_size(localPath, ec);
    if (ec) throw StateError("Couldn't read that file");
    if (static_cast<std::int64_t>(n) > kHqImageCapBytes) hq = false;
  }
  TempFiles temps;
  json media;
  if (memo && memo->mainMedia) {
    media = *memo->mainMedia;  // stored by an earlier attempt of this job
  } else {
    reportPrep(0.05);
    MediaUploadOptions o;
    o.cancelToken = cancel;
    o.onProgress = onProgress;
    o.uploadKind = "image";
    o.skipPrepare = true;
    std::string preparedPath;
    if (e2e) {
      // The server cannot shrink an encrypted picture: the sender prepares it, and the copy must be
      // a picture a receiver can open.
      auto prep = prepareImagePathForE2eUpload(localPath);
      preparedPath = co_await std::move(prep);
      if (preparedPath != localPath) temps.paths.push_back(preparedPath);
      auto readable = e2eImageFileIsReadable(preparedPath);
      const bool canOpen = co_await std::move(readable);
      if (!canOpen) throw StateError("Could not prepare this image for encrypted send");
      reportPrep(0.42);
      auto up = uploadEncryptedBlob(service, preparedPath, true, false, o, temps, [reportPrep] { reportPrep(0.55); });
      EncryptedUpload encrypted = co_await std::move(up);
      media = std::move(encrypted.media);
      for (const auto& [k, v] : encrypted.fields.items()) media[k] = v;
      media["mimeType"] = guessUploadMimeType(preparedPath, "image");
      media["name"] = givenName(fileName).value_or(lastSegment(localPath));
    } else {
      auto prep = prepareFileForUpload(localPath, cancel, [reportPrep](double f) {
        reportPrep(0.05 + 0.35 * std::clamp(f, 0.0, 1.0));
      });
      const PreparedUploadFile prepared = co_await std::move(prep);
      if (prepared.temporary || prepared.path != localPath) temps.paths.push_back(prepared.path);
      preparedPath = prepared.path;
      o.fileName = fileName;
      o.mimeTypeOverride = prepared.mimeOverride;
      auto up = service.uploadFileJson(prepared.path, o);
      media = co_await std::move(up);
    }
    if (!media.contains("width") || media["width"].is_null()) {
      if (auto size = probeImageSize(preparedPath)) {
        media["width"] = size->first;
        media["height"] = size->second;
      }
    }
    // The sender shows its own picture from a copy of the prepared one: the prepared file is a
    // temporary and the picked one may be a staged copy the outbox deletes after the send.
    if (media.contains("url") && media["url"].is_string()) {
      const std::string url = media["url"].get<std::string>();
      auto keep = persistSentMediaPreview(preparedPath, url);
      const std::string kept = co_await std::move(keep);
      SentMediaLocalRegistry::instance().registerPath(url, kept);
    }
    if (memo) memo->mainMedia = media;
  }
  if (!hq) co_return media;

  reportPrep(0.62);
  // The main file is stored: a failed HQ copy leaves the message without it instead of failing
  // the whole send (a cancellation still cancels).
  std::exception_ptr failure;
  try {
    MediaUploadOptions o;
    o.cancelToken = cancel;
    o.onProgress = onProgress;
    o.uploadKind = "image";
    o.skipPrepare = true;
    o.preserveOriginal = true;
    json hqMedia;
    std::string hqPath = localPath;
    if (e2e) {
      // Normalised to a JPEG any receiver opens, at full resolution, under its own key.
      auto prep = prepareImagePathForE2eUpload(localPath, /*preserveResolution*/ true);
      hqPath = co_await std::move(prep);
      if (hqPath != localPath) temps.paths.push_back(hqPath);
      auto up = uploadEncryptedBlob(service, hqPath, true, true, o, temps);
      EncryptedUpload encrypted = co_await std::move(up);
      hqMedia = std::move(encrypted.media);
      media["hqMimeType"] = guessUploadMimeType(hqPath, "image");
      media["hqFileKey"] = encrypted.fields["fileKey"];
      media["hqFileNonce"] = encrypted.fields["fileNonce"];
    } else {
      o.fileName = fileName;
      auto up = service.uploadFileJson(localPath, o);
      hqMedia = co_await std::move(up);
      media["hqMimeType"] = hqMedia.contains("mimeType") && hqMedia["mimeType"].is_string()
                                ? hqMedia["mimeType"].get<std::string>()
                                : guessUploadMimeType(localPath, "image");
    }
    media["quality"] = "hq";
    media["hqUrl"] = hqMedia.value("url", std::string());
    // The size of the picture itself, not of its encrypted blob.
    media["hqSize"] = !e2e && hqMedia.contains("size") && hqMedia["size"].is_number() ? hqMedia["size"]
                                                                                       : json(fileLength(hqPath));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (isUploadCancellation(failure)) std::rethrow_exception(failure);
    for (const char* k : {"quality", "hqUrl", "hqSize", "hqMimeType", "hqFileKey", "hqFileNonce"}) media.erase(k);
    g_warning("ChatImageUpload: the HQ copy failed, sending without it: %s", platform::describeException(failure).c_str());
  }
  co_return media;
}

namespace {

// A clear video's poster: a frame of it, uploaded as a plain picture; its address becomes the
// message's thumbnail. The frame's file goes after its upload, whether or not that worked (a
// failure fails the send). Never for an encrypted chat: the poster would show the server what
// the video does.
Task<void> attachClearVideoPoster(MediaService& service, const ChatMediaUploadRequest& r, json& media) {
  if (media.contains("thumbUrl") && media["thumbUrl"].is_string() && !trimmedText(media["thumbUrl"].get<std::string>()).empty())
    co_return;
  auto grab = extractVideoThumbJpegPath(r.localPath);
  const std::optional<std::string> poster = co_await std::move(grab);
  if (!poster) co_return;
  std::exception_ptr failure;
  try {
    MediaUploadOptions o;
    o.cancelToken = r.cancel;
    o.onProgress = r.onProgress;
    o.fileName = "thumb_" + r.fileName + ".jpg";
    o.uploadKind = "image";
    o.skipPrepare = true;
    auto up = service.uploadFileJson(*poster, o);
    const json uploaded = co_await std::move(up);
    if (uploaded.contains("url") && uploaded["url"].is_string()) media["thumbUrl"] = uploaded["url"];
  } catch (...) {
    failure = std::current_exception();
  }
  std::error_code ec;
  std::filesystem::remove(*poster, ec);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

Task<json> uploadChatMedia(std::shared_ptr<ApiClient> api, ChatMediaUploadRequest r) {
  MediaService service(api);
  if (r.type == "image") {
    auto t = uploadChatImageMedia(r.e2e, r.fileName, service, r.onProgress, r.localPath, r.cancel, r.imageHq, r.memo);
    co_return co_await std::move(t);
  }
  if (r.memo && r.memo->mainMedia) co_return *r.memo->mainMedia;
  MediaUploadOptions o;
  o.cancelToken = r.cancel;
  o.onProgress = r.onProgress;
  o.uploadKind = r.type;
  if (r.type == "video") o.uploadQuality = r.uploadQuality;
  json media;
  if (r.e2e) {
    TempFiles temps;
    // The server cannot re-encode an encrypted video: the sender brings it within this clip's
    // preset first, as a clear send would be on the server's side of the upload.
    std::string sent = r.localPath;
    if (r.type == "video") {
      auto onProgress = r.onProgress;
      auto prep = prepareFileForUpload(r.localPath, r.cancel, [onProgress](double f) {
        if (onProgress) onProgress(MediaUploadPhase::preparing, 0.02 + 0.38 * std::clamp(f, 0.0, 1.0), std::nullopt);
      }, std::nullopt, r.uploadQuality);
      const PreparedUploadFile prepared = co_await std::move(prep);
      if (prepared.temporary || prepared.path != r.localPath) temps.paths.push_back(prepared.path);
      sent = prepared.path;
    }
    // Receivers size the bubble by the file they get: the prepared one, gone after the send.
    VideoFileDimensions sentSize;
    if (r.type == "video") {
      auto probe = probeVideoFileDimensions(sent);
      sentSize = co_await std::move(probe);
    }
    auto up = uploadEncryptedBlob(service, sent, false, false, o, temps);
    EncryptedUpload encrypted = co_await std::move(up);
    media = std::move(encrypted.media);
    for (const auto& [k, v] : encrypted.fields.items()) media[k] = v;
    if (sentSize.width && sentSize.height && *sentSize.width > 0 && *sentSize.height > 0) {
      media["width"] = *sentSize.width;
      media["height"] = *sentSize.height;
    }
    media["mimeType"] = guessUploadMimeType(sent, r.type, r.fileName, r.mimeType);
    media["name"] = givenName(r.fileName).value_or(lastSegment(r.localPath));
    media["size"] = fileLength(sent);
  } else {
    o.fileName = r.fileName;
    if (r.mimeType) o.mimeTypeOverride = r.mimeType;
    o.skipPrepare = r.type == "file";
    auto up = service.uploadFileJson(r.localPath, o);
    media = co_await std::move(up);
    if (r.type == "video") {
      auto poster = attachClearVideoPoster(service, r, media);
      co_await std::move(poster);
    }
    // A package's icon goes up as a plain picture: never beside an encrypted file.
    if (r.type == "file") {
      auto thumb = attachApkLauncherThumb(r.localPath, r.fileName, std::move(media), service, r.onProgress, r.cancel,
                                          r.iconPath);
      media = co_await std::move(thumb);
    }
  }
  if (media.contains("url") && media["url"].is_string()) {
    // A copy where the local file may not stay: a video the viewer plays back, an encrypted
    // file that is never to be decrypted again, a staged file the outbox deletes after the send.
    const std::string url = media["url"].get<std::string>();
    std::string local = r.localPath;
    if (r.type == "video" || r.e2e || isInsideOutboxStaging(r.localPath)) {
      auto keep = persistSentMediaPreview(r.localPath, url);
      local = co_await std::move(keep);
    }
    SentMediaLocalRegistry::instance().registerPath(url, local);
  }
  if (r.memo) r.memo->mainMedia = media;
  co_return media;
}

}  // namespace vantrel
