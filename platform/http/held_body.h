#pragma once
// A request body sent from memory its owner keeps alive, whose last byte can be held back until
// release(). A chunk of an upload can then be on the wire while the server still acknowledges the
// one before it, and the server cannot complete it first: the request only ends once its body
// does. Carried like send progress, as the request extra "heldBodyId"; each send (a retry too)
// streams the bytes from the start. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::http {

inline constexpr const char* kHeldBodyExtra = "heldBodyId";

struct HeldBodyState;

class HeldBody {
 public:
  // `data` stays valid while `owner` lives; the body keeps `owner` until every send has ended.
  HeldBody(std::shared_ptr<const void> owner, const char* data, std::size_t size, bool held);
  ~HeldBody();
  HeldBody(const HeldBody&) = delete;
  HeldBody& operator=(const HeldBody&) = delete;

  std::int64_t id() const { return id_; }
  // Lets the held-back byte go, to every send of this body now and later.
  void release();
  bool isHeld() const;

 private:
  std::shared_ptr<HeldBodyState> state_;
  std::int64_t id_;
};

}  // namespace platform::http
