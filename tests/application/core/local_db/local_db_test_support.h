#pragma once
// Helpers shared by the local database tests.
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db_log.h"

namespace vantrel::testing_local_db {

// Captures the database's console lines for the lifetime of the object.
class LogCapture {
 public:
  LogCapture() {
    setLocalDbLogSinkForTesting([this](const std::string& l) {
      std::lock_guard<std::mutex> lock(m_);
      lines_.push_back(l);
    });
  }
  ~LogCapture() { setLocalDbLogSinkForTesting({}); }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(m_);
    return lines_;
  }
  bool contains(const std::string& part) {
    for (const auto& l : lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
};

inline nlohmann::json messageRow(const std::string& id, const std::string& conv, int64_t minute,
                                 const std::string& text = "hi") {
  char ts[64];
  snprintf(ts, sizeof ts, "2024-05-01T%02d:%02d:00.000Z", static_cast<int>(minute / 60 % 24),
           static_cast<int>(minute % 60));
  return nlohmann::json{{"id", id},     {"conversationId", conv}, {"senderId", "u1"},
                        {"type", "text"}, {"text", text},           {"createdAt", ts}};
}

}  // namespace vantrel::testing_local_db
