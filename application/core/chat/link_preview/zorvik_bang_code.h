#pragma once
// The Zorvik bang code: a message of "!" and a seven-character image id is sent as the image's
// public share address once the service confirms the image.
#include <optional>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

// The id of a bang code: the trimmed text must be "!" and exactly seven ASCII letters or digits.
std::optional<std::string> zorvikBangCodeId(const std::string& text);
std::string zorvikPublicShareUrl(const std::string& id);
// The share address when the text is a bang code the service answers 200 {"status":"ok"} for;
// otherwise the text unchanged. Never fails; each phase waits at most 1.8 s.
platform::Task<std::string> expandZorvikBangCodeIfShare(std::string text);

}  // namespace vantrel
