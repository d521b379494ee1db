/*
 * Names each text by an id, so viewers ask for wording by meaning and language instead of holding
 * strings.
 */
#pragma once
// The media viewers' own texts, English and Hungarian.
#include <string>

namespace vantrel {

// A new id also needs a case in mediaViewerText, or it yields an empty string.
enum class MediaViewerText { close, reply, forward, previous, next, couldNotOpen, couldNotLoad, couldNotPrepare,
                             openRunnableTitle, openRunnableBody, open, cancel, copyToClipboard, save, pictureInPicture,
                             previousArrow, nextArrow, couldNotPlay, retry, openInDefaultPlayer, openWithAnotherApp,
                             mute, unmute, editImage, editedImageSent, play, pause };

std::string mediaViewerText(MediaViewerText text, bool hungarian);

}  // namespace vantrel
