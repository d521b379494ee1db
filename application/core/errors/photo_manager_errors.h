#pragma once
// Which photo-library failures are expected noise (an asset removed meanwhile, a thumbnail the
// library could not make): the gallery skips them when it resolves files, the issue log drops them.
#include <optional>
#include <string>

namespace vantrel {

// A failure as the photo library reports it: a platform error carries a code and maybe a message;
// `text` is the error's own text for any kind.
struct PhotoManagerFailure {
  bool platformError = false;
  std::string code;
  std::optional<std::string> message;
  std::string text;
};

bool isBenignPhotoManagerFailure(const PhotoManagerFailure& error, const std::optional<std::string>& context = {});

}  // namespace vantrel
