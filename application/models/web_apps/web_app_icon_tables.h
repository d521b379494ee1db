#pragma once
// The fixed tables a composed web-app icon is made from: six colour shades and 31 built-in
// pictograms (each coloured as one of the shades), and the lookups over them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct WebAppLetterShade {
  std::string id;
  std::uint32_t ink;   // 0xRRGGBB
  std::uint32_t tint;  // the end of the background gradient
};

struct WebAppBuiltInIcon {
  std::string id;
  std::string label;  // English only
  std::string glyph;  // the glyph's name in the Material set
  std::uint32_t ink;
  std::uint32_t tint;
};

const std::vector<WebAppLetterShade>& webAppLetterShades();
const std::vector<WebAppBuiltInIcon>& webAppBuiltInIcons();
// The first with that id; else the first of the list.
const WebAppBuiltInIcon& webAppBuiltInIconById(const std::optional<std::string>& id);
const WebAppLetterShade& webAppLetterShadeById(const std::optional<std::string>& id);
// The shade whose ink is the pictogram's; "violet" when none.
std::string webAppShadeIdForBuiltIn(const std::optional<std::string>& iconId);

// Font size (as a fraction of the icon size) and letter spacing for a number of letters.
double webAppLetterFontFactor(std::size_t letterCount);
double webAppLetterSpacing(std::size_t letterCount);

}  // namespace vantrel
