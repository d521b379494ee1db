/*
 * Recognises EPUB attachments and derives a book title from the file name or, failing that, the
 * address.
 */
#include "application/core/chat/previews/epub_media.h"

#include <optional>

#include "application/core/chat/previews/preview_text.h"

namespace vantrel {

namespace {

constexpr std::string_view kEpub = ".epub";

// `s` without its ".epub" ending when it has one and something before it.
std::optional<std::string> withoutEpubExtension(const std::string& s) {
  // The size must be strictly greater, so a file named just ".epub" keeps its name instead of
  // yielding an empty title.
  if (s.size() > kEpub.size() && endsWithNoCase(s, kEpub)) return s.substr(0, s.size() - kEpub.size());
  return std::nullopt;
}

}  // namespace

bool isEpubMedia(const MediaInfo& media) {
  return (media.name && endsWithNoCase(*media.name, kEpub)) ||
         (media.mimeType && asciiLower(*media.mimeType) == "application/epub+zip") || endsWithNoCase(media.url, kEpub);
}

// A name wins even without the extension: "Dune.epub" and "Dune" both give "Dune". An address
// ending in "/a.epub" gives "a", while one ending in "/123" gives "Book".
std::string epubFallbackTitle(const MediaInfo& media) {
  std::string name = media.name ? previewTrim(*media.name) : std::string();
  if (!name.empty()) return withoutEpubExtension(name).value_or(name);
  auto slash = media.url.rfind('/');
  std::string segment = previewTrim(slash == std::string::npos ? media.url : media.url.substr(slash + 1));
  return withoutEpubExtension(segment).value_or("Book");
}

}  // namespace vantrel
