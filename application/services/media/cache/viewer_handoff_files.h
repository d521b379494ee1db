#pragma once
// Copies of received files handed to another program (the desktop's default application). Each
// copy lives in the app's private folder (0700, emptied at start and sign-out) under a folder named
// by the digest of the fetched file and its media URL, so a "video.mp4" of one chat never stands
// in for another chat's file of the same name. Copies are 0600: no file made here is ever
// executable.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::ViewerHandoffFiles {

// The attachment name with \ / : * ? " < > | replaced by "_"; "file" when there is none.
std::string sanitizedName(const std::optional<std::string>& name);

// Kinds a desktop may run rather than show when opened: desktop entries, scripts, executables,
// Java archives, HTML. Judged by the name's extension, the MIME type and, when `file` is given,
// its first bytes (an ELF or PE header, a "#!" line, a desktop entry).
bool isExecutableKind(const std::optional<std::string>& name, const std::optional<std::string>& mimeType,
                      const std::filesystem::path& file = {});

// The folder of one source's copies: <private>/open/<digest of source path and url>.
std::filesystem::path folderFor(const std::filesystem::path& source, const std::string& url);
// A fresh copy of `source` named `name` in its folder (an older copy there is replaced), 0600.
// Blocking: callers run it on a worker.
std::filesystem::path makeCopy(const std::filesystem::path& source, const std::string& url, const std::string& name);
// Deletes a copy made by makeCopy and its folder. Never fails.
void remove(const std::filesystem::path& copy);

// Decrypted files a viewer showed: the plaintext views and their named copies lie directly in the
// private folder. A viewer deletes those it showed when it closes; the cache makes them again from
// the blob or the sealed copy when asked. Other paths (the sender's own file, the cache's
// plaintext files) are never touched. Never fails.
bool isDecryptedViewFile(const std::filesystem::path& path);
void removeDecryptedViews(const std::vector<std::filesystem::path>& shown);

}  // namespace vantrel::ViewerHandoffFiles
