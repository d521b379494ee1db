#pragma once
// Title and author of an EPUB book, read from the file's bytes. The archive comes from another
// person, so it is read as untrusted: only ZIP, entries with absolute or ".." names ignored,
// and every cap counts decompressed bytes, never what the archive's headers claim.
#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

struct EpubChatMeta {
  std::optional<std::string> title;
  std::optional<std::string> author;
  bool operator==(const EpubChatMeta&) const = default;
};

inline constexpr std::size_t kEpubMaxFileBytes = 32u * 1024 * 1024;
inline constexpr std::size_t kEpubMaxDocumentBytes = 2u * 1024 * 1024;

// The empty value when the bytes are empty, above 32 MiB, not a ZIP, or hold no package document.
EpubChatMeta parseEpubChatMeta(const std::string& bytes);
// CDATA unwrapped, tags removed, character references and entities decoded, white space collapsed.
std::string decodeEpubXmlText(const std::string& text);

}  // namespace vantrel
