#pragma once
// EPUB books among chat files. Belongs with the media cache and saving; kept here until that
// module exists, under the names its callers use.
#include <string>

#include "application/models/chat/media_info.h"

namespace vantrel {

// By name (".epub", any case), MIME type ("application/epub+zip", any case) or address.
bool isEpubMedia(const MediaInfo& media);
// The book's title from its name (without ".epub"), else from the last segment of its address
// when that names an .epub file; "Book" when neither gives one.
std::string epubFallbackTitle(const MediaInfo& media);

}  // namespace vantrel
