/*
 * Maps each text id to its wording in one switch, with `hu` choosing Hungarian over English. It
 * keeps no state and reads no locale itself, so callers pass the language on every call and a
 * changed language shows only when they ask again.
 */
#include "application/screens/media_viewer/media_viewer_texts.h"

namespace vantrel {

// Returns a fresh string each time. Several ids ignore `hu`: the two arrow labels and the video
// page's couldNotPlay, retry and openInDefaultPlayer. For example retry gives "Retry" with either
// flag, while close gives "Bezárás" or "Close".
std::string mediaViewerText(MediaViewerText text, bool hu) {
  switch (text) {
    case MediaViewerText::close: return hu ? "Bezárás" : "Close";
    case MediaViewerText::reply: return hu ? "Válasz" : "Reply";
    case MediaViewerText::forward: return hu ? "Továbbítás" : "Forward";
    case MediaViewerText::previous: return hu ? "Előző" : "Previous";
    case MediaViewerText::next: return hu ? "Következő" : "Next";
    case MediaViewerText::couldNotOpen: return hu ? "Nem sikerült megnyitni a fájlt" : "Could not open the file";
    case MediaViewerText::couldNotLoad: return hu ? "Nem sikerült betölteni" : "Could not load it";
    case MediaViewerText::couldNotPrepare: return hu ? "Nem sikerült előkészíteni a médiát" : "Could not prepare media";
    case MediaViewerText::openRunnableTitle: return hu ? "Megnyitod ezt a fájlt?" : "Open this file?";
    // Body of the question openFileWithSystem asks before it opens a runnable file; the title,
    // open and cancel texts belong to the same dialog.
    case MediaViewerText::openRunnableBody:
      return hu ? "Ez a fájl programot futtathat az eszközödön. Csak akkor nyisd meg, ha megbízol a küldőben."
                : "This file can run a program on your device. Open it only if you trust the sender.";
    case MediaViewerText::open: return hu ? "Megnyitás" : "Open";
    case MediaViewerText::cancel: return hu ? "Mégse" : "Cancel";
    case MediaViewerText::copyToClipboard: return hu ? "Másolás a vágólapra" : "Copy to clipboard";
    case MediaViewerText::save: return hu ? "Mentés" : "Save";
    case MediaViewerText::pictureInPicture: return hu ? "Kép a képben" : "Picture in picture";
    case MediaViewerText::previousArrow: return "Previous (\u2190)";
    case MediaViewerText::nextArrow: return "Next (\u2192)";
    // The video page's texts are the same in both languages.
    case MediaViewerText::couldNotPlay: return "Could not play this video";
    case MediaViewerText::retry: return "Retry";
    case MediaViewerText::openInDefaultPlayer: return "Open in default player";
    case MediaViewerText::openWithAnotherApp: return hu ? "Megnyitás más alkalmazással" : "Open with another app";
    case MediaViewerText::mute: return hu ? "Némítás" : "Mute";
    case MediaViewerText::unmute: return hu ? "Hang be" : "Unmute";
    case MediaViewerText::play: return hu ? "Lejátszás" : "Play";
    case MediaViewerText::pause: return hu ? "Szünet" : "Pause";
    case MediaViewerText::editImage: return hu ? "Kép szerkesztése" : "Edit image";
    case MediaViewerText::editedImageSent:
      return hu ? "Szerkesztett kép elküldve a chatbe" : "Edited image sent to chat";
  }
  // Reached only by a value without a case. There is no default label, so compilers that warn
  // about switches can point out a forgotten id.
  return {};
}

}  // namespace vantrel
