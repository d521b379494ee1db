#pragma once
// The ICU date formatting behind vetraneFormatSkeleton, in a module of its own that the library
// opens on its first use: ICU's two libraries (some 1.3 MB resident once linked, and their
// relocation at every start) stay out of start-up and of a session that formats no pet date.
#include <cstddef>
#include <cstdint>

extern "C" {

// `epochMs` formatted with an ICU skeleton in `locale`, in the named IANA zone (null, empty or
// unknown: the device's as it is now), as UTF-8 into `out` (`capacity` bytes, no terminator).
// Returns the formatted length, which may exceed `capacity` (call again with more room); 0 when
// ICU could not format it. Main thread only: the formatters are kept for the process.
__attribute__((visibility("default"))) std::size_t vantrel_format_date_skeleton(std::int64_t epochMs, const char* skeleton,
    const char* locale, const char* zone, char* out, std::size_t capacity);
}
