#pragma once
// Keeps a copy of a sent file in the app's cache folder ("sent_media_preview"), so the path the
// sent-media registry remembers outlives the upload's temporary files.
#include <filesystem>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

// The path to register for `key` (the media URL the upload returned): the copy, or the source
// itself when it does not exist. Copies are named "<key's tag>_<digest><extension>": the tag is
// the first 64 bits of the key's SHA-256, so the copies of one URL are found again after a
// restart, and the digest that of the key and the source's bytes, so two sends never share a
// copy; an existing copy is reused, never overwritten.
platform::Task<std::string> persistSentMediaPreview(std::string sourcePath, std::string key);
// Removes the copies kept for `key` (a chat emptied on this device). Never fails.
void removeSentMediaPreviewsOf(const std::string& key);
std::filesystem::path sentMediaPreviewDir();
// The storage clean-up: removes every copy; one still being written (".part_…") stays. A copy
// that is gone is passed over by the registry, and the media is fetched as any other. Never fails.
void clearSentMediaPreviews();
// Tests put the folder elsewhere (empty restores the default).
void setSentMediaPreviewRootForTesting(const std::filesystem::path& root);

}  // namespace vantrel
