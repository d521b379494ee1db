#pragma once
// The application's own version, in the one place everything reads it from.
#include <ctime>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

// "2.8.2": three dot-separated numbers, from the build.
std::string appVersion();
// The build date as YYMMDD, or empty for a build without a stamp.
std::string appBuildStamp();
// "v2.8.2-260930", or "v2.8.2" without a stamp.
std::string appVersionLabel();
// The label, computed once and kept for the process.
const std::string& cachedAppVersionLabel();
platform::Task<std::string> resolveAppVersionLabel();

// major * 10000 + minor * 100 + patch; 0 unless there are exactly three parts; a part that is not
// a number counts 0.
int appBuildNumberFromSemver(const std::string& version);
int appBuildNumber();

std::string formatResolvedVersionLabel(const std::string& text);
std::string versionLabelForBuildStamp(const std::string& stamp);
std::string bumpSemver(const std::string& version);
std::string bumpSemver();
// The local date as YYMMDD.
std::string todayBuildStamp(std::time_t now);
std::string todayBuildStamp();
std::string nextReleaseVersionLabel();

// The app portal's listing of this application.
std::string kessoryNativeListingUri();
// Over HTTPS on the portal's web host (a setting: VANTREL_KESSORY_WEB_HOST).
std::string kessoryHttpsListingUri();

}  // namespace vantrel
