/*
 * Derives tile size and gaps from the offered width, then cuts the entries into rows of at most
 * perRow tiles.
 */
#include "application/core/web_apps/web_apps_home_layout.h"

#include <algorithm>

namespace vantrel {

WebAppsHomeLayout webAppsHomeLayout(double offeredWidth, int iconsPerRow, std::size_t entryCount) {
  WebAppsHomeLayout l;
  l.perRow = std::clamp(iconsPerRow, 3, 5);
  const auto n = static_cast<std::size_t>(l.perRow);
  l.available = offeredWidth - 64;
  l.tileSize = std::clamp(l.available / l.perRow - 6, 34.0, 56.0);
  // Example: width 424 at 4 per row leaves 360; 360 / 4 - 6 = 84 is capped to 56, so the gap is
  // (360 - 224) / 3 = 45.3.
  const double fixedGap = (l.available - l.perRow * l.tileSize) / (l.perRow - 1);
  const bool oneRow = entryCount <= n;
  for (std::size_t first = 0; first < entryCount; first += n) {
    WebAppsHomeRow row{first, std::min(n, entryCount - first), 0};
    const bool spread = oneRow || row.count == n;
    if (row.count > 1)
      row.gap = spread ? (l.available - static_cast<double>(row.count) * l.tileSize) / static_cast<double>(row.count - 1)
                       : fixedGap;
    l.rows.push_back(row);
  }
  return l;
}

}  // namespace vantrel
