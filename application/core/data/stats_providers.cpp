/*
 * Fetches server figures as JSON and the sticker packs as records. The pollers await a first
 * answer in build() and then leave a detached loop publishing later ones until a shared
 * cancellation source stops it. The sticker packs come from the server when possible, and each
 * fetched list is saved as the snapshot that a later failed load falls back to. The providers pass
 * the client on as it is, possibly null, and the loaders turn null into a StateError.
 */
#include "application/core/data/stats_providers.h"

#include <glib.h>

#include <stdexcept>

#include "application/core/transport/api_client.h"
#include "application/core/errors/app_errors.h"
#include "application/core/local_db/local_db.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/state_io.h"
#include "application/models/common/record_list.h"
#include "application/core/shell/home_first_frame.h"
#include "platform/async/delay.h"
#include "platform/async/guarded.h"

namespace vantrel {

using nlohmann::json;
using platform::Task;

namespace {

// The client is held by value so that it stays alive across the await, even if its slot is
// replaced meanwhile.
Task<json> getObject(std::shared_ptr<ApiClient> api, std::string path) {
  if (!api) throw StateError("Not signed in");
  auto res = co_await apiGet(*api, std::move(path));
  co_return res.data;
}

Task<RecordVector<StickerPack>> loadStickerPacks(std::shared_ptr<ApiClient> api, std::shared_ptr<LocalDb> db,
                                                 bool offline) {
  // Kept for after the handler, because C++ does not allow co_await inside a catch block and the
  // snapshot has to be awaited.
  std::exception_ptr failure;
  try {
    // Thrown inside the try so that being offline takes the same route to the snapshot as a failed
    // request.
    if (offline) throw StateError("offline");
    if (!api) throw StateError("Not signed in");
    auto res = co_await apiGet(*api, "/api/stickers/packs");
    json& packs = requireList(res.data, "packs", "Sticker packs");
    // Copied before `packs` is moved into the reader below, so the snapshot stores the JSON as the
    // server sent it.
    std::vector<json> raw(packs.begin(), packs.end());
    co_await saveSnapshotTo(db, "sticker_packs", raw);
    co_return readRecordList<StickerPack>(std::move(packs), "sticker packs");
  } catch (...) {
    failure = std::current_exception();
  }
  auto snapshot = co_await loadSnapshotFrom(db, "sticker_packs");
  if (snapshot) {
    // Parentheses turn the vector into a JSON array of the packs; braces could be taken as an
    // initializer list and wrap it in a second array.
    json list(std::move(*snapshot));
    co_return readRecordList<StickerPack>(std::move(list), "sticker packs snapshot");
  }
  // Offline with no snapshot gives an empty list, while online the first failure is rethrown so
  // the caller sees the original cause.
  if (offline) co_return RecordVector<StickerPack>{};
  std::rethrow_exception(failure);
}

}  // namespace

Task<json> PollerNotifier::build() {
  // Held by this frame too: the page may go (and this notifier with it) while the first answer
  // is on its way, and the frame then only looks at the source, never at the notifier.
  auto stop = std::make_shared<platform::CancellationSource>();
  stop_ = stop;
  ref().onDispose([stop] { stop->cancel(); });
  auto api = ref().read(apiClientInputProvider);
  json first = co_await getObject(api, path_);  // a failure here is the error state; no polling
  if (stop->isCancelled()) co_return first;
  // The loop is detached, so nobody awaits it; the token is what ends it once the provider is
  // disposed.
  loop(api, first, stop->token()).detach();
  co_return first;
}

Task<void> PollerNotifier::loop(std::shared_ptr<ApiClient> api, json last, platform::CancellationToken stop) {
  try {
    for (;;) {
      // The wait starts after the previous value was published, so an answer that takes 500 ms
      // puts emissions about 2500 ms apart.
      co_await platform::guarded(*this, platform::delay(kPeriod, stop));
      if (stop.isCancelled()) co_return;
      try {
        // If the request throws, the assignment does not happen and `last` still holds the
        // previous answer for setData() below.
        last = co_await platform::guarded(*this, getObject(api, path_));
      } catch (const std::exception& e) {
        g_debug("poll of %s failed: %s", path_.c_str(), e.what());
      }
      if (stop.isCancelled() || !mounted()) co_return;
      setData(last);
    }
  } catch (const platform::OperationCancelled&) {
  }
}

const platform::state::FutureProvider<json> appStatsProvider(
    [](platform::state::Ref& ref) -> Task<json> {
      // Read before the wait, so the request uses the client that was in the slot when the
      // provider started.
      auto api = ref.read(apiClientInputProvider);
      co_await afterHomeFirstFrame();
      co_return co_await getObject(std::move(api), "/api/stats/app");
    },
    {.name = "appStats", .scope = platform::state::Scope::session});

const platform::state::AsyncNotifierProvider<PollerNotifier> orlaineStatsProvider(
    {.autoDispose = true, .name = "orlaineStats", .scope = platform::state::Scope::session}, [] { return std::make_unique<PollerNotifier>("/api/orlaine/stats"); });

const platform::state::AsyncNotifierProvider<PollerNotifier> serverStatusProvider(
    {.autoDispose = true, .name = "serverStatus", .scope = platform::state::Scope::session}, [] { return std::make_unique<PollerNotifier>("/api/status"); });

const platform::state::FutureProvider<RecordVector<StickerPack>> stickerPacksProvider(
    [](platform::state::Ref& ref) {
      // The slots are read here, in a plain lambda, so the coroutine receives values and does not
      // need `ref` after it suspends.
      return loadStickerPacks(ref.read(apiClientInputProvider), ref.read(localDbInputProvider),
                              ref.read(isOfflineInputProvider));
    },
    {.name = "stickerPacks", .scope = platform::state::Scope::session});

}  // namespace vantrel
