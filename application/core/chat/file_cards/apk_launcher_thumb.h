#pragma once
// The sender's launcher icon of an Android package: extracted from the local package, uploaded as
// a plain image, and named by the media map's "thumbUrl", so receivers show the app's icon before
// they fetch the package.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/upload/media_service.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace vantrel {

// The media map, with "thumbUrl" when the file is a package (by `fileName`, else the map's
// "name", else `localPath`; or by `localPath`), the map has no "thumbUrl" yet, and an icon was
// found (the file at `iconPath` when it exists, else one extracted on a worker) and uploaded. A
// failed extraction or icon upload leaves the map as it was; only cancellation propagates.
platform::Task<nlohmann::json> attachApkLauncherThumb(std::string localPath, std::optional<std::string> fileName,
                                                      nlohmann::json media, MediaService service,
                                                      UploadProgressFn onProgress, platform::CancellationToken cancel,
                                                      std::optional<std::string> iconPath = std::nullopt);

}  // namespace vantrel
