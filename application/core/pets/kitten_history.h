#pragma once
// A cat's GPS track over a time window, as the tracker relay returns it, and the smoothed line
// the history map draws through it.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "application/core/pets/map_projection.h"
#include "application/models/common/json_time.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

struct KittenHistoryFetchOptions {
  std::chrono::milliseconds receiveTimeout{90'000};
  std::chrono::milliseconds retryDelay{2'000};
};

// GET /api/tractive/pets/<id>/history?from=..&to=.. (UTC, milliseconds, "Z"); the id is one path
// segment. A time-out (receive, connect or send) is tried once more after the retry delay; any
// other failure, or a body that does not read, gives none at once. No `points` is an empty track.
platform::Task<std::optional<std::vector<MapLatLng>>> fetchKittenPetHistory(ApiClient& api, std::string petId,
                                                                             Timestamp from, Timestamp to,
                                                                             KittenHistoryFetchOptions options = {});

// A uniform Catmull-Rom curve through the points, six points a segment plus the last point
// (6(n-1)+1 points, every input point on it); fewer than 3 points come back unchanged.
std::vector<MapLatLng> smoothKittenGpsPath(const std::vector<MapLatLng>& points);

}  // namespace vantrel
