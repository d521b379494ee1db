#pragma once
#include <functional>
#include <string>

namespace vantrel {

// The database's debug-console lines. Safe from any thread. Never pass message text, keys or
// tokens here.
void localDbLog(const std::string& line);
// Loud lines (possible loss of local data) go out as warnings.
void localDbWarn(const std::string& line);

// Tests capture the lines; pass an empty function to restore the console.
void setLocalDbLogSinkForTesting(std::function<void(const std::string&)> sink);

}  // namespace vantrel
