#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::prefs {

// Replaces `path` with `content` so that a reader (or the next start after a crash or power
// loss) sees either the old or the new file, never a mix: temp file in the same folder, fsync,
// rename over the target, fsync of the folder. The file gets mode 0600. On failure returns false
// with a reason in *error and leaves the old file as it was.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string* error = nullptr);

}  // namespace platform::prefs
