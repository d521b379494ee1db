#pragma once
// The text token of an animated emoji. Belongs with the composer's emoji catalogue; kept here
// until that module exists, under the name its callers use.
#include <string>
#include <string_view>

namespace vantrel {

struct EmojiCatalog {
  // ":" + id + ":"
  static std::string tokenFor(std::string_view id) { return ":" + std::string(id) + ":"; }
};

}  // namespace vantrel
