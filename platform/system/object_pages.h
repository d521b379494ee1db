#pragma once

#include <cstddef>
#include <vector>

#include "platform/system/page_range.h"

namespace platform {

// Takes the loaded objects' never-written pages (their code, constants and the loader's tables)
// out of the process's resident memory. Start-up runs much code once and never again (parsing
// the stored rows, building every screen's first parts, the cipher's set-up), and those pages
// stay mapped for the process's life: near 28 MiB on idle home. A page read again afterwards comes
// back from the page cache as it was. Only segments that were never writable are touched, and
// within them only pages still backed by their file: a page someone wrote (a debugger's
// breakpoint, a text relocation) is a private copy that a drop would reset, and stays. Returns
// the size of the pages dropped. Safe on any thread.
std::size_t releaseObjectPages();

// What a release looks at: the loaded objects' never-writable segments.
std::vector<PageRange> unwrittenObjectSegments();

}  // namespace platform
