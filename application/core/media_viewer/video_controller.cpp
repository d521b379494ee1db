/*
 * Keeps a controller's listeners and calls them, and formats the players' clock text.
 */
#include "application/core/media_viewer/video_controller.h"

#include <algorithm>

namespace vantrel {

double VideoController::aspectRatio() const {
  const int w = videoWidth(), h = videoHeight();
  return w > 0 && h > 0 ? static_cast<double>(w) / h : 0.0;
}

platform::Subscription VideoController::addListener(std::function<void()> listener) {
  const int id = nextListener_++;
  (*listeners_)[id] = std::move(listener);
  // Weak, so a subscription may outlive the controller and then cancels nothing.
  std::weak_ptr<std::map<int, std::function<void()>>> weak = listeners_;
  return platform::Subscription([weak, id] {
    if (auto map = weak.lock()) map->erase(id);
  });
}

void VideoController::notifyListeners() {
  // A copy: a listener may unsubscribe itself or others.
  auto keep = listeners_;
  // Each id is looked up again before its call, so a listener removed during the round is skipped.
  std::vector<int> ids;
  for (const auto& [id, _] : *keep) ids.push_back(id);
  for (int id : ids) {
    auto it = keep->find(id);
    if (it == keep->end()) continue;
    // Copied so the function survives erasing its own entry.
    auto fn = it->second;
    if (fn) fn();
  }
}

std::string formatPlaybackTime(std::int64_t ms) {
  // Cuts off fractions: 3723999 ms is 3723 s, "1:02:03"; negative times show "0:00".
  const std::int64_t total = std::max<std::int64_t>(0, ms) / 1000;
  const std::int64_t h = total / 3600, m = (total / 60) % 60, s = total % 60;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  if (h > 0) return std::to_string(h) + ":" + two(m) + ":" + two(s);
  return std::to_string(m) + ":" + two(s);
}

}  // namespace vantrel
