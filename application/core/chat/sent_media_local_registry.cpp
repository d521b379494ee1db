#include "application/core/chat/sent_media_local_registry.h"

namespace vantrel {

SentMediaLocalRegistry& SentMediaLocalRegistry::instance() {
  static SentMediaLocalRegistry r;
  return r;
}

void SentMediaLocalRegistry::registerPath(const std::string& url, const std::string& localPath,
                                          const std::string& messageId) {
  if (url.empty() || localPath.empty()) return;
  byUrl_[url] = localPath;
  if (!messageId.empty()) byMessage_[messageId] = localPath;
}

void SentMediaLocalRegistry::linkMessage(const std::string& messageId, const std::string& url) {
  if (messageId.empty() || url.empty()) return;
  auto it = byUrl_.find(url);
  if (it != byUrl_.end()) byMessage_[messageId] = it->second;
}

std::optional<std::string> SentMediaLocalRegistry::lookup(const std::string& url, const std::string& messageId) const {
  if (auto it = byUrl_.find(url); it != byUrl_.end()) return it->second;
  if (auto it = byMessage_.find(messageId); !messageId.empty() && it != byMessage_.end()) return it->second;
  return std::nullopt;
}

}  // namespace vantrel
