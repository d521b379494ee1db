#pragma once
// How a received video is handed to the phone's own player on Ubuntu Touch: which attachments
// count as videos, the extension and name of the copy placed in ~/Videos/Vantrel, and the URI the
// URL dispatcher is given. Pure: the hand-off itself is in screens/media_viewer.
#include <string>

#include "application/models/chat/media_info.h"

namespace vantrel {

// A video by its MIME type ("video/..."), else by a video extension (.mp4 .mov .m4v .webm .mkv)
// ending its name or URL, or standing before a "?" or "#" there.
bool isVideoMedia(const MediaInfo& media);
// Lower case with its dot: the name's own extension (a dot neither first nor last), else the
// MIME type's (quicktime plays as ".mp4"), else a video extension ending the URL, else ".mp4".
std::string videoMediaExtension(const MediaInfo& media);
// The copy's file name in the Videos folder: the URL path's last segment without its extension
// (the media name's when that is empty or "file"), else "Vantrel video"; with \ / : * ? " < > |
// as "_", then the extension.
std::string ubuntuTouchVideoFileName(const MediaInfo& media);
// "video:" and the absolute path, percent-encoded as a URI path.
std::string ubuntuTouchVideoUri(const std::string& absolutePath);

}  // namespace vantrel
