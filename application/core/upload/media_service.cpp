#include "application/core/upload/media_service.h"

#include <glib.h>
#include <sys/random.h>

#include <cerrno>

#include <filesystem>

#include "application/core/common/text_trim.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/upload/resumable_upload.h"
#include "application/core/upload/upload_mime_types.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_retries.h"
#include "application/core/upload/upload_video_prepare.h"
#include "platform/http/client.h"
#include "platform/http/send_progress.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Task;
using platform::http::Response;

namespace {

void deletePrepared(const PreparedUploadFile& prepared) {
  if (!prepared.temporary) return;
  std::error_code ec;
  if (fs::exists(prepared.path, ec)) fs::remove(prepared.path, ec);
}

// The single request's file part: the file must exist and hold something.
platform::http::MultipartBody filePart(const std::string& path, const std::string& mime, const std::string& name) {
  std::error_code ec;
  if (!fs::exists(path, ec)) throw StateError("File not found");
  if (fs::file_size(path, ec) == 0 || ec) throw StateError("File is empty");
  return platform::http::MultipartBody::fromFile("file", path, name, mime);
}

platform::http::RequestOptions uploadOptions(const std::string& path, const std::string& name,
                                             const std::optional<std::string>& clientUploadId) {
  platform::http::RequestOptions o;
  o.sendTimeout = MediaService::kSendTimeout;
  o.receiveTimeout = MediaService::kReceiveTimeout;
  o.extras["uploadFilePath"] = path;
  o.extras["uploadFileName"] = name;
  if (clientUploadId) o.headers["X-Client-Upload-Id"] = *clientUploadId;
  return o;
}

struct SingleRequest {
  std::shared_ptr<ApiClient> api;
  std::string route;
  std::vector<std::pair<std::string, std::string>> query;
  std::string path, mime, name;
  std::optional<std::string> clientUploadId;
  platform::CancellationToken cancel;
  UploadProgressFn onProgress;
  std::int64_t fileLength = 0;
  std::shared_ptr<platform::http::SendProgressHandle> progress;
};

// Each attempt builds the multipart body afresh from the file and posts it.
Task<Response> postSingle(std::shared_ptr<SingleRequest> s) {
  if (s->onProgress) {
    std::weak_ptr<SingleRequest> weak = s;
    s->progress = std::make_shared<platform::http::SendProgressHandle>([weak](std::int64_t sent, std::int64_t total) {
      auto req = weak.lock();
      if (!req) return;
      const std::int64_t t = total >= 1 ? total : req->fileLength;
      if (t > 0) reportUploadBodyProgress(req->onProgress, static_cast<double>(sent) / static_cast<double>(t), t);
    });
  }
  std::function<Task<Response>()> attempt = [s]() {
    auto o = uploadOptions(s->path, s->name, s->clientUploadId);
    o.query = s->query;
    o.cancel = s->cancel;
    if (s->progress) o.extras[platform::http::kSendProgressExtra] = s->progress->id();
    return s->api->http().postMultipart(s->route, filePart(s->path, s->mime, s->name), std::move(o));
  };
  return withUploadRetries<Response>(std::move(attempt));
}

json memberObject(const json& reply, const char* key) {
  if (!reply.is_object() || !reply.contains(key) || !reply[key].is_object())
    throw std::runtime_error(std::string("The upload answer carries no ") + key);
  return reply[key];
}

}  // namespace

std::string MediaService::uploadFileName(const std::string& path, const std::optional<std::string>& name) {
  if (name) {
    const std::string t = trimmedText(*name);
    if (!t.empty()) return t;
  }
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MediaService::newMediaBankClientUploadId() {
  guchar bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("No secure random source");
    got += static_cast<size_t>(n);
  }
  gchar* b64 = g_base64_encode(bytes, sizeof bytes);
  std::string s(b64);
  g_free(b64);
  for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

Task<MediaInfo> MediaService::uploadFile(std::string localPath, MediaUploadOptions options) {
  auto t = uploadFileJson(std::move(localPath), std::move(options));
  json media = co_await std::move(t);
  co_return MediaInfo::fromJson(media);
}

Task<json> MediaService::uploadFileJson(std::string localPath, MediaUploadOptions o) {
  auto progress = o.onProgress;
  auto report = [progress](MediaUploadPhase phase, double f, std::optional<std::int64_t> total = std::nullopt) {
    if (progress) progress(phase, f, total);
  };
  report(MediaUploadPhase::preparing, 0.0);
  PreparedUploadFile prepared{localPath, false, std::nullopt};
  if (!o.skipPrepare) {
    auto prep = prepareFileForUpload(localPath, o.cancelToken,
                                     [report](double f) { report(MediaUploadPhase::preparing, f); }, std::nullopt,
                                     o.uploadQuality);
    prepared = co_await std::move(prep);
  }
  std::exception_ptr failure;
  json media;
  try {
    if (o.cancelToken.isCancelled()) throwUploadCancelled();
    const std::string name = uploadFileName(prepared.path, o.fileName);
    const std::string mime = guessUploadMimeType(prepared.path, o.uploadKind.value_or(""), name,
                                                 o.mimeTypeOverride ? o.mimeTypeOverride : prepared.mimeOverride);
    std::error_code ec;
    const auto length = static_cast<std::int64_t>(fs::file_size(prepared.path, ec));
    if (ec) throw StateError("File not found");
    report(MediaUploadPhase::uploading, 0.0, length);
    if (length > kSingleShotUploadMaxBytes) {
      auto onFraction = [progress, length](double f) { reportUploadBodyProgress(progress, f, length); };
      auto t = uploadFileResumable(api_, o.cancelToken, name, prepared.path, mime, onFraction, "media", std::nullopt,
                                   o.preserveOriginal);
      const json reply = co_await std::move(t);
      media = memberObject(reply, "media");
    } else {
      auto s = std::make_shared<SingleRequest>();
      s->api = api_;
      s->route = "/api/media/upload";
      if (o.preserveOriginal) s->query = {{"preserveOriginal", "1"}};
      s->path = prepared.path;
      s->mime = mime;
      s->name = name;
      s->cancel = o.cancelToken;
      s->onProgress = progress;
      s->fileLength = length;
      auto t = postSingle(s);
      const Response reply = co_await std::move(t);
      media = memberObject(reply.data, "media");
    }
  } catch (...) {
    failure = std::current_exception();
  }
  deletePrepared(prepared);
  if (failure) std::rethrow_exception(failure);
  co_return media;
}

Task<MediaBankItem> MediaService::uploadToBank(std::string localPath, platform::CancellationToken cancelToken,
                                               std::optional<std::string> clientUploadId,
                                               std::optional<std::string> fileName, UploadProgressFn onProgress,
                                               std::optional<std::string> uploadKind) {
  auto report = [onProgress](MediaUploadPhase phase, double f, std::optional<std::int64_t> total = std::nullopt) {
    if (onProgress) onProgress(phase, f, total);
  };
  report(MediaUploadPhase::preparing, 0.0);
  auto prep = prepareFileForUpload(localPath, cancelToken, [report](double f) { report(MediaUploadPhase::preparing, f); });
  const PreparedUploadFile prepared = co_await std::move(prep);
  std::exception_ptr failure;
  json item;
  try {
    if (cancelToken.isCancelled()) throwUploadCancelled();
    const std::string name = uploadFileName(prepared.path, fileName);
    const std::string mime = guessUploadMimeType(prepared.path, uploadKind.value_or(""), std::nullopt, prepared.mimeOverride);
    std::error_code ec;
    const auto length = static_cast<std::int64_t>(fs::file_size(prepared.path, ec));
    if (ec) throw StateError("File not found");
    report(MediaUploadPhase::uploading, 0.0, length);
    if (length > kSingleShotUploadMaxBytes) {
      auto onFraction = [onProgress, length](double f) { reportUploadBodyProgress(onProgress, f, length); };
      auto t = uploadFileResumable(api_, cancelToken, name, prepared.path, mime, onFraction, "media-bank",
                                   clientUploadId, false);
      const json reply = co_await std::move(t);
      item = memberObject(reply, "item");
    } else {
      auto s = std::make_shared<SingleRequest>();
      s->api = api_;
      s->route = "/api/media-bank";
      s->path = prepared.path;
      s->mime = mime;
      s->name = name;
      s->clientUploadId = clientUploadId;
      s->cancel = cancelToken;
      s->onProgress = onProgress;
      s->fileLength = length;
      auto t = postSingle(s);
      const Response reply = co_await std::move(t);
      item = memberObject(reply.data, "item");
    }
  } catch (...) {
    failure = std::current_exception();
  }
  deletePrepared(prepared);
  if (failure) std::rethrow_exception(failure);
  co_return MediaBankItem::fromJson(item);
}

}  // namespace vantrel
