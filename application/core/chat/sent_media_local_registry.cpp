#include "application/core/chat/sent_media_local_registry.h"

#include <sys/stat.h>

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
  // The message's own entry first (it survives a URL change at confirmation); entries whose file
  // is gone are passed over and kept, the file may be staged again.
  auto exists = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
  };
  if (!messageId.empty()) {
    if (auto it = byMessage_.find(messageId); it != byMessage_.end() && exists(it->second)) return it->second;
  }
  if (auto it = byUrl_.find(url); it != byUrl_.end() && exists(it->second)) return it->second;
  return std::nullopt;
}

}  // namespace vantrel
