#pragma once
// The first-page thumbnail of a PDF attachment: from the process cache, else the file fetched
// (through the authenticated media cache), copied under its own name into the URL's own folder,
// and rendered in a worker.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "application/models/chat/media_info.h"
#include "platform/async/task.h"

namespace vantrel {

// The local file of a media record; fails when it cannot be had.
using MediaFileFetch = std::function<platform::Task<std::filesystem::path>(const MediaInfo&)>;

// PNG bytes, or none when the file cannot be had or its first page cannot be rendered (a failed
// render is not cached, so a later view tries again). Never fails.
platform::Task<std::optional<std::string>> loadPdfFirstPage(MediaFileFetch fetch, MediaInfo media);
// The named copy beside a fetched file (made once; an existing copy is used unchanged).
std::optional<std::string> namedPdfPath(const std::string& fetchedFile, const MediaInfo& media);

}  // namespace vantrel
