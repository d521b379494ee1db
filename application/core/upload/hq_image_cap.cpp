#include "application/core/upload/hq_image_cap.h"

#include <filesystem>

#include "application/l10n/app_localizations.h"

namespace vantrel {

platform::Task<bool> imageFileExceedsHqCap(std::string path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  co_return !ec && static_cast<std::int64_t>(n) > kHqImageCapBytes;
}

HqDecision resolveUploadImageHq(bool wanted, bool overCap) {
  if (!wanted) return {};
  if (overCap) return {false, true};
  return {true, false};
}

std::string hqOverCapNotice() {
  return AppLocalizations::of().pick("This photo is over 50 MB. Sending at standard quality.",
                                     "Ez a kép 50 MB-nál nagyobb. Normál minőségben küldjük.");
}

}  // namespace vantrel
