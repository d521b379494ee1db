#pragma once
// The client's side of HeldBody: a fresh input stream over a registered body.
#include <gio/gio.h>

#include <cstdint>

namespace platform::http {

// A new stream (owned by the caller) over the body registered under `id` and its length, or
// null when none is registered.
GInputStream* openHeldBodyStream(std::int64_t id, goffset* length);

}  // namespace platform::http
