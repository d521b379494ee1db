#pragma once
// Local copies of media sent from this device, by media URL and by message id.
#include <map>
#include <optional>
#include <string>

namespace vantrel {

class SentMediaLocalRegistry {
 public:
  static SentMediaLocalRegistry& instance();
  // `register` is a keyword; same meaning.
  void registerPath(const std::string& url, const std::string& localPath, const std::string& messageId = {});
  void linkMessage(const std::string& messageId, const std::string& url);
  std::optional<std::string> lookup(const std::string& url, const std::string& messageId = {}) const;

 private:
  std::map<std::string, std::string> byUrl_;
  std::map<std::string, std::string> byMessage_;
};

}  // namespace vantrel
