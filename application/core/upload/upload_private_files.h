#pragma once
// The upload pipeline's own private folder (mode 0700 under the application-support folder, so
// resume records outlive a restart): resume records and prepared temporaries ("vnx_upload_",
// "vnx_vthumb_") are created here exclusively (O_CREAT|O_EXCL|O_NOFOLLOW, 0600), never in a shared
// temporary folder. Thread-safe.
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::UploadPrivateFiles {

// The folder, created (or tightened to 0700) on first use; fails when it is a link or not a
// folder of this user.
std::filesystem::path dir();
// A fresh path: prefix, microseconds since the epoch, a random suffix, extension.
std::filesystem::path newPath(std::string_view prefix, std::string_view extension);
// Writes `bytes` to a new file at `path` (exclusive creation, flushed); throws on any failure and
// leaves nothing behind.
void writeExclusive(const std::filesystem::path& path, std::string_view bytes);
// Replaces the file at `path` with `bytes`: written to an exclusive sibling, flushed, renamed.
void replaceAtomically(const std::filesystem::path& path, std::string_view bytes);
// Removes `path` when it exists; errors are ignored.
void removeQuietly(const std::filesystem::path& path);
bool isInside(const std::filesystem::path& path);
// Tests put the folder elsewhere; empty restores the default.
void setRootForTesting(const std::filesystem::path& root);

}  // namespace vantrel::UploadPrivateFiles
