#pragma once
// A request body read straight from a range of an open file as it is sent (no buffer of the whole
// body, one copy from the page cache to the socket), whose last byte can be held back until
// release(). A chunk of an upload can then be on the wire while the server still acknowledges the
// one before it, and the server cannot complete it first: the request only ends once its body
// does. Carried like send progress, as the request extra "heldBodyId"; each send (a retry too)
// reads the range from its start. Bytes not yet in the page cache are read on a worker, never on
// the main loop. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::http {

inline constexpr const char* kHeldBodyExtra = "heldBodyId";

struct HeldBodyState;

class HeldBody {
 public:
  // `fd` stays open while `owner` lives; the body keeps `owner` until every send has ended.
  HeldBody(std::shared_ptr<const void> owner, int fd, std::int64_t offset, std::size_t size, bool held);
  ~HeldBody();
  HeldBody(const HeldBody&) = delete;
  HeldBody& operator=(const HeldBody&) = delete;

  std::int64_t id() const { return id_; }
  // Lets the held-back byte go, to every send of this body now and later.
  void release();

 private:
  std::shared_ptr<HeldBodyState> state_;
  std::int64_t id_;
};

}  // namespace platform::http
