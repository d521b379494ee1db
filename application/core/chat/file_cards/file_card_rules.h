#pragma once
// Small rules of the file cards: the size text, the PDF thumbnail key and preview copy, and
// which local path a card may read for a message's media.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

// "" for none; at least 1,048,576 bytes as MB with one decimal, otherwise whole KB.
std::string fileAttachmentSizeLabel(const std::optional<std::int64_t>& bytes);

// The media URL followed by "|a4-portrait".
std::string pdfThumbCacheKey(const std::string& mediaUrl);
// The file name of a PDF's named copy: reserved characters become "_", and an empty name (or
// "." and "..") becomes "document.pdf".
std::string pdfPreviewFileName(const std::optional<std::string>& mediaName);
// Where the named copy of a cached PDF goes: beside the cached file, in a folder of its own
// per media URL, so two PDFs of the same name never share a copy (or a first page).
std::string pdfPreviewCopyPath(const std::string& cachedFile, const std::string& mediaUrl,
                               const std::optional<std::string>& mediaName);

// An http(s) URL or a server path beginning "/api/".
bool looksLikeRemoteMediaUrl(const std::string& url);
// The local file a card may open for a media URL without downloading: the URL itself only for
// the user's own messages (a peer's URL is never a path on this device), else the file the
// sent-media registry knows. None when neither exists.
std::optional<std::string> trustedLocalMediaPath(const std::string& mediaUrl, bool ownMessage,
                                                 const std::optional<std::string>& registryPath,
                                                 const std::function<bool(const std::string&)>& fileExists);

}  // namespace vantrel
