/*
 * Fetches a pack's archive into a staging file, has a worker hash and unpack it, and publishes the
 * stages as notifier state. downloadPack is the way in: it turns down a second start, then run
 * clears the old folder, fetches, checks size and digest, unpacks and looks for the model files.
 * Whether a pack is installed is asked of its folder each time, with no record kept here. A failed
 * run takes both the staging file and the pack folder away again.
 */
#include "application/services/read_aloud/voice_pack_service.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "application/core/local_db/local_db.h"
#include "application/services/read_aloud/read_aloud_private_files.h"
#include "application/services/read_aloud/voice_pack_extract.h"
#include "platform/async/timer.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"
#include "platform/http/download_sink.h"
#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Guards rootOverride, which setReadAloudVoicesRootForTesting writes and readAloudVoicesRoot
// copies out under the lock.
std::mutex rootMutex;
fs::path rootOverride;

// Hashes in 256 KiB pieces, so the archive is not held in memory whole. The result is lower-case
// hex, the form voicePackExpectedSha256 returns, so run can compare the two as plain strings.
std::string hexSha256OfFile(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("Cannot read " + file.string());
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  char buf[256 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      if (n < 0) {
        g_checksum_free(sum);
        throw std::runtime_error("Cannot read " + file.string());
      }
      break;
    }
    g_checksum_update(sum, reinterpret_cast<const guchar*>(buf), static_cast<gssize>(n));
  }
  // The string belongs to the checksum object, so it is copied before that is freed.
  std::string hex = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return hex;
}

struct SplitUrl {
  std::string origin, path;
};

// Cuts an address into what the client takes as its base and what it requests. Port 8443, path
// "/a" and query "x=1" give an origin ending in ":8443" and the path "/a?x=1"; a fragment is
// dropped. Parsing in encoded form leaves percent escapes as they were, so the path can be sent on
// unchanged.
std::optional<SplitUrl> splitUrl(const std::string& url) {
  g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri || !g_uri_get_host(uri)) return std::nullopt;
  const int port = g_uri_get_port(uri);
  const std::string host = g_uri_get_host(uri);
  // GLib hands out an IPv6 host without its brackets; a colon in the host gives it away, and the
  // brackets are put back.
  std::string origin = std::string(g_uri_get_scheme(uri)) + "://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
  // The port is -1 when the address names none, and the origin then goes without one.
  if (port > 0) origin += ":" + std::to_string(port);
  std::string path = g_uri_get_path(uri);
  if (path.empty()) path = "/";
  if (const char* q = g_uri_get_query(uri)) path += std::string("?") + q;
  return SplitUrl{origin, path};
}

bool loopbackHost(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

// Fetches `url` into `staging` (a new file), following redirects to other https origins by hand
// (the client itself stays on one origin); the client carries no credentials.
platform::Task<void> fetchToFile(std::string url, fs::path staging, std::function<void(std::int64_t, std::int64_t)> onBytes) {
  const std::uint64_t progressId = platform::http::addReceiveProgress(std::move(onBytes));
  // A destructor takes the progress callback off again on success, on a throw and when the
  // coroutine is destroyed while it waits.
  struct Unregister {
    std::uint64_t id;
    ~Unregister() { platform::http::removeReceiveProgress(id); }
  } unregister{progressId};
  // Hops 0 to 8 make nine requests, so eight redirects are followed and a ninth ends in the error
  // below the loop.
  for (int hop = 0; hop <= 8; ++hop) {
    // Tested inside the loop, so a redirect target is held to the same rule as the first address.
    if (!voicePackUrlAllowed(url)) throw std::runtime_error("Voice packs come only over https: " + url);
    const auto split = splitUrl(url);
    if (!split) throw std::runtime_error("Not a download address: " + url);
    platform::http::Client client({.baseUrl = split->origin,
                                   .connectTimeout = std::chrono::seconds(30),
                                   .receiveTimeout = std::chrono::seconds(900),
                                   .headers = {{"User-Agent", "Vantrel/" VANTREL_VERSION " (read-aloud voice pack)"},
                                               {"Accept", "*/*"}}});
    platform::http::RequestOptions o;
    o.responseType = platform::http::ResponseType::bytes;
    o.extras[platform::http::kBodyFileExtra] = staging.string();
    o.extras[platform::http::kReceiveProgressExtra] = progressId;
    std::optional<std::string> next;
    try {
      auto call = client.get(split->path, std::move(o));
      co_await std::move(call);
      co_return;
    } catch (const platform::http::RequestFailure& f) {
      const auto status = f.status();
      // A failure without a status, or with one outside 300 to 399, is no redirect and goes to the
      // caller as it is.
      if (!status || *status < 300 || *status > 399) throw;
      const auto it = f.response->headers.find("Location");
      if (it == f.response->headers.end()) throw;
      g_autoptr(GUri) base = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
      // Location may be relative, so it is resolved against the address just asked, not the first
      // one.
      g_autoptr(GUri) target = base ? g_uri_parse_relative(base, it->second.c_str(), G_URI_FLAGS_ENCODED, nullptr) : nullptr;
      if (!target) throw;
      g_autofree char* text = g_uri_to_string(target);
      next = text;
    }
    std::error_code ec;
    // The next request writes to the same staging path, so whatever the redirect answer left there
    // goes first.
    fs::remove(staging, ec);
    url = *next;
  }
  throw std::runtime_error("Too many redirects");
}

}  // namespace

void setReadAloudVoicesRootForTesting(const fs::path& root) {
  std::lock_guard lock(rootMutex);
  rootOverride = root;
}

fs::path readAloudVoicesRoot() {
  fs::path root;
  {
    std::lock_guard lock(rootMutex);
    root = rootOverride.empty() ? fs::path(LocalDb::applicationSupportDirectory()) / "read_aloud_voices" : rootOverride;
  }
  std::error_code ec;
  fs::create_directories(root, ec);
  return root;
}

fs::path readAloudVoicePackDirectory(const std::string& packId) { return readAloudVoicesRoot() / packId; }

// An id the catalog does not know ends here, before it is made part of a path.
std::optional<ReadAloudVoicePackPaths> resolveVoicePackPaths(const std::string& packId) {
  if (!ReadAloudVoiceCatalog::byId(packId)) return std::nullopt;
  return findVoicePackFiles(readAloudVoicePackDirectory(packId));
}

bool isVoicePackInstalled(const std::string& packId) { return resolveVoicePackPaths(packId).has_value(); }

// The two parts are joined as plain text, so a configured location has to end in a slash. A
// missing or empty preference falls back to the default location.
std::string voicePackDownloadUrl(const ReadAloudVoicePackDef& pack) {
  const auto base = platform::prefs::Preferences::instance().getString(kVoicePackBaseUrlKey);
  return (base && !base->empty() ? *base : std::string(kDefaultVoicePackBaseUrl)) + pack.archiveFileName;
}

// A missing preference, broken JSON, an absent id, a value that is no string or a malformed digest
// all give none, and run then fails before it downloads. Upper-case hex is accepted and lowered;
// the length must be 64, two digits for each of the 32 bytes.
std::optional<std::string> voicePackExpectedSha256(const std::string& packId) {
  const auto stored = platform::prefs::Preferences::instance().getString(kVoicePackChecksumsKey);
  if (!stored) return std::nullopt;
  const auto j = platform::json::tryParse(*stored);
  if (!j || !j->is_object()) return std::nullopt;
  const auto it = j->find(packId);
  if (it == j->end() || !it->is_string()) return std::nullopt;
  std::string hex = it->get<std::string>();
  for (auto& ch : hex) ch = static_cast<char>(g_ascii_tolower(ch));
  if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  return hex;
}

// GLib gives the scheme in lower case, so the plain comparison also accepts an address written
// with "HTTPS".
bool voicePackUrlAllowed(const std::string& url) {
  g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri || !g_uri_get_host(uri)) return false;
  const std::string scheme = g_uri_get_scheme(uri);
  if (scheme == "https") return true;
  return scheme == "http" && loopbackHost(g_uri_get_host(uri));
}

ReadAloudVoicePackDownloadState ReadAloudVoicePackService::build() { return {}; }

void ReadAloudVoicePackService::reportProgress(const std::string& packId, double progress,
                                               ReadAloudVoicePackDownloadPhase phase) {
  if (!mounted()) return;
  setState({packId, progress, false, phase});
}

// With failed set the state is no longer active, so a retry can start at once without waiting for
// the clear.
void ReadAloudVoicePackService::reportFailed(const std::string& packId) {
  if (!mounted()) return;
  setState({packId, 0, true, ReadAloudVoicePackDownloadPhase::idle});
}

void ReadAloudVoicePackService::scheduleClear() {
  // The token is tested first because mounted() is reached through this, which may be gone when
  // the timer fires.
  clearTimer_ = platform::Timer::once(std::chrono::seconds(2), [life = life_.token(), this] {
    if (life.expired() || !mounted()) return;
    if (state().active()) return;  // a new download started meanwhile
    setState({});
  });
}

// No wait lies between the active check and the first progress report, so a second call finds the
// state already taken. The timer is set only when the run ended as finished or failed.
platform::Task<bool> ReadAloudVoicePackService::downloadPack(ReadAloudVoicePackDef pack) {
  if (state().active()) co_return false;
  reportProgress(pack.id, 0);
  auto run = this->run(pack);
  const bool ok = co_await platform::guarded(life_, std::move(run));
  if (state().progress >= 1 || state().failed) scheduleClear();
  co_return ok;
}

platform::Task<bool> ReadAloudVoicePackService::run(ReadAloudVoicePackDef pack) {
  const std::string id = pack.id;
  const fs::path packDir = readAloudVoicePackDirectory(id);
  std::optional<fs::path> staging;
  // staging is empty until newPath has returned, so an early failure removes the folder alone.
  // Removal errors are dropped, which keeps them from replacing the failure being handled.
  const auto cleanUp = [&] {
    std::error_code ec;
    if (staging) fs::remove(*staging, ec);
    fs::remove_all(packDir, ec);
  };
  try {
    std::error_code ec;
    // Files of an earlier install must go first, or the check at the end could find them and take
    // the new unpacking for complete.
    fs::remove_all(packDir, ec);
    staging = ReadAloudPrivateFiles::newPath(id + "_", ".tar.bz2.part");
    const std::string url = voicePackDownloadUrl(pack);
    const auto expected = voicePackExpectedSha256(id);
    if (!expected) throw std::runtime_error("No checksum known for " + id);
    g_debug("VantrelReadAloudPack downloading %s from %s", id.c_str(), url.c_str());
    auto life = life_.token();
    auto fetch = fetchToFile(url, *staging, [this, life, id](std::int64_t received, std::int64_t total) {
      if (life.expired()) return;
      // The fetch fills 0.05 to 0.90 of the bar: half the bytes give 0.05 + 0.85 * 0.5 = 0.475.
      // With an unknown total it stays at 0.05.
      reportProgress(id, total > 0 ? 0.05 + 0.85 * static_cast<double>(received) / static_cast<double>(total) : 0.05);
    });
    co_await platform::guarded(life_, std::move(fetch));
    if (!fs::exists(*staging, ec)) throw std::runtime_error("Staging archive missing after download: " + staging->string());
    const auto size = fs::file_size(*staging, ec);
    g_debug("VantrelReadAloudPack downloaded %s: %llu bytes", id.c_str(), static_cast<unsigned long long>(size));
    // A short error page saved in place of the archive ends here with a message of its own, before
    // any hashing.
    if (size < kVoicePackMinBytes)
      throw std::runtime_error("Archive too small (" + std::to_string(size) + " bytes) — check network or URL");
    fs::create_directories(packDir, ec);
    reportProgress(id, 0.92, ReadAloudVoicePackDownloadPhase::extracting);
    const fs::path archive = *staging;
    const std::string want = *expected;
    // The worker gets copies, since this coroutine's frame may be destroyed while the worker still
    // runs.
    auto unpack = platform::runInWorker([archive, packDir, want] {
      // The digest is checked before a single entry is read.
      const std::string got = hexSha256OfFile(archive);
      if (got != want) throw std::runtime_error("Checksum mismatch: " + got);
      extractVoicePackArchive(archive, packDir);
    });
    co_await platform::guarded(life_, std::move(unpack));
    fs::remove(*staging, ec);
    // Unpacking without an error does not prove the pack usable, so the model files are looked up
    // as any later caller would.
    if (isVoicePackInstalled(id)) {
      reportProgress(id, 1.0);
      g_debug("VantrelReadAloudPack installed %s", id.c_str());
      co_return true;
    }
    g_debug("VantrelReadAloudPack extract finished but model files missing for %s", id.c_str());
    reportFailed(id);
    cleanUp();
    co_return false;
  } catch (const platform::OwnerGone&) {
    // The notifier is gone, so its state is left alone; the clean-up touches only this frame's
    // locals.
    cleanUp();
    throw;
  } catch (const std::exception& e) {
    g_debug("VantrelReadAloudPack download failed %s: %s", id.c_str(), e.what());
  }
  reportFailed(id);
  cleanUp();
  co_return false;
}

const platform::state::NotifierProvider<ReadAloudVoicePackService> readAloudVoicePackServiceProvider(
    {.name = "readAloudVoicePackService"});

}  // namespace vantrel
