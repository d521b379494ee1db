#pragma once
// Internal to the chat controller's files. The guard a controller coroutine takes before its
// first wait and checks after each, so it stops once the controller is gone or rebuilt.
#include <string>

#include <nlohmann/json.hpp>

#include "application/core/chat/chat_controller.h"

namespace vantrel {

struct ChatController::Alive {
  std::weak_ptr<void> life;
  int epoch = 0;
  bool ok(const ChatController* c) const { return !life.expired() && c->epoch_ == epoch; }
};

namespace chatjson {
// The text at `key`, or empty when absent or not a text.
inline std::string textAt(const nlohmann::json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}
inline bool objectAt(const nlohmann::json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_object();
}
}  // namespace chatjson

}  // namespace vantrel
