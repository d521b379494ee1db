#pragma once
// A picture icon as every device loads it: upright by its EXIF orientation, the centred square,
// 256 x 256 by area averaging, PNG at compression level 9. Runs on a worker; never on the
// interface thread.
#include <string>

namespace vantrel {

inline constexpr int kWebAppIconSide = 256;

// The PNG bytes; std::runtime_error "Invalid icon image" when the file does not decode.
std::string prepareWebAppIconPng(const std::string& path);

}  // namespace vantrel
