#pragma once
// The rules of the photo-and-video library grid: which entries a filter shows, the "Latest"
// spotlight and the runs by local day, the tile sizes for a width, and the latch that asks for
// the next page at most once per growth of the list.
#include <cstddef>
#include <string>
#include <vector>

#include "application/models/common/json_time.h"

namespace vantrel {

struct MediaLibraryEntry {
  std::string id;
  std::string type;  // "video" marks a video; anything else counts as a photo
  Timestamp createdAt;
  bool isVideo() const { return type == "video"; }
};

enum class MediaLibraryFilter { all, photos, videos };

struct MediaLibraryCounts {
  std::size_t total = 0, photos = 0, videos = 0;
};
// Counted over every entry, whatever the filter.
MediaLibraryCounts mediaLibraryCounts(const std::vector<MediaLibraryEntry>& entries);
std::vector<MediaLibraryEntry> visibleMediaLibraryEntries(const std::vector<MediaLibraryEntry>& entries,
                                                          MediaLibraryFilter filter);

struct MediaLibraryDayGroup {
  Timestamp day;  // local midnight
  std::vector<MediaLibraryEntry> entries;
};
struct MediaLibrarySections {
  std::vector<MediaLibraryEntry> spotlight;  // the first up to three
  std::vector<MediaLibraryDayGroup> days;    // the rest, consecutive entries of one local day
};
inline constexpr std::size_t kMediaLibrarySpotlightCount = 3;
MediaLibrarySections buildMediaLibrarySections(const std::vector<MediaLibraryEntry>& visible);

// The largest square tile for the grid's width: 190 from 900, 170 from 600, else 150.
int mediaLibraryTileExtent(double gridWidth);
// Columns of square tiles no larger than the extent, 10 apart, and the side each gets.
int mediaLibraryColumns(double gridWidth);
double mediaLibraryTileSide(double gridWidth);
// The decode width of a grid tile: extent × device pixel ratio, within 120..520.
int mediaLibraryGridCacheWidth(double gridWidth, double deviceRatio);
// The mosaic's height for the view's width: 0.52 × (width − 24), within 154..260.
double mediaLibrarySpotlightHeight(double viewWidth);

inline constexpr double kMediaLibraryLoadMoreExtent = 720;

// Asks for the next page once; released when the list grows or a load ends.
class MediaLibraryLoadMoreLatch {
 public:
  // True when a page should be asked for now (and latches).
  bool onScroll(bool canLoadMore, bool loadingMore, double extentBelowViewport);
  // Every rebuild with new parameters.
  void onUpdate(std::size_t entryCount, bool loadingMore);
  bool requested() const { return requested_; }

 private:
  bool requested_ = false;
  std::size_t lastCount_ = 0;
  bool lastLoading_ = false;
};

}  // namespace vantrel
