#pragma once
// The crop editor's image work, for workers: a quarter turn or a mirror baked into a new
// "xfm_<ms>.jpg" working copy (quality 92, read back as the next step will read it), and the
// confirmed frame cut from the upright picture into "crop_<ms>.jpg" (quality 90).
#include <optional>
#include <string>

#include "application/screens/capture/editors/image_crop_rules.h"
#include "application/widgets/capture_editors/editor_image_io.h"

namespace vantrel {

enum class EditorImageTurn { rotate90, flipHorizontal, flipVertical };

// The new working copy and its shown picture; no width when `path` does not decode. Throws when
// the copy cannot be written.
ShownPicture turnEditorImage(const std::string& path, EditorImageTurn turn);
// The written crop; none when `path` does not decode. Throws when it cannot be written.
std::optional<std::string> cutEditorImage(const std::string& path, const CropRect& crop);

}  // namespace vantrel
