/*
 * Sorts photo-library failures into ignorable and real by matching error codes and fragments of
 * text. Code and message count just for platform errors; the context and the error's own text are
 * searched for either kind.
 */
#include "application/core/errors/photo_manager_errors.h"

#include <algorithm>
#include <cctype>

namespace vantrel {

namespace {

// Works on its own lower-cased copy, so the phrases searched for here have to be written in lower
// case.
bool isMissingAssetText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("failed to find the asset") != std::string::npos ||
         text.find("failed to find asset") != std::string::npos ||
         text.find("getfullfile method has an error") != std::string::npos;
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

bool isBenignPhotoManagerFailure(const PhotoManagerFailure& error, const std::optional<std::string>& context) {
  const std::string text = context.value_or("") + " " + error.text;
  if (error.platformError) {
    const std::string all = error.code + " " + error.message.value_or("") + " " + text;
    if (isMissingAssetText(all)) return true;
    if (error.code == "201" || error.code == "202" || error.code == "Thumbnail request error") return true;
  }
  // Catches the same two codes when the failure arrives as plain text, without the platformError
  // flag.
  if (has(text, "PlatformException(201") || has(text, "PlatformException(202")) return true;
  if (isMissingAssetText(text)) return true;
  if (has(text, "Thumbnail request error") || has(text, "MediaMetadataRetriever failed to retrieve a frame")) return true;
  // Both fragments are required: a GlideException with another cause is not treated as benign.
  return has(text, "GlideException") && has(text, "Failed to load resource");
}

}  // namespace vantrel
