#pragma once
// The self-update's texts in both languages (the shared keys stay in the app's tables).
#include <string>

namespace vantrel {

enum class AppUpdateText {
  screenTitle, updateRequired, requiredBody, installedVersion, buildPrefix, inThisVersion, whatsNew,
  updates, tapCheck, checking, upToDate, latestBuild, readyToRestart, installing, updateFailed,
  downloadingUpdate, etaSeparator, autoDownloadTitle, autoDownloadSubtitle, previousVersion,
  installedBefore, revertTo, checkForUpdates, groupFeature, groupImprovement, groupBugfix,
  errPreviousGone, errInterrupted, errNoSpace, errVerification, errTimedOut, errUnreachable, errGone, errGeneric,
};

std::string appUpdateText(AppUpdateText key, bool hungarian);
// The same in the active language.
std::string appUpdateText(AppUpdateText key);

}  // namespace vantrel
