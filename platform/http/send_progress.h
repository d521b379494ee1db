#pragma once
// Progress of request bodies as they go out. A caller registers a callback and puts the handle's
// id into the request extra "sendProgressId"; the client then reports every written block on the
// main loop (bytes written so far, the body's length). Main thread only.
#include <cstdint>
#include <functional>

namespace platform::http {

using SendProgressFn = std::function<void(std::int64_t sent, std::int64_t total)>;

inline constexpr const char* kSendProgressExtra = "sendProgressId";

// Registered while the handle lives.
class SendProgressHandle {
 public:
  SendProgressHandle() = default;
  explicit SendProgressHandle(SendProgressFn fn);
  ~SendProgressHandle();
  SendProgressHandle(SendProgressHandle&& other) noexcept;
  SendProgressHandle& operator=(SendProgressHandle&& other) noexcept;
  SendProgressHandle(const SendProgressHandle&) = delete;
  SendProgressHandle& operator=(const SendProgressHandle&) = delete;
  std::int64_t id() const { return id_; }

 private:
  std::int64_t id_ = 0;
};

// Called by the client; an id without a live handle is ignored.
void reportSendProgress(std::int64_t id, std::int64_t sent, std::int64_t total);

}  // namespace platform::http
