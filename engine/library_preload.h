#pragma once
// The application library loaded on a thread of its own while GTK makes the window's first frame,
// so the frame and the library's load (its dependencies' relocation above all) overlap.

#include <string>

namespace engine {

// The flags the application library is opened with; an open of it with these once it is loaded
// gets the same object at once.
int applicationLibraryLoadFlags();

// Starts loading `path` on a thread of its own (once per process). The view's own open of the
// library then waits for that load, if it still runs, and gets the same object; a failed load
// is reported by that open, not here.
void startLibraryPreload(const std::string& path);

}  // namespace engine
