/*
 * Fills the cache after a pet's record has loaded, so that its blood tests, picture and summaries
 * can be opened offline. The sync entry point writes the pet, starts the picture and blood-test
 * fills in the background and then fetches the summaries itself. These fills note the cache's
 * clear generation before fetching and store nothing if it has changed by the time the answer
 * arrives. Failed fetches leave what was cached before.
 */
#include "application/core/pet_health/vetrane_health_cache_extras.h"

#include <algorithm>

#include <glib.h>

#include "application/core/pet_health/vetrane_image.h"
#include "application/core/transport/api_client.h"
#include "platform/http/client.h"

namespace vantrel {

namespace {

// 8 x 2^20 = 8,388,608 bytes. It is set on the bare client and again on the picture request, which
// may go through the API client instead.
constexpr std::size_t kMaxPictureBytes = 8u << 20;

// Pet-health pictures live on the pet-health service's own host: a client without the REST
// client's interceptor, so no bearer or app header goes with them.
platform::http::Client& bareClient() {
  static platform::http::Client client([] {
    platform::http::ClientOptions o;
    o.connectTimeout = std::chrono::seconds(15);
    o.totalTimeout = std::chrono::seconds(30);
    o.maxBodyBytes = kMaxPictureBytes;
    return o;
  }());
  return client;
}

// Shared by the workers of one prefetch: the index of the next test that none of them has taken.
struct PrefetchCursor {
  std::size_t next = 0;
};

platform::Task<void> prefetchWorker(VetraneHealthCache cache, VetraneService service, VetraneKitten pet,
                                    std::shared_ptr<PrefetchCursor> cursor, unsigned generation) {
  while (cursor->next < pet.bloodTests.size()) {
    // Taken and advanced with no await in between, so workers on one thread never fetch the same
    // test. With three tests, the worker that finishes first takes index 2.
    const auto testId = pet.bloodTests[cursor->next++].id;
    try {
      auto fetch = service.getBloodTest(pet.id, testId);
      const auto detail = co_await std::move(fetch);
      if (VetraneHealthCache::clearGeneration() != generation) co_return;
      auto store = cache.writeBloodTest(pet.id, testId, bloodDetailToCacheJson(detail));
      co_await std::move(store);
    } catch (const std::exception& e) {
      // A failed test is only logged; the loop goes on with the next one.
      g_debug("prefetchKittenBloodTests: %s skipped: %s", testId.c_str(), e.what());
    }
  }
}

}  // namespace

platform::Task<void> prefetchKittenBloodTests(VetraneHealthCache cache, VetraneService service, VetraneKitten pet) {
  if (pet.bloodTests.empty()) co_return;
  auto cursor = std::make_shared<PrefetchCursor>();
  const auto generation = VetraneHealthCache::clearGeneration();
  std::vector<platform::Task<void>> workers;
  // At most two tests are fetched at a time; a single test gets one worker.
  for (std::size_t i = 0; i < std::min<std::size_t>(2, pet.bloodTests.size()); ++i)
    workers.push_back(prefetchWorker(cache, service, pet, cursor, generation));
  auto all = platform::whenAll(std::move(workers));
  co_await std::move(all);
}

platform::Task<void> cacheKittenHealthAvatar(VetraneHealthCache cache, std::shared_ptr<ApiClient> api,
                                             VetraneKitten pet, std::vector<TractivePet> trackedPets) {
  const auto generation = VetraneHealthCache::clearGeneration();
  try {
    const auto image = resolveKittenHealthImage(api, pet, kittenPetForName(trackedPets, pet.name));
    if (!image.url) co_return;
    platform::http::RequestOptions options;
    options.responseType = platform::http::ResponseType::bytes;
    options.maxBodyBytes = kMaxPictureBytes;
    std::string bytes;
    if (image.needsCredentials && api) {
      auto fetch = api->http().get(*image.url, std::move(options));
      bytes = (co_await std::move(fetch)).body;
    } else {
      auto fetch = bareClient().get(*image.url, std::move(options));
      bytes = (co_await std::move(fetch)).body;
    }
    // An empty answer is not stored, so a picture cached earlier stays.
    if (bytes.empty() || VetraneHealthCache::clearGeneration() != generation) co_return;
    auto store = cache.writeAvatarBytes(pet.id, std::move(bytes));
    co_await std::move(store);
  } catch (const std::exception& e) {
    g_debug("cacheKittenHealthAvatar failed: %s", e.what());
  }
}

platform::Task<void> syncKittenHealthCacheExtras(VetraneHealthCache cache, std::shared_ptr<ApiClient> api,
                                                 std::vector<TractivePet> trackedPets, VetraneKitten pet,
                                                 nlohmann::json raw) {
  const auto generation = VetraneHealthCache::clearGeneration();
  // The pet is written first and outside the try, so it is stored even without an API client, and
  // a failure here is not swallowed.
  auto write = cache.writeKitten(pet.id, std::move(raw));
  co_await std::move(write);
  if (!api) co_return;
  // Detached, so the caller waits for the summaries but not for the picture or the tests. Both
  // tasks take their arguments by value and so own what they use after this function ends.
  cacheKittenHealthAvatar(cache, api, pet, std::move(trackedPets)).detach();
  VetraneService service(api);
  prefetchKittenBloodTests(cache, service, pet).detach();
  try {
    auto fetch = service.getHealthSummaries(pet.id);
    auto summaries = co_await std::move(fetch);
    if (VetraneHealthCache::clearGeneration() != generation) co_return;
    auto store = cache.writeSummaries(pet.id, std::move(summaries));
    co_await std::move(store);
  } catch (const std::exception&) {
    // The summaries stay as they were cached.
  }
}

}  // namespace vantrel
