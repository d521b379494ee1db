/*
 * Builds a small JSON body from the local clock and posts it without making anyone wait. The
 * schedule step only queues work on the main context; the body is read when that work runs, so it
 * carries the offset of that moment.
 */
#include "application/core/session/timezone_sync.h"

#include <glib.h>

#include <memory>

#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/data/state_io.h"
#include "platform/async/main_context.h"

namespace vantrel {

nlohmann::ordered_json timezoneSyncBody(std::int64_t utcOffsetSeconds, const std::string& abbreviation) {
  nlohmann::ordered_json body;
  // For example 20700 seconds gives 345, and -12600 gives -210.
  body["offsetMinutes"] = utcOffsetSeconds / 60;  // integer division drops the fraction towards zero
  if (!abbreviation.empty()) body["abbrev"] = abbreviation;
  return body;
}

nlohmann::ordered_json currentTimezoneSyncBody() {
  GDateTime* now = g_date_time_new_now_local();
  std::int64_t offsetSeconds = g_date_time_get_utc_offset(now) / G_TIME_SPAN_SECOND;
  const char* abbrev = g_date_time_get_timezone_abbreviation(now);
  // GLib owns the abbreviation through the date object, so it must be copied into the body before
  // the unref.
  auto body = timezoneSyncBody(offsetSeconds, abbrev ? abbrev : "");
  g_date_time_unref(now);
  return body;
}

platform::Task<void> syncUserTimezone(ApiClient& api) {
  try {
    nlohmann::json body = currentTimezoneSyncBody();
    auto request = apiPost(api, "/api/users/me/timezone", std::move(body));
    co_await std::move(request);
  } catch (...) {
    // Reported again at the next sign-in, reconnect or return to the foreground.
  }
}

void scheduleTimezoneSync(platform::state::ProviderContainer& container) {
  std::shared_ptr<ApiClient> api = container.read(apiProvider);
  if (!api) return;
  platform::postToMain([api] {
    // The client is passed as a parameter, not captured: the closure may be gone after the first
    // suspension, while the coroutine frame keeps its own shared pointer for the reference
    // syncUserTimezone holds.
    [](std::shared_ptr<ApiClient> api) -> platform::Task<void> { co_await syncUserTimezone(*api); }(api).detach();
  });
}

}  // namespace vantrel
