#pragma once
// The HQ original of a photo goes only up to 50 MiB: above that the photo goes at standard
// quality, and the sender says so.
#include <cstdint>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

inline constexpr std::int64_t kHqImageCapBytes = 52428800;

// True when the file is longer than 50 MiB; false also when its length cannot be read.
platform::Task<bool> imageFileExceedsHqCap(std::string path);

// Whether a photo goes with its HQ original: only when asked and not over the cap; `notice` says
// the "over 50 MB" notice is due (asked but too large).
struct HqDecision {
  bool hq = false;
  bool notice = false;
  bool operator==(const HqDecision&) const = default;
};
HqDecision resolveUploadImageHq(bool wanted, bool overCap);
// "This photo is over 50 MB. Sending at standard quality." in the active language.
std::string hqOverCapNotice();

}  // namespace vantrel
