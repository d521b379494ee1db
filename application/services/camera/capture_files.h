#pragma once
// Where the in-app camera writes: a folder of this process that only its user can read (the
// names are predictable, so never straight into the shared temporary folder).
#include <filesystem>
#include <string>

namespace vantrel {

std::filesystem::path cameraCaptureDir();
// Whether `path` is a working file of that folder (a capture, an upright copy, a cut video),
// which its sender removes once the file has gone out.
bool isCameraWorkingFile(const std::string& path);
// prefix + the time in whole ms since the epoch + "." + extension ("capture_1767225600000.jpg").
std::string cameraCaptureFileName(const std::string& prefix, const std::string& extension);

}  // namespace vantrel
