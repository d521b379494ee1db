#pragma once
// The entry arguments of this process, fixed once before any screen exists.
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

const std::vector<std::string>& kProcessLaunchArgs();
void captureProcessLaunchArgs(const std::vector<std::string>& args);

// Options handed to the video player backend (key, JSON value), per platform.
std::vector<std::pair<std::string, std::string>> buildVideoPlayerOptions(bool ubuntuTouch);

}  // namespace vantrel
