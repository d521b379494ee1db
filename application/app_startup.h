#pragma once
// The start-up sequence of the application library: the watcher or the interface, the error
// hooks, the root view, and the background warm-up and preference bootstrap after the first frame.
#include <string>
#include <vector>

namespace Gtk {
class Container;
}

namespace vantrel {

// True when the arguments hold "--notify-watcher" as an exact element.
bool isNotifyWatcherLaunch(const std::vector<std::string>& args);
void installGlobalErrorHandlers();
// Runs the entry; the root view goes into `surface`. Returns the entry's exit code.
int runAppMain(const std::vector<std::string>& args, const std::string& assetsPath, Gtk::Container* surface);

}  // namespace vantrel
