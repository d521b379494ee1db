/*
 * Fetches a pet's recorded track and turns a list of points into a smoother line. The fetch builds
 * the request, reads the answer strictly and reports failure as an empty optional, with the cause
 * going to the debug log. Smoothing is a separate, pure step that the fetch does not apply.
 */
#include "application/core/pets/kitten_history.h"

#include <glib.h>

#include "application/core/transport/api_client.h"
#include "platform/async/delay.h"
#include "platform/http/path_segment.h"
#include "platform/http/request.h"

namespace vantrel {

namespace {

bool timedOut(platform::http::FailureKind k) {
  using K = platform::http::FailureKind;
  return k == K::receiveTimeout || k == K::connectionTimeout || k == K::sendTimeout;
}

// One bad point rejects the whole track instead of leaving a gap in it; the fetch catches the
// throw and returns none.
std::vector<MapLatLng> trackOf(const nlohmann::json& body) {
  if (!body.is_object()) throw std::runtime_error("history answer is not an object");
  std::vector<MapLatLng> out;
  const auto it = body.find("points");
  if (it == body.end() || it->is_null()) return out;
  if (!it->is_array()) throw std::runtime_error("points is not a list");
  for (const auto& p : *it) {
    // The keys are checked before they are read, because operator[] on a const JSON object
    // requires the key to exist.
    if (!p.is_object() || !p.contains("lat") || !p.contains("lng") || !p["lat"].is_number() || !p["lng"].is_number())
      throw std::runtime_error("a point without lat and lng");
    out.push_back({p["lat"].get<double>(), p["lng"].get<double>()});
  }
  return out;
}

platform::Task<platform::http::Response> getHistory(ApiClient& api, const std::string& petId, Timestamp from, Timestamp to,
                                                    std::chrono::milliseconds receiveTimeout) {
  platform::http::RequestOptions options;
  options.receiveTimeout = receiveTimeout;
  options.query.emplace_back("from", formatIsoTime(from));
  options.query.emplace_back("to", formatIsoTime(to));
  return api.http().get("/api/tractive/pets/" + platform::http::pathSegment(petId) + "/history", std::move(options));
}

}  // namespace

// `petId` is taken by value so that it lives in the coroutine across both attempts; `api` is a
// reference and must outlive the task.
platform::Task<std::optional<std::vector<MapLatLng>>> fetchKittenPetHistory(ApiClient& api, std::string petId,
                                                                             Timestamp from, Timestamp to,
                                                                             KittenHistoryFetchOptions options) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The wait sits here because co_await is not allowed inside a catch block.
    if (attempt > 0) co_await platform::delay(options.retryDelay);
    try {
      auto call = getHistory(api, petId, from, to, options.receiveTimeout);
      const auto response = co_await std::move(call);
      co_return trackOf(response.data);
    } catch (const platform::http::RequestFailure& e) {
      if (!timedOut(e.kind)) {
        g_debug("Kitten history of a pet failed: %s", e.what());
        co_return std::nullopt;
      }
      g_debug("Kitten history of a pet timed out (attempt %d)", attempt + 1);
    } catch (const std::exception& e) {
      g_debug("Kitten history of a pet did not read: %s", e.what());
      co_return std::nullopt;
    }
  }
  co_return std::nullopt;
}

std::vector<MapLatLng> smoothKittenGpsPath(const std::vector<MapLatLng>& pts) {
  const std::size_t n = pts.size();
  if (n < 3) return pts;
  std::vector<MapLatLng> out;
  out.reserve(6 * (n - 1) + 1);
  auto spline = [](double p0, double p1, double p2, double p3, double t) {
    // At t = 0 this yields exactly p1, which puts every input point on the curve.
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // The end segments lack an outer neighbour, so the end point is used twice. With three points,
    // the last segment (i = 1) takes pts[2] as both c and d.
    const MapLatLng& a = pts[i == 0 ? 0 : i - 1];
    const MapLatLng& b = pts[i];
    const MapLatLng& c = pts[i + 1];
    const MapLatLng& d = pts[i + 2 == n ? i + 1 : i + 2];
    // t stops at 5/6, because the next segment begins with the shared point; only the very last
    // point has to be added after the loop. Three points give 2 * 6 + 1 = 13.
    for (int j = 0; j < 6; ++j) {
      const double t = j / 6.0;
      out.push_back({spline(a.lat, b.lat, c.lat, d.lat, t), spline(a.lng, b.lng, c.lng, d.lng, t)});
    }
  }
  out.push_back(pts.back());
  return out;
}

}  // namespace vantrel
