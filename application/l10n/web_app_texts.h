/*
 * Lists the web-app text keys and offers their wording in a chosen or the active language.
 */
#pragma once
// The web-app screens' texts in both languages.
#include <string>

namespace vantrel {

// A new key needs a row in the table of the source file; without one, asking for its text throws.
// The order here has no effect on which wording is found.
enum class WebAppText {
  webApps, appMaker, syncWebApps, createApp, homeScreen, showOnHome, showOnHomeSubtitle, savedOnDevice,
  noWebAppsYet, makeFirstApp, catalogFull,
  editWebApp, myWebApp, appName, httpsAddress, appIcon, pickColor, pickColorHint, pickPictogram, orTypeLetters,
  lettersHint, letters, chooseFromGallery, chooseFromGallerySubtitle, saveWebApp, deleteWebApp, enterNameAndUrl,
  deleteMessagePrefix, deleteMessageSuffix, cancel, choosePicture, imageFiles,
  cantReach, checkConnection, tryAgain, back, home, hideControls, holdToExit, preventPopups, blockAds, blockedItems,
  clearAll, noBlockedItems, blockedDomain, blockedElement, unblock,
};

std::string webAppText(WebAppText key, bool hungarian);
// The same in the active language.
std::string webAppText(WebAppText key);

}  // namespace vantrel
