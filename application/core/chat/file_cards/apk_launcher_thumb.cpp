/*
 * Adds a launcher icon to an outgoing package's media map. It returns early when the file is no
 * package or a thumbnail is already named, then takes the given icon or extracts one in a worker,
 * uploads it and stores the URL. The icon is an extra: without it the message still goes out, and
 * only a cancelled upload is passed on to the caller.
 */
#include "application/core/chat/file_cards/apk_launcher_thumb.h"

#include <glib.h>

#include <filesystem>

#include "application/core/chat/file_cards/apk_icon.h"
#include "application/core/common/text_trim.h"
#include "application/core/media/media_file_types.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_retries.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string textAt(const json& media, const char* key) {
  // The contains check must come first, as operator[] on a const json may not be used with a
  // missing key.
  return media.is_object() && media.contains(key) && media[key].is_string() ? media[key].get<std::string>() : "";
}

// The icon goes to a new file of the upload folder, never beside the package: the package may
// be the user's own file, and a neighbour of that name may be theirs too.
std::optional<std::string> extractIconToUploadFolder(const std::string& packagePath) {
  auto icon = extractApkLauncherIconFromFile(packagePath);
  if (!icon) return std::nullopt;
  // A failure to create or write the file counts as having no icon.
  try {
    const fs::path out = UploadPrivateFiles::newPath("vnx_upload_", "." + icon->extension);
    UploadPrivateFiles::writeExclusive(out, icon->bytes);
    return out.string();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

platform::Task<json> attachApkLauncherThumb(std::string localPath, std::optional<std::string> fileName, json media,
                                            MediaService service, UploadProgressFn onProgress,
                                            platform::CancellationToken cancel, std::optional<std::string> iconPath) {
  const std::string name = fileName ? *fileName : textAt(media, "name");
  // Either name is enough: a package sent under another display name still qualifies through its
  // local path.
  if (!isApkPath(name.empty() ? localPath : name) && !isApkPath(localPath)) co_return media;
  if (!trimmedText(textAt(media, "thumbUrl")).empty()) co_return media;

  std::optional<std::string> icon;
  // Marks the icon as a temporary file made here. An icon supplied by the caller is never deleted.
  bool extracted = false;
  std::error_code ec;
  // The error_code overload reports a bad path as false instead of throwing, which leads to
  // extraction.
  if (iconPath && !iconPath->empty() && fs::is_regular_file(*iconPath, ec)) {
    icon = *iconPath;
  } else {
    auto extract = platform::runInWorker([localPath] { return extractIconToUploadFolder(localPath); });
    icon = co_await std::move(extract);
    extracted = icon.has_value();
  }
  if (!icon) co_return media;

  // The exception is kept so that the temporary icon is removed on success, failure and
  // cancellation alike before the outcome is decided.
  std::exception_ptr failure;
  try {
    MediaUploadOptions o;
    o.cancelToken = cancel;
    o.fileName = fs::path(*icon).filename().string();
    o.onProgress = onProgress;
    o.uploadKind = "image";
    o.skipPrepare = true;
    auto up = service.uploadFile(*icon, o);
    const MediaInfo uploaded = co_await std::move(up);
    // A blank URL leaves the map untouched, so receivers do not get an empty "thumbUrl".
    if (!trimmedText(uploaded.url).empty()) media["thumbUrl"] = uploaded.url;
  } catch (...) {
    failure = std::current_exception();
  }
  if (extracted) UploadPrivateFiles::removeQuietly(*icon);
  if (failure) {
    if (isUploadCancellation(failure)) std::rethrow_exception(failure);
    g_warning("ApkLauncherThumb: the icon upload failed, sending without it");
  }
  co_return media;
}

}  // namespace vantrel
