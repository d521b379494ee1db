/*
 * Turns a media URL or media record into a local file, from the sent-media registry, the store or
 * a download, and decrypts encrypted records into view files. Public calls pick a REST client,
 * then run the lookup and download path under a retry that rebuilds a damaged store once.
 * Downloads pass through a first-come line for a limited number of slots, and encrypted records
 * add key, view and decrypt steps on top of the same path. The store pointer, slot count, line and
 * running views sit in one process-wide state without a lock, so calls belong on the main thread.
 */
#include "application/services/media/cache/media_cache.h"

#include <glib.h>

#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/text_trim.h"
#include "application/core/diagnostics/device_issue_log.h"
#include "application/core/errors/app_errors.h"
#include "platform/async/cancellation.h"
#include "platform/async/errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/transport/media_download.h"
#include "application/core/transport/media_urls.h"
#include "application/core/transport/server_config.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/e2e/media/e2e_media_decrypt_gate.h"
#include "application/services/media/cache/decrypted_view_files.h"
#include "platform/async/completer.h"
#include "platform/async/main_context.h"
#include "platform/async/single_flight.h"
#include "platform/http/client.h"
#include "platform/json/bounded_json.h"

namespace vantrel::MediaCache {

namespace fs = std::filesystem;

namespace {

// Recorded with the entry when a download is stored; a lookup does not check it, so an older file
// is still returned.
constexpr std::chrono::seconds kSmallValidity{30 * 24 * 3600};
constexpr std::chrono::seconds kLargeValidity{365 * 24 * 3600};

// Nothing here is guarded by a mutex. `store` is null before first use and after a failed rebuild,
// so code reaches it through manager() unless it is replacing it.
struct State {
  std::shared_ptr<FileCacheStore> store;
  bool legacyDropped = false;
  fs::path supportOverride;
  fs::path cacheOverride;
  // Slots taken, including those handed to a waiter that has not resumed yet. While anyone waits
  // this stays at kMaxParallelDownloads, because a freed slot is passed on rather than counted
  // down.
  std::size_t running = 0;
  struct Waiter {
    std::uint64_t id;
    platform::Completer<void> turn;
  };
  std::deque<Waiter> waiting;
  // Ids only go up, so a cancel callback can look for its own waiter even after others have left
  // the deque, where a stored iterator would no longer be valid.
  std::uint64_t lastWaiter = 0;
  // Views being restored or decrypted, by view path: a bubble and a grid cell showing the same
  // item share one run instead of racing for the same file.
  std::map<fs::path, platform::SingleFlight<fs::path>> viewsInFlight;
};

State& state() {
  static State s;
  return s;
}

// The override is used as it is, while the default adds the app's own subfolder to the user data
// folder.
fs::path supportDir() {
  if (!state().supportOverride.empty()) return state().supportOverride;
  return fs::path(g_get_user_data_dir()) / "one.brennic.vantrel";
}

fs::path legacySqliteDbDir() { return supportDir() / "databases"; }

// The result can still be null; later steps then use serverBaseUrl() and the plain HTTP client.
std::shared_ptr<ApiClient> apiOr(std::shared_ptr<ApiClient> api) { return api ? api : mediaCacheApiClient(); }

void dropLegacySqliteIndex() {
  if (state().legacyDropped) return;
  // Set before the removal, so the attempt is made once per process even when a delete fails. The
  // error codes are ignored because these files are usually absent.
  state().legacyDropped = true;
  std::error_code ec;
  fs::remove(supportDir() / "vantrel_media.db", ec);
  fs::remove(legacySqliteDbDir() / "vantrel_media.db", ec);
}

std::shared_ptr<FileCacheStore> createManager() {
  // The values follow the field order of FileCacheConfig: 31536000 seconds is 365 days. Both paths
  // are worked out anew here, so a new store picks up changed test roots.
  return FileCacheStore::open({indexFile(), filesDir(), std::chrono::seconds(31536000), 5000});
}

// Replaces the store after a failure. The index is deleted only if repairCorruptIndex() finds it
// damaged or the new store cannot load it; otherwise its entries survive.
void recoverFromStoreFailure(const std::string& what) {
  // A failure to log must not stop the recovery.
  try {
    DeviceIssueLog::instance().record("media_cache", what);
  } catch (...) {
  }
  // Closing comes before the repair: a write still on a worker could otherwise put the old index
  // back. Dropping the pointer alone would not stop it, since the write job shares the gate.
  if (state().store) state().store->close();
  state().store.reset();
  dropLegacySqliteIndex();
  repairCorruptIndex();
  try {
    state().store = createManager();
  } catch (const std::exception& e) {
    // An index that still does not load is set aside so the next call starts empty.
    std::error_code ec;
    fs::remove(indexFile(), ec);
    // A second failure goes to the caller and leaves the store null, so the next manager() call
    // tries again.
    state().store = createManager();
  }
}

// At most kMaxParallelDownloads at a time; the rest wait in order.
struct DownloadSlot {
  DownloadSlot() = default;
  // A copy would give the same slot back twice.
  DownloadSlot(const DownloadSlot&) = delete;
  DownloadSlot& operator=(const DownloadSlot&) = delete;
  // Gives back a slot that acquireSlot() already counted. With 10 running and 3 waiting, the first
  // waiter takes over: still 10 running, now 2 waiting. Only with an empty line does the count
  // drop to 9.
  ~DownloadSlot() {
    auto& s = state();
    if (!s.waiting.empty()) {
      // The completer is taken out before the pop destroys its waiter, and completed last, so
      // whatever it wakes sees the line already shortened.
      auto next = std::move(s.waiting.front().turn);
      s.waiting.pop_front();
      next.complete();  // the slot passes on
    } else {
      --s.running;
    }
  }
};

// On normal return the caller owns one counted slot and must create a DownloadSlot at once to give
// it back. On cancellation it throws and no slot is owned.
platform::Task<void> acquireSlot(platform::CancellationToken cancel) {
  cancel.throwIfCancelled();
  auto& s = state();
  // A newcomer cannot overtake the line here: the count falls below the limit only when nobody
  // waits.
  if (s.running < kMaxParallelDownloads) {
    ++s.running;
    co_return;
  }
  platform::Completer<void> turn;
  auto wait = turn.task();
  const std::uint64_t id = ++s.lastWaiter;
  s.waiting.push_back({id, std::move(turn)});
  // A download given up while it waits leaves the line at once: avatars scrolled past leave
  // only the pictures still wanted waiting, not thousands of downloads and their addresses.
  auto leave = cancel.onCancel([id] {
    auto& line = state().waiting;
    // If the turn was already handed over, the id is no longer in the line and nothing happens
    // here; the check after the wait in downloadToCache() catches that case.
    for (auto it = line.begin(); it != line.end(); ++it) {
      if (it->id != id) continue;
      auto given = std::move(it->turn);
      line.erase(it);
      given.fail(std::make_exception_ptr(platform::OperationCancelled()));
      return;
    }
  });
  // Reaching the end means a finished download passed its slot on, so `running` already includes
  // this one and is not raised again.
  co_await std::move(wait);
}

platform::http::Client& plainClient() {
  static platform::http::Client c;
  return c;
}

// `absUrl` must be the resolved URL, since it is both the address fetched and the store key.
platform::Task<fs::path> downloadToCache(std::shared_ptr<ApiClient> api, std::string absUrl,
                                         platform::CancellationToken cancel,
                                         std::function<void(std::int64_t, std::int64_t)> onProgress) {
  auto slotWait = acquireSlot(cancel);
  co_await std::move(slotWait);
  // Created before anything else can throw, so each way out, including the cancellation check
  // below, frees the slot.
  DownloadSlot slot;
  // Given up while it waited for its turn: the turn passes on at once.
  cancel.throwIfCancelled();
  // The shared pointer keeps this store alive across the download, even if a clear or recovery
  // replaces the current one meanwhile.
  auto store = manager();
  const fs::path temp = store->newTempPath();
  std::error_code ec;
  try {
    // The REST client's pipeline adds the bearer token only on the server's origin, and on a
    // 401 there refreshes once and repeats the request; any other host gets no token.
    auto& http = api ? api->http() : plainClient();
    auto call = downloadMediaToFile(http, absUrl, temp, std::move(cancel), std::move(onProgress));
    const std::int64_t size = co_await std::move(call);
    // A download of the same URL that finished meanwhile keeps its file: replacing it would
    // delete a file its caller may be reading right now.
    if (auto done = store->lookup(absUrl)) {
      fs::remove(temp, ec);
      co_return *done;
    }
    // A file of exactly 1048576 bytes counts as small: it is stored with the extension "file" for
    // 30 days. One byte more makes it large, with the URL's own extension and 365 days.
    const bool large = size > kStreamThreshold;
    const fs::path stored = store->putFile(absUrl, temp, large ? cacheFileExtension(absUrl) : "file",
                                           large ? kLargeValidity : kSmallValidity);
    // A failed size query sets `ec` and is treated like a wrong length. StateError is not a store
    // failure, so guard() passes it on without rebuilding the store.
    if (static_cast<std::int64_t>(fs::file_size(stored, ec)) != size || ec) throw StateError("Media cache write incomplete");
    co_return stored;
  } catch (...) {
    // Removes a partial download; after a completed move the temporary name no longer exists and
    // this does nothing. The error code form keeps the first exception as the one rethrown.
    fs::remove(temp, ec);
    throw;
  }
}

std::optional<fs::path> localPendingFile(const std::string& url) {
  if (!isPendingMediaUrl(url)) return std::nullopt;
  if (auto p = SentMediaLocalRegistry::instance().lookup(url)) return fs::path(*p);
  return std::nullopt;
}

platform::Task<fs::path> getFileMaybeProgress(std::shared_ptr<ApiClient> api, std::string url,
                                              platform::CancellationToken cancel,
                                              std::function<void(std::int64_t, std::int64_t)> onProgress) {
  // A pending URL is settled here either way and never reaches the network.
  if (isPendingMediaUrl(url)) {
    if (auto local = localPendingFile(url)) co_return *local;
    throw StateError("Pending media has no local file");
  }
  const std::string abs = resolveUrl(api, url);
  if (!isFetchableHttpUrl(abs)) throw StateError("Not a downloadable media URL");
  // A hit takes no slot and reports no progress.
  if (auto hit = manager()->lookup(abs)) co_return *hit;
  auto download = downloadToCache(api, abs, std::move(cancel), std::move(onProgress));
  co_return co_await std::move(download);
}

// The encrypted branch: the blob is cached as the server serves it; its plaintext view is
// reused, else restored from the sealed copy, else decrypted (and sealed) anew.
platform::Task<fs::path> getForEncryptedMedia(std::shared_ptr<ApiClient> api, MediaInfo media,
                                              platform::CancellationToken cancel,
                                              std::function<void(std::int64_t, std::int64_t)> onProgress) {
  // The keys come first: a view is found by what the descriptor opens to, never by its URL alone,
  // and a blob nothing here can open (an envelope that did not open names only its address) is
  // not downloaded at all.
  auto keys = E2eMediaCrypto::requiredKeyMaterial(media);
  auto fetch = getFileMaybeProgress(api, media.url, std::move(cancel), std::move(onProgress));
  const fs::path blob = co_await std::move(fetch);
  // The view's identity needs both the keys and the downloaded blob, and must be computed before
  // the keys are moved into the lambda below.
  const auto id = DecryptedViewFiles::identify(blob, media.url, keys.keyBytes, keys.nonce);
  if (auto view = DecryptedViewFiles::existingView(id)) co_return *view;
  const fs::path viewPath = DecryptedViewFiles::viewPath(id);
  // Runs once for all callers that want this view at the same time. The sealed copy is tried
  // first, and decryption runs only when that yields no view.
  auto produce = [id, key = std::move(keys.keyBytes), nonce = std::move(keys.nonce)]() -> platform::Task<fs::path> {
    auto restore = DecryptedViewFiles::openSealedDecryptedView(id);
    if (auto view = co_await std::move(restore)) co_return *view;
    auto make = DecryptedViewFiles::materializeDecryptedView(id, key, nonce);
    co_return co_await std::move(make);
  };
  auto& flights = state().viewsInFlight;
  auto run = flights[viewPath].run(std::move(produce));
  // The error is held back so that the entry is cleaned up after a failure as well as after a
  // success.
  std::exception_ptr error;
  fs::path view;
  try {
    view = co_await std::move(run);
  } catch (...) {
    error = std::current_exception();
  }
  // The last of those sharing the run lets the entry go.
  if (auto it = flights.find(viewPath); it != flights.end() && !it->second.inFlight()) flights.erase(it);
  if (error) std::rethrow_exception(error);
  co_return view;
}

// Runs `body`; when it fails because the store itself is damaged, recovers and runs it once more.
template <class F>
platform::Task<fs::path> guard(F body) {
  dropLegacySqliteIndex();
  std::string storeFailure;
  try {
    auto first = body();
    co_return co_await std::move(first);
  } catch (const std::exception& e) {
    // Network, key and cancellation errors leave the store alone and go straight to the caller.
    if (!isCacheStoreFailure(e)) throw;
    // The text is copied because the exception ends with this handler, and the retry has to come
    // after it: co_await is not allowed inside a catch block.
    storeFailure = e.what();
  }
  recoverFromStoreFailure(storeFailure);
  // A failure of this second run, even of the store, reaches the caller, so there is no loop of
  // repairs.
  auto second = body();
  co_return co_await std::move(second);
}

using FileStreamController = platform::StreamController<MediaFileResponse>;

void failStream(FileStreamController& c, std::exception_ptr e) {
  MediaFileResponse r;
  r.kind = MediaFileResponse::Kind::error;
  r.error = std::move(e);
  c.add(r);
}

// Runs detached, so nobody awaits its result: failures become an error event. It makes its own
// single store retry so that both attempts report to the same controller.
platform::Task<void> runFileStream(std::shared_ptr<FileStreamController> c, std::shared_ptr<ApiClient> api,
                                   std::string url) {
  try {
    // Unlike getFile(), a stream refuses a pending URL even when its local file exists; the lookup
    // only chooses the message.
    if (isPendingMediaUrl(url))
      throw StateError(localPendingFile(url) ? "Pending media is local-only" : "Pending media has no local file");
    const std::string abs = resolveUrl(api, url);
    if (!isFetchableHttpUrl(abs)) throw StateError("Not a downloadable media URL");
    dropLegacySqliteIndex();
    // The callback holds the controller weakly, so a progress callback kept elsewhere does not
    // keep the stream alive.
    auto progress = [weak = std::weak_ptr<FileStreamController>(c)](std::int64_t got, std::int64_t total) {
      auto live = weak.lock();
      if (!live) return;
      MediaFileResponse r;
      r.received = got;
      r.total = total;
      live->add(r);
    };
    fs::path file;
    std::optional<std::string> storeFailure;
    try {
      // The token is empty, so a stream's download cannot be cancelled. `progress` is copied
      // because the second attempt may need it.
      auto first = getFileMaybeProgress(api, abs, {}, progress);
      file = co_await std::move(first);
    } catch (const std::exception& e) {
      if (!isCacheStoreFailure(e)) throw;
      storeFailure = e.what();
    }
    if (storeFailure) {
      recoverFromStoreFailure(*storeFailure);
      auto second = getFileMaybeProgress(api, abs, {}, progress);
      file = co_await std::move(second);
    }
    MediaFileResponse done;
    done.kind = MediaFileResponse::Kind::file;
    done.file = file;
    c->add(done);
  } catch (...) {
    failStream(*c, std::current_exception());
  }
  // Reached after success and failure alike, and always after the final event.
  c->close();
}

}  // namespace

platform::Stream<MediaFileResponse> getFileStream(std::shared_ptr<ApiClient> api, std::string url) {
  auto controller = std::make_shared<FileStreamController>();
  auto stream = controller->stream();
  // Chosen now rather than on the later turn, so the request uses the client current at the time
  // of the call.
  api = apiOr(std::move(api));
  platform::postToMain([controller, api, url = std::move(url)]() mutable {
    runFileStream(std::move(controller), std::move(api), std::move(url)).detach();
  });
  return stream;
}

fs::path indexFile() { return supportDir() / "vantrel_media.json"; }

fs::path filesDir() {
  // The key is appended to the override too, so clearAll() removes only this subfolder and not the
  // test root itself.
  if (!state().cacheOverride.empty()) return state().cacheOverride / kCacheKey;
  return fs::path(g_get_user_cache_dir()) / "one.brennic.vantrel" / kCacheKey;
}

void setRootsForTesting(const fs::path& support, const fs::path& cache) {
  // Only lets go of the store; the next manager() call opens one at the new roots.
  state().store.reset();
  state().supportOverride = support;
  state().cacheOverride = cache;
}

std::size_t downloadsInFlight() { return state().running; }
std::size_t downloadsWaiting() { return state().waiting.size(); }

// Only CacheStoreError starts a recovery. Other errors, such as a folder that cannot be created,
// reach the caller with the store still null, so a later call tries again.
std::shared_ptr<FileCacheStore> manager() {
  auto& s = state();
  if (!s.store) {
    try {
      s.store = createManager();
    } catch (const CacheStoreError& e) {
      recoverFromStoreFailure(e.what());
    }
  }
  return s.store;
}

void repairCorruptIndex() {
  try {
    const fs::path p = indexFile();
    std::error_code ec;
    if (!fs::exists(p, ec)) return;
    if (fs::file_size(p, ec) == 0) {
      fs::remove(p, ec);
      return;
    }
    std::ifstream in(p, std::ios::binary);
    const std::string text = trimmedText(std::string((std::istreambuf_iterator<char>(in)), {}));
    if (text.empty()) {
      fs::remove(p, ec);
      return;
    }
    // Text that does not parse becomes a JSON null and fails the list test. So "{}" and "[1" are
    // both deleted, while "[]" is kept.
    const auto j = platform::json::tryParse(text).value_or(nullptr);
    if (!j.is_array()) fs::remove(p, ec);
  } catch (...) {
  }
}

void ensureReady() {
  try {
    // Repairing before the store opens lets a damaged index be replaced without going through the
    // recovery and its issue log entry.
    repairCorruptIndex();
    dropLegacySqliteIndex();
    // The key's result is ignored; the call is there to make the store load now.
    manager()->lookup("__vantrel_cache_warmup__");
  } catch (const std::exception& e) {
    g_debug("MediaCache: warm-up failed: %s", e.what());
  }
}

platform::Task<fs::path> getFile(std::shared_ptr<ApiClient> api, std::string url, platform::CancellationToken cancel) {
  api = apiOr(std::move(api));
  // The values are captured by copy and not moved out, because guard() may call this twice.
  auto body = [api, url, cancel] { return getFileMaybeProgress(api, url, cancel, {}); };
  auto run = guard(std::move(body));
  co_return co_await std::move(run);
}

platform::Task<fs::path> getForMedia(std::shared_ptr<ApiClient> api, MediaInfo media, MediaFetchOptions options) {
  api = apiOr(std::move(api));
  // The swap comes first so that the encryption check, the keys and the URL all belong to the
  // record actually fetched.
  if (options.preferHq && media.hasHqOriginal()) media = media.hqDownloadMedia();
  // A pending upload skips decryption and yields its registered local file as it is.
  if (E2eMediaCrypto::needsE2eMediaFileDecrypt(media) && !isPendingMediaUrl(media.url)) {
    auto body = [api, media, cancel = options.cancel, progress = options.onProgress] {
      return getForEncryptedMedia(api, media, cancel, progress);
    };
    // The retry sits inside the gate, so a store recovery and second attempt belong to the same
    // gated job.
    auto gated = [body = std::move(body)] { return guard(body); };
    auto run = E2eMediaDecryptGate::run(std::move(gated), options.priority);
    co_return co_await std::move(run);
  }
  auto body = [api, url = media.url, cancel = options.cancel, progress = options.onProgress] {
    return getFileMaybeProgress(api, url, cancel, progress);
  };
  auto run = guard(std::move(body));
  co_return co_await std::move(run);
}

bool isCachedForMedia(std::shared_ptr<ApiClient> api, const MediaInfo& input, bool preferHq) {
  try {
    api = apiOr(std::move(api));
    MediaInfo media = preferHq && input.hasHqOriginal() ? input.hqDownloadMedia() : input;
    if (isPendingMediaUrl(media.url)) return localPendingFile(media.url).has_value();
    const auto blob = cachedFile(api, media.url);
    if (!blob) return false;
    // For an encrypted record the cached blob alone is not enough: a view must also be available
    // for it.
    if (!E2eMediaCrypto::needsE2eMediaFileDecrypt(media)) return true;
    const auto keys = E2eMediaCrypto::requiredKeyMaterial(media);  // without them: false
    return DecryptedViewFiles::viewAvailable(DecryptedViewFiles::identify(*blob, media.url, keys.keyBytes, keys.nonce));
  } catch (...) {
    return false;
  }
}

std::optional<fs::path> cachedFile(std::shared_ptr<ApiClient> api, const std::string& url) {
  try {
    api = apiOr(std::move(api));
    const std::string abs = resolveUrl(api, url);
    if (!isFetchableHttpUrl(abs)) return std::nullopt;
    return manager()->lookup(abs);
  } catch (...) {
    return std::nullopt;
  }
}

void evictUrl(std::shared_ptr<ApiClient> api, const std::string& url) {
  try {
    api = apiOr(std::move(api));
    // The URL must be resolved as for a download, since entries are keyed by the absolute form.
    manager()->remove(resolveUrl(api, url));
  } catch (...) {
  }
}

// The order matters: empty the store, close it, delete index and folder, then open a new one. Each
// step goes on after a failure of the one before.
void clearAll() {
  auto& s = state();
  try {
    if (s.store) s.store->clear();
  } catch (...) {
  }
  // Its index writes still queued would bring the index back after the removal below.
  if (s.store) s.store->close();
  s.store.reset();
  std::error_code ec;
  fs::remove(indexFile(), ec);
  fs::remove(supportDir() / "vantrel_media.db", ec);
  // The folder the files are in, not a folder of that name elsewhere.
  fs::remove_all(filesDir(), ec);
  try {
    s.store = createManager();
  } catch (...) {
  }
}

std::string resolveUrl(const std::shared_ptr<ApiClient>& api, const std::string& url) {
  if (api) return api->mediaUrl(url);
  return mediaUrlFor(serverBaseUrl(), url, std::nullopt);
}

bool isFetchableHttpUrl(const std::string& url) {
  // Relative paths such as "/api/x" have no scheme and do not parse, so callers resolve the URL
  // first.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool ok = scheme && host && *host &&
                  (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  // `scheme` and `host` point into the parsed URI, so the result is worked out before it is
  // released.
  g_uri_unref(uri);
  return ok;
}

std::string cacheFileExtension(const std::string& url) {
  std::string path = url;
  if (GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    // Only the path is searched, so dots in the host or query do not count. A URL that does not
    // parse is searched whole.
    path = g_uri_get_path(uri);
    g_uri_unref(uri);
  }
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "bin";
  std::string ext = path.substr(dot + 1);
  if (ext.empty() || ext.size() > 8) return "bin";
  for (auto& c : ext) {
    // The cast to unsigned char is required: passing a negative char to tolower or isalnum is
    // undefined.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension becomes part of a file name in the cache folder.
    if (!std::isalnum(static_cast<unsigned char>(c))) return "bin";
  }
  return ext;
}

bool isCacheStoreFailure(const std::exception& e) {
  // By type only: a text match would also take a bad key or a broken item for a broken store.
  return dynamic_cast<const CacheStoreError*>(&e) != nullptr;
}

bool isVantrelMediaUrl(const std::string& url) {
  // Matches the text anywhere in the URL, on any host, so it says nothing about the server;
  // needsBearerAuth() adds the origin test.
  return url.find("/api/media/file/") != std::string::npos || url.find("/api/media/files/") != std::string::npos;
}

bool needsBearerAuth(const std::shared_ptr<ApiClient>& api, const std::string& url) {
  // Chat backgrounds qualify for the token although isVantrelMediaUrl() does not count them as
  // media.
  if (!isVantrelMediaUrl(url) && url.find("/api/chat-backgrounds/") == std::string::npos) return false;
  const std::string base = api ? api->baseUrl() : serverBaseUrl();
  return sameOrigin(url, base);
}

}  // namespace vantrel::MediaCache
