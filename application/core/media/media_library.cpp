#include "application/core/media/media_library.h"

#include <algorithm>
#include <cmath>

#include "application/core/shell/time_format.h"

namespace vantrel {

MediaLibraryCounts mediaLibraryCounts(const std::vector<MediaLibraryEntry>& entries) {
  MediaLibraryCounts c;
  c.total = entries.size();
  for (const auto& e : entries) ++(e.isVideo() ? c.videos : c.photos);
  return c;
}

std::vector<MediaLibraryEntry> visibleMediaLibraryEntries(const std::vector<MediaLibraryEntry>& entries,
                                                          MediaLibraryFilter filter) {
  if (filter == MediaLibraryFilter::all) return entries;
  std::vector<MediaLibraryEntry> out;
  for (const auto& e : entries)
    if (e.isVideo() == (filter == MediaLibraryFilter::videos)) out.push_back(e);
  return out;
}

MediaLibrarySections buildMediaLibrarySections(const std::vector<MediaLibraryEntry>& visible) {
  MediaLibrarySections s;
  const std::size_t n = std::min(kMediaLibrarySpotlightCount, visible.size());
  s.spotlight.assign(visible.begin(), visible.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = n; i < visible.size(); ++i) {
    const Timestamp day = localMidnightOf(visible[i].createdAt);
    if (s.days.empty() || s.days.back().day != day) s.days.push_back({day, {}});
    s.days.back().entries.push_back(visible[i]);
  }
  return s;
}

int mediaLibraryTileExtent(double gridWidth) {
  if (gridWidth >= 900) return 190;
  if (gridWidth >= 600) return 170;
  return 150;
}

int mediaLibraryColumns(double gridWidth) {
  const double extent = mediaLibraryTileExtent(gridWidth);
  return std::max(1, static_cast<int>(std::ceil((gridWidth + 10) / (extent + 10))));
}

double mediaLibraryTileSide(double gridWidth) {
  const int cols = mediaLibraryColumns(gridWidth);
  return std::max(1.0, (gridWidth - 10.0 * (cols - 1)) / cols);
}

int mediaLibraryGridCacheWidth(double gridWidth, double deviceRatio) {
  return std::clamp(static_cast<int>(std::lround(mediaLibraryTileExtent(gridWidth) * deviceRatio)), 120, 520);
}

double mediaLibrarySpotlightHeight(double viewWidth) { return std::clamp(0.52 * (viewWidth - 24), 154.0, 260.0); }

bool MediaLibraryLoadMoreLatch::onScroll(bool canLoadMore, bool loadingMore, double extentBelowViewport) {
  if (!canLoadMore || loadingMore || requested_) return false;
  if (extentBelowViewport >= kMediaLibraryLoadMoreExtent) return false;
  requested_ = true;
  return true;
}

void MediaLibraryLoadMoreLatch::onUpdate(std::size_t entryCount, bool loadingMore) {
  if (entryCount > lastCount_ || (lastLoading_ && !loadingMore)) requested_ = false;
  lastCount_ = entryCount;
  lastLoading_ = loadingMore;
}

}  // namespace vantrel
