#pragma once
// One picture or video of the phone's own gallery, as a scan found it.
#include <cstdint>
#include <string>

namespace vantrel {

struct UtGalleryItem {
  std::string path;  // as listed, letter case unchanged; identifies the item everywhere
  std::string name;  // the last path component
  std::int64_t modifiedMs = 0;
  bool isVideo = false;

  bool operator==(const UtGalleryItem&) const = default;
};

}  // namespace vantrel
