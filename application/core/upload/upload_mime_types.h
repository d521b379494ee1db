#pragma once
// The MIME type an upload declares: a preparation's override, else the name's ending, else the
// upload kind's default. Never touches the file.
#include <optional>
#include <string>

namespace vantrel {

std::optional<std::string> guessUploadMimeFromName(const std::string& name);
std::string guessUploadMimeType(const std::string& path, const std::string& kind,
                                const std::optional<std::string>& fileName = std::nullopt,
                                const std::optional<std::string>& override = std::nullopt);

}  // namespace vantrel
