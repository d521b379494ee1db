/*
 * Keeps the process's launch arguments in one static list and builds the video backend's options.
 */
#include "application/core/shell/launch_args.h"

namespace vantrel {

namespace {
std::vector<std::string>& args() {
  static std::vector<std::string> a;
  return a;
}
}  // namespace

const std::vector<std::string>& kProcessLaunchArgs() { return args(); }
void captureProcessLaunchArgs(const std::vector<std::string>& a) { args() = a; }

std::vector<std::pair<std::string, std::string>> buildVideoPlayerOptions(bool ubuntuTouch) {
  std::vector<std::pair<std::string, std::string>> o = {{"platforms", "[\"linux\"]"}};
  // Values are JSON text, hence the inner quotes; Ubuntu Touch gets four pairs, other sessions
  // just the first.
  if (ubuntuTouch) {
    o.emplace_back("video.decoders", "[\"FFmpeg\"]");
    o.emplace_back("maxWidth", "1280");
    o.emplace_back("maxHeight", "720");
  }
  return o;
}

}  // namespace vantrel
