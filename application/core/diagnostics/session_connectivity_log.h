#pragma once
// The session's connectivity lines: to the debug console, and to the offline debug log once it
// has installed its hook.
#include <functional>
#include <string>

namespace vantrel {

void logSessionConnectivity(const std::string& text);
// The offline debug log installs this; an empty function removes it.
void setSessionConnectivityHook(std::function<void(const std::string&)> hook);

}  // namespace vantrel
