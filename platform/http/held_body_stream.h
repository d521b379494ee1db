#pragma once
// The client's side of HeldBody: a fresh input stream over a registered body.
#include <gio/gio.h>

#include <cstdint>

namespace platform::http {

// A new stream (owned by the caller) over the body registered under `id` and its length, or
// null when none is registered.
GInputStream* openHeldBodyStream(std::int64_t id, goffset* length);
// Whether `stream` came from openHeldBodyStream.
bool isHeldBodyStream(GInputStream* stream);
// Has libsoup copy held bodies to the socket in large pieces rather than 8 KiB ones. Possible once
// libsoup has written a first request in this process; until then false, and bodies go the
// generic way. Main thread.
bool useLargeHeldBodyWrites();

}  // namespace platform::http
