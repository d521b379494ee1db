/*
 * Tracks running downloads by copying the map, changing the copy and publishing it through
 * setState. A download calls tryBegin, then setProgress as it advances, then end.
 */
#include "application/core/chat/file_cards/apk_download_progress.h"

#include "application/core/chat/file_cards/apk_icon.h"

namespace vantrel {

const platform::state::NotifierProvider<ApkDownloadProgressNotifier> apkDownloadProgressProvider(
    {.name = "apkDownloadProgress"});

bool ApkDownloadProgressNotifier::tryBegin(const std::string& key) {
  if (state().contains(key)) return false;
  auto next = state();
  next[key] = 0;
  setState(std::move(next));
  return true;
}

void ApkDownloadProgressNotifier::setProgress(const std::string& key, double fraction) {
  auto it = state().find(key);
  // A late report after end is dropped and does not bring the key back.
  if (it == state().end()) return;
  const double value = quantizeApkProgress(fraction);
  // Rounding comes first, so 0.421 followed by 0.424 publishes once, as 0.42.
  if (it->second == value) return;
  auto next = state();
  next[key] = value;
  setState(std::move(next));
}

void ApkDownloadProgressNotifier::end(const std::string& key) {
  if (!state().contains(key)) return;
  auto next = state();
  next.erase(key);
  setState(std::move(next));
}

}  // namespace vantrel
