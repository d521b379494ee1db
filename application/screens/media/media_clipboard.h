#pragma once
// Puts local files on the desktop clipboard as files: a URI list, the file-manager form
// ("copy" and the URIs) and the plain paths as text, so file managers paste the files and text
// fields get the paths.
#include <string>
#include <vector>

namespace vantrel {

void putFilesOnClipboard(const std::vector<std::string>& paths);

}  // namespace vantrel
