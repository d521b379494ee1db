#pragma once
// Names and routes of saved media: the cleaned file name of an attachment with an extension
// from its MIME type, URL or kind, and where a kind of media goes on the desktop.
#include <cstdint>
#include <optional>
#include <string>

#include "application/models/chat/media_info.h"

namespace vantrel {

enum class MediaSaveRoute { desktopLibrary, folderPicker, gallery, iosSystemDialog };

// "image", "video", "audio", "file": a library folder; anything else: a picked folder.
MediaSaveRoute resolveMediaSaveRoute(const std::string& kind);

// Path separators and other characters no file name may hold become "_"; blank becomes
// "vantrel_<ms>".
std::string sanitizeSaveFileName(const std::string& name, std::int64_t nowMs);
// Without the dot: from the MIME type, else the URL's ending, else the kind.
std::string saveExtensionFor(const std::optional<std::string>& mimeType, const std::string& url, const std::string& kind);
// The name a saved attachment gets.
std::string suggestedSaveName(const MediaInfo& media, const std::string& kind, std::int64_t nowMs);
// The name of a saved local file without a name of its own: "vantrel_<ms>.mp4" / ".jpg".
std::string localFileSaveName(const std::optional<std::string>& name, const std::string& kind, std::int64_t nowMs);

std::int64_t saveNowMs();

}  // namespace vantrel
