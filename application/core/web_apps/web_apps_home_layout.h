#pragma once
// How the home lays web-app tiles out for the width it offers: tiles per row, tile size and gaps.
#include <cstddef>
#include <vector>

namespace vantrel {

struct WebAppsHomeRow {
  std::size_t first = 0;  // index of the row's first entry
  std::size_t count = 0;
  double gap = 0;  // between neighbours; 0 for a lone tile
};
struct WebAppsHomeLayout {
  int perRow = 4;
  double available = 0;  // the offered width less 32 on each side
  double tileSize = 34;
  std::vector<WebAppsHomeRow> rows;
};

// Full rows and a lone row run edge to edge; a short last row keeps the columns above it.
WebAppsHomeLayout webAppsHomeLayout(double offeredWidth, int iconsPerRow, std::size_t entryCount);

}  // namespace vantrel
