/*
 * Holds one settings object for the process behind a mutex. A setter swaps in a new object and
 * leaves the old one alone, so a caller that already took the pointer goes on reading consistent,
 * unchanged values.
 */
#include "application/core/chat/link_preview/link_preview_settings.h"

#include <mutex>

namespace vantrel {

namespace {

std::mutex& settingsMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const LinkPreviewSettings>& current() {
  static std::shared_ptr<const LinkPreviewSettings> s = std::make_shared<LinkPreviewSettings>();
  return s;
}

}  // namespace

std::shared_ptr<const LinkPreviewSettings> linkPreviewSettings() {
  std::lock_guard lock(settingsMutex());
  return current();
}

void setLinkPreviewSettings(LinkPreviewSettings settings) {
  std::lock_guard lock(settingsMutex());
  current() = std::make_shared<LinkPreviewSettings>(std::move(settings));
}

}  // namespace vantrel
