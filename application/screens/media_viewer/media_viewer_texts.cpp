#include "application/screens/media_viewer/media_viewer_texts.h"

namespace vantrel {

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
    case MediaViewerText::openRunnableBody:
      return hu ? "Ez a fájl programot futtathat az eszközödön. Csak akkor nyisd meg, ha megbízol a küldőben."
                : "This file can run a program on your device. Open it only if you trust the sender.";
    case MediaViewerText::open: return hu ? "Megnyitás" : "Open";
    case MediaViewerText::cancel: return hu ? "Mégse" : "Cancel";
    case MediaViewerText::editImage: return hu ? "Kép szerkesztése" : "Edit image";
    case MediaViewerText::editedImageSent:
      return hu ? "Szerkesztett kép elküldve a chatbe" : "Edited image sent to chat";
  }
  return {};
}

}  // namespace vantrel
