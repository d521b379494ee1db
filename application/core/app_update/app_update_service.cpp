/*
 * Looks up releases on the download server, picks one by build number and fetches its archive into
 * a part file that gets the final name after its digest matches. Manifest requests go through
 * getText; releases.json is read first, and version.json is the fallback when a latest release is
 * wanted. downloadRelease tries the local files, registers a Run in current_, settles the sizes,
 * lets streamInto fetch and hash the body, then checks and promotes the result. cancelDownload and
 * a newer download reach the running one through current_, whose reason ends up in
 * UpdateDownloadCancelled.
 */
#include "application/core/app_update/app_update_service.h"

#include <glib.h>

#include <algorithm>
#include <regex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "application/core/app_update/update_files.h"
#include "application/core/transport/app_version.h"
#include "application/core/transport/server_config.h"
#include "platform/async/cancellation.h"
#include "platform/async/worker_pool.h"
#include "platform/http/download_sink.h"

namespace vantrel {

namespace fs = std::filesystem;
using platform::Task;
using platform::http::RequestFailure;
using namespace std::chrono_literals;

namespace {

// Changes ASCII letters only and ignores the locale, so schemes, hosts and hex digests compare the
// same everywhere.
std::string lowerText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return s;
}

std::string trimmedText(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  // Cannot fail to find an end, since a non-blank character exists: for "  ab\n" b is 2, the last
  // one is 3 and the length is 2.
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::optional<std::string> header(const platform::http::Response& r, const char* name) {
  auto it = r.headers.find(name);
  if (it == r.headers.end()) return std::nullopt;
  return it->second;
}

// Zero stands for "unknown" here: a missing header, text without a number, an overflow and a
// negative value all give it, so callers need only test for > 0.
std::int64_t positiveNumber(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    const long long v = std::stoll(trimmedText(*text));
    return v > 0 ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// Removes the registration of a body observer when the download is over, however it ends.
struct ObserverRegistration {
  std::uint64_t id;
  ~ObserverRegistration() { platform::http::removeBodyObserver(id); }
};
// Ties the progress callback to the scope that registered it, so the callback is not left
// registered once streamInto ends.
struct ProgressRegistration {
  std::uint64_t id;
  ~ProgressRegistration() { platform::http::removeReceiveProgress(id); }
};

// A file that does not exist or cannot be removed is ignored; callers go on either way.
void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Promoting a part file: the final name is only ever a verified archive.
void promote(const fs::path& part, const fs::path& final) {
  removeQuietly(final);
  // Both names lie in the updates folder. The throwing overload makes a failed rename end the
  // download instead of returning a path that does not exist.
  fs::rename(part, final);
}

}  // namespace

// Shared by current_ and the coroutine that downloads, so it outlives a replacement in current_.
// The reason has to be set before the source is cancelled, because the cancelled side reads it; an
// empty one counts as "user".
struct AppUpdateService::Run {
  platform::CancellationSource source;
  std::string reason;
};

bool isAllowedUpdateOrigin(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  // The getters return strings owned by the GUri, so both are copied before it is released.
  const std::string scheme = lowerText(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "");
  std::string host = lowerText(g_uri_get_host(uri) ? g_uri_get_host(uri) : "");
  g_uri_unref(uri);
  if (host.empty()) return false;
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  // An IPv6 literal may still carry its brackets; without them "[::1]" compares equal to "::1".
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  if (host == "localhost" || host == "::1") return true;
  // 127.0.0.0/8.
  static const std::regex loop(R"(^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$)");
  return std::regex_match(host, loop);
}

std::int64_t contentRangeTotal(const std::string& value) {
  static const std::regex ranged(R"(bytes\s+\d+-\d+/(\d+))", std::regex::icase);
  static const std::regex star(R"(bytes\s+\*/(\d+))", std::regex::icase);
  std::smatch m;
  if (std::regex_search(value, m, ranged) || std::regex_search(value, m, star)) return positiveNumber(m[1].str());
  return 0;
}

AppUpdateService::AppUpdateService(std::string serverBase) {
  while (!serverBase.empty() && serverBase.back() == '/') serverBase.pop_back();
  // Ends in exactly one slash after the trimming above, so file names are appended to it directly.
  downloadsBase_ = serverBase + "/downloads/";
}

// The Run is shared, so a download still unwinding can read its reason after the service is gone.
AppUpdateService::~AppUpdateService() { cancelDownload(); }

void AppUpdateService::checkOrigin() const {
  if (!isAllowedUpdateOrigin(downloadsBase_))
    throw std::runtime_error("Updates are fetched over https only (plain http only from this machine)");
}

// The name is taken by value because the coroutine frame needs its own copy across the suspension.
// A refused origin throws before a request is made.
Task<std::string> AppUpdateService::getText(std::string name) {
  checkOrigin();
  platform::http::RequestOptions o;
  o.responseType = platform::http::ResponseType::bytes;
  o.receiveTimeout = 30s;
  // A manifest is held in memory as a whole, hence the limit of 8 MiB on its body.
  o.maxBodyBytes = 8u * 1024 * 1024;
  auto get = http_.get(downloadsBase_ + name, std::move(o));
  auto res = co_await platform::guarded(life_, std::move(get));
  co_return std::move(res.body);
}

// Turns network, origin and parse errors into an empty list so that callers can fall back to
// version.json. An empty result therefore does not tell a failure from a server without releases.
Task<std::vector<RemoteReleaseInfo>> AppUpdateService::fetchAllReleases(UpdatePlatform platform) {
  std::vector<RemoteReleaseInfo> out;
  try {
    auto get = getText("releases.json");
    const std::string body = co_await std::move(get);
    if (trimmedText(body).empty()) co_return out;
    const auto list = nlohmann::json::parse(body);
    if (!list.is_array()) co_return std::vector<RemoteReleaseInfo>{};
    const std::string name(updatePlatformName(platform));
    for (const auto& e : list) {
      if (!e.is_object()) continue;
      auto p = e.find("platform");
      if (p == e.end() || !p->is_string() || p->get<std::string>() != name) continue;
      auto r = RemoteReleaseInfo::fromJson(e);
      if (r.usable()) out.push_back(std::move(r));
    }
  } catch (const platform::OwnerGone&) {
    // Passed on, so that the end of the service does not look like an empty list and start the
    // fallback.
    throw;
  } catch (const std::exception& e) {
    g_debug("AppUpdateService releases.json: %s", e.what());
    // Entries collected before the error are dropped too: one that makes fromJson throw empties
    // the whole list.
    co_return std::vector<RemoteReleaseInfo>{};
  }
  co_return out;
}

// Reads an object keyed by platform name. Unlike fetchAllReleases it lets request and parse errors
// through; nullopt means that the file was readable but offers nothing usable for this platform.
Task<std::optional<RemoteReleaseInfo>> AppUpdateService::fetchVersionJson(UpdatePlatform platform) {
  auto get = getText("version.json");
  const std::string body = co_await std::move(get);
  if (trimmedText(body).empty()) co_return std::nullopt;
  const auto j = nlohmann::json::parse(body);
  if (!j.is_object()) throw std::runtime_error("version.json is not an object");
  auto it = j.find(std::string(updatePlatformName(platform)));
  if (it == j.end() || !it->is_object()) co_return std::nullopt;
  auto r = RemoteReleaseInfo::fromJson(*it);
  if (!r.usable()) co_return std::nullopt;
  co_return r;
}

Task<ReleaseManifest> AppUpdateService::resolveReleaseManifest(UpdatePlatform platform, std::int64_t installedBuild) {
  auto fetch = fetchAllReleases(platform);
  const auto list = co_await std::move(fetch);
  ReleaseManifest m;
  for (const auto& r : list) {
    // A build number of 0 or less means the installed build is unknown, so nothing is matched.
    // With duplicates the last entry wins.
    if (installedBuild > 0 && r.buildNumber == installedBuild) m.installed = r;
    // The strict comparison keeps the first of several entries with the same highest build number.
    if (!m.latest || r.buildNumber > m.latest->buildNumber) m.latest = r;
  }
  // Reached only when the list gave no entry, so installed is empty as well and stays so.
  if (!m.latest) {
    auto fallback = fetchVersionJson(platform);
    m.latest = co_await std::move(fallback);
  }
  co_return m;
}

Task<std::optional<RemoteReleaseInfo>> AppUpdateService::fetchLatestRemoteRelease(UpdatePlatform platform) {
  auto fetch = fetchAllReleases(platform);
  const auto list = co_await std::move(fetch);
  std::optional<RemoteReleaseInfo> best;
  for (const auto& r : list)
    if (!best || r.buildNumber > best->buildNumber) best = r;
  // The second request is made only if the list had no entry; its errors reach the caller.
  if (best) co_return best;
  auto fallback = fetchVersionJson(platform);
  co_return co_await std::move(fallback);
}

Task<std::optional<RemoteReleaseInfo>> AppUpdateService::fetchReleaseByBuildNumber(UpdatePlatform platform,
                                                                                   std::int64_t build) {
  auto fetch = fetchAllReleases(platform);
  const auto list = co_await std::move(fetch);
  for (const auto& r : list)
    if (r.buildNumber == build) co_return r;
  // There is no fallback to version.json here, and a failed fetch of the list ends here as well.
  co_return std::nullopt;
}

// The build number decides first: with 10203 installed, 10204 is an update and 10202 is not. For
// an equal number the digests tell whether the archive was published again with other content.
bool AppUpdateService::isRemoteArtifactUpdate(bool digestFallback, std::int64_t installedBuild,
                                              const std::optional<std::string>& installedDigest,
                                              const RemoteReleaseInfo& release) {
  if (release.buildNumber > installedBuild) return true;
  if (release.buildNumber < installedBuild) return false;
  const std::string digest = lowerText(trimmedText(installedDigest.value_or("")));
  // Without a digest for the installed build the two archives cannot be compared, so the caller's
  // choice stands.
  if (digest.empty()) return digestFallback;
  // Only the installed digest was lower-cased, so release.sha256 has to be in lower case already.
  if (!release.sha256.empty()) return digest != release.sha256;
  return false;
}

InstalledBuildInfo AppUpdateService::readInstalledInfo() {
  return {appBuildNumber(), cachedAppVersionLabel(), appVersion()};
}

// Whatever the name says, this is the folder update_files::installDir finds through
// /proc/self/exe.
fs::path AppUpdateService::windowsInstallDir() { return update_files::installDir(); }

Task<std::optional<std::string>> AppUpdateService::readInstalledReleaseSha256() {
  const fs::path file = windowsInstallDir() / ".vantrel-release-sha256";
  // The lambda captures only the path, so the worker does not depend on the service staying alive.
  auto read = platform::runInWorker([file]() -> std::optional<std::string> {
    std::error_code ec;
    // The size limit keeps an unexpectedly large file out of memory. If file_size fails it returns
    // the largest value, which the same test turns away.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > 4096) return std::nullopt;
    gchar* text = nullptr;
    if (!g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) return std::nullopt;
    std::string digest = lowerText(trimmedText(text));
    g_free(text);
    static const std::regex hex("^[0-9a-f]{64}$");
    // After trimming and lower-casing nothing but 64 hex digits may remain; a line that also names
    // a file gives nullopt.
    if (!std::regex_match(digest, hex)) return std::nullopt;
    return digest;
  });
  try {
    co_return co_await platform::guarded(life_, std::move(read));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // A failed read counts as an unknown digest, which isRemoteArtifactUpdate answers with its
    // digestFallback.
    co_return std::nullopt;
  }
}

Task<void> AppUpdateService::cleanupInstalledDownloads(std::int64_t installedBuild) {
  if (installedBuild <= 0) co_return;
  auto clean = platform::runInWorker([installedBuild] {
    // Errors are logged inside the worker, so a failed clean-up does not fail the caller.
    try {
      const fs::path dir = update_files::updatesDir();
      for (const auto& entry : fs::directory_iterator(dir)) {
        std::error_code ec;
        // is_regular_file follows links, so links need their own test to be left alone.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.ends_with(".part")) name.resize(name.size() - 5);
        const auto build = update_files::buildNumberOfFileName(name);
        // With build 10203 installed, archives and parts of v1.2.2 and v1.2.3 go while v1.3.0
        // (10300) stays. A name without a version is kept.
        if (build && installedBuild >= *build) fs::remove(entry.path(), ec);
      }
    } catch (const std::exception& e) {
      g_debug("AppUpdateService cleanup: %s", e.what());
    }
  });
  co_await platform::guarded(life_, std::move(clean));
}

Task<bool> AppUpdateService::verify(fs::path file, std::string sha256) {
  // No digest means not verified, so a release without one is never promoted.
  if (sha256.empty()) co_return false;
  auto hash = platform::runInWorker([file] { return update_files::sha256OfFile(file); });
  const std::string digest = co_await platform::guarded(life_, std::move(hash));
  co_return digest == sha256;
}

// Looks for the finished archive first, then for a part file that is complete but was not renamed.
// It deletes what fails the check, so a later download starts without it.
Task<std::optional<std::string>> AppUpdateService::findVerifiedLocalRelease(RemoteReleaseInfo release) {
  if (!release.usable()) co_return std::nullopt;
  const fs::path final = update_files::updatesDir() / release.file;
  fs::path part = final;
  part += ".part";
  std::error_code ec;
  if (fs::is_regular_file(final, ec)) {
    auto check = verify(final, release.sha256);
    if (co_await std::move(check)) co_return final.string();
    removeQuietly(final);
  }
  // Only a part of exactly the announced size is hashed. A shorter one is left in place for
  // downloadRelease to resume.
  if (fs::is_regular_file(part, ec) && release.sizeBytes > 0 && update_files::fileSize(part) == release.sizeBytes) {
    auto check = verify(part, release.sha256);
    if (co_await std::move(check)) {
      promote(part, final);
      co_return final.string();
    }
    // At full size with a wrong digest there is nothing left to resume.
    removeQuietly(part);
  }
  co_return std::nullopt;
}

std::int64_t AppUpdateService::partialDownloadBytes(const RemoteReleaseInfo& release) const {
  if (!release.usable()) return 0;
  try {
    // updatesDir creates the folder and may throw, hence the catch. Without a part file the size
    // is 0.
    return update_files::fileSize(update_files::updatesDir() / (release.file + ".part"));
  } catch (const std::exception&) {
    return 0;
  }
}

void AppUpdateService::cancelDownload() {
  // Emptying current_ first makes a second call do nothing, and the Forget guard of the ended
  // download then finds nothing to reset.
  if (auto run = std::exchange(current_, nullptr)) {
    run->reason = "user";
    run->source.cancel();
  }
}

// Returns the size the finished file should have, for downloadRelease to compare with the disk.
// The hasher is shared with the HTTP layer, which feeds it as a body observer.
Task<std::int64_t> AppUpdateService::streamInto(std::shared_ptr<Run> run, std::string url, fs::path part,
                                                std::int64_t existing, std::int64_t total, Progress progress,
                                                std::shared_ptr<update_files::StreamingSha256> sha) {
  // The part already on disk goes into the digest first; the rest follows as it is written.
  if (existing > 0) {
    auto absorb = platform::runInWorker([sha, part, existing] { return sha->absorbFile(part, existing); });
    // This has to finish before the request starts, since the digest depends on byte order: old
    // bytes first, then the new ones.
    if (!co_await platform::guarded(life_, std::move(absorb))) throw std::runtime_error("The part file could not be read");
  }
  const ObserverRegistration observer{platform::http::addBodyObserver(sha)};
  // The response's own total becomes known with its headers; until then the caller's stands.
  auto expectedSoFar = std::make_shared<std::int64_t>(total);
  const bool ranged = existing > 0;
  const ProgressRegistration wire{platform::http::addReceiveProgress(
      [progress, expectedSoFar, existing, ranged, sha](std::int64_t received, std::int64_t announced) {
        // A server that ignored the range emptied the file first (the digest restarted with it).
        const std::int64_t kept = ranged && sha->restarts() == 0 ? existing : 0;
        // With 400 bytes kept and 100 received, 500 are on disk. After a restart the 400 no longer
        // count and it is 100.
        const std::int64_t onDisk = kept + received;
        // The known total wins; otherwise 400 kept and 600 announced make 1000. With neither, 0
        // makes the next line report the bytes on disk as the total.
        const std::int64_t expected = *expectedSoFar > 0 ? *expectedSoFar : announced > 0 ? kept + announced : 0;
        if (progress) progress(onDisk, expected > 0 ? expected : onDisk);
      })};

  platform::http::RequestOptions o;
  o.responseType = platform::http::ResponseType::bytes;
  o.receiveTimeout = 1800s;
  o.cancel = run->source.token();
  o.extras[platform::http::kBodyFileExtra] = part.string();
  o.extras[platform::http::kBodyFileResumeExtra] = true;
  o.extras[platform::http::kBodyObserverExtra] = observer.id;
  o.extras[platform::http::kReceiveProgressExtra] = wire.id;
  // Offsets start at zero, so with 400 bytes on disk "bytes=400-" asks for the first one not yet
  // there up to the end.
  if (existing > 0) o.headers["Range"] = "bytes=" + std::to_string(existing) + "-";
  auto get = http_.get(url, std::move(o));
  platform::http::Response res;
  try {
    res = co_await platform::guarded(life_, std::move(get));
  } catch (const RequestFailure& f) {
    // Only a cancellation through this Run becomes UpdateDownloadCancelled; other failures pass
    // unchanged.
    if (f.kind == platform::http::FailureKind::cancelled && run->source.isCancelled())
      throw UpdateDownloadCancelled(run->reason.empty() ? "user" : run->reason);
    throw;
  }
  if (res.status != 200 && res.status != 206) throw std::runtime_error("Unexpected download status " + std::to_string(res.status));
  // Status 200 in answer to a range request means that the whole file was sent, so existing must
  // not be added to its length.
  const bool restart = res.status == 200 && existing > 0;
  const std::int64_t length = positiveNumber(header(res, "content-length"));
  // The total in Content-Range is preferred, because the Content-Length of a 206 covers only the
  // rest.
  std::int64_t expected = contentRangeTotal(header(res, "content-range").value_or(""));
  // Without that total, a 200 with length 1000 gives 1000, and a 206 with length 600 after 400
  // existing bytes gives 1000. If no length helps, the caller's total stands, which may be 0.
  if (expected <= 0) {
    if (res.status == 200 && length > 0) expected = length;
    else if (restart || existing == 0 || length <= 0) expected = total;
    else expected = existing + length;
  }
  const std::int64_t received = update_files::fileSize(part);
  if (progress) progress(received, expected > 0 ? expected : received);
  // With no size known the received size is returned, so the caller's size check passes and the
  // digest alone decides.
  co_return expected > 0 ? expected : received;
}

Task<std::string> AppUpdateService::downloadRelease(Progress progress, RemoteReleaseInfo release) {
  checkOrigin();
  if (!release.usable()) throw std::runtime_error("Download failed");
  // This comes before the takeover of current_, so an archive already on disk is returned without
  // cancelling a running download.
  auto found = findVerifiedLocalRelease(release);
  if (auto path = co_await std::move(found)) {
    if (progress) progress(release.sizeBytes, release.sizeBytes);
    co_return *path;
  }
  if (current_) {
    // Set before cancel so that the older download reports "replaced" and not "user".
    current_->reason = "replaced";
    current_->source.cancel();
  }
  auto run = std::make_shared<Run>();
  current_ = run;
  // Runs also when the frame is dropped because the service is gone: it checks first.
  struct Forget {
    AppUpdateService* self;
    std::weak_ptr<void> alive;
    std::shared_ptr<Run> run;
    ~Forget() {
      // The token is tested first, since self may already dangle. Comparing the run keeps a
      // replaced download from clearing the entry of its successor.
      if (!alive.expired() && self->current_ == run) self->current_.reset();
    }
  } forget{this, life_.token(), run};

  const fs::path final = update_files::updatesDir() / release.file;
  fs::path part = final;
  part += ".part";
  std::int64_t existing = update_files::fileSize(part);
  // A part longer than the release cannot be the beginning of it.
  if (release.sizeBytes > 0 && release.sizeBytes < existing) {
    removeQuietly(part);
    existing = 0;
  }
  std::int64_t total = release.sizeBytes > 0 ? release.sizeBytes : 0;
  if (progress) progress(existing, total > 0 ? total : existing);
  const std::string url = release.downloadUrl(downloadsBase_);

  bool rangesSupported = true;
  // The HEAD request is skipped when both the size and a part are at hand. Ranges are then
  // assumed, and streamInto copes with a server that answers 200 instead.
  if (!(total > 0 && existing > 0)) {
    platform::http::RequestOptions o;
    o.receiveTimeout = 30s;
    o.responseType = platform::http::ResponseType::bytes;
    o.cancel = run->source.token();
    std::optional<platform::http::Response> head;
    try {
      auto probe = http_.head(url, std::move(o));
      head = co_await platform::guarded(life_, std::move(probe));
    } catch (const RequestFailure& f) {
      // Statuses below 500 still describe the file; anything else leaves the guesses standing.
      if (f.response && f.response->status < 500) head = f.response;
      if (f.kind == platform::http::FailureKind::cancelled && run->source.isCancelled())
        throw UpdateDownloadCancelled(run->reason.empty() ? "user" : run->reason);
    }
    if (head) {
      // The length the server reports replaces the one from the manifest.
      if (auto n = positiveNumber(header(*head, "content-length")); n > 0) total = n;
      // Only an explicit "none" rules out resuming; without the header ranges are still tried.
      if (lowerText(header(*head, "accept-ranges").value_or("")).find("none") != std::string::npos) rangesSupported = false;
    }
  }
  // A complete part leaves no bytes to request, so it is verified instead. If that fails, the
  // download starts again from zero.
  if (total > 0 && existing >= total) {
    auto check = verify(part, release.sha256);
    if (co_await std::move(check)) {
      promote(part, final);
      if (progress) progress(total, total);
      co_return final.string();
    }
    removeQuietly(part);
    if (progress) progress(0, total);
    existing = 0;
  }
  // Without ranges the server would send the file from the start, so the old bytes go first.
  if (!rangesSupported && existing > 0) {
    removeQuietly(part);
    if (progress) progress(0, total);
    existing = 0;
  }

  auto sha = std::make_shared<update_files::StreamingSha256>();
  auto stream = streamInto(run, url, part, existing, total, progress, sha);
  const std::int64_t expected = co_await std::move(stream);

  std::error_code ec;
  if (!fs::is_regular_file(part, ec)) throw std::runtime_error("Download failed");
  const std::int64_t onDisk = update_files::fileSize(part);
  // The part file is kept here, so the next attempt can resume it.
  if (expected > 0 && onDisk != expected)
    throw std::runtime_error("Download incomplete (" + std::to_string(onDisk) + " / " + std::to_string(expected) + " bytes)");
  // The digest was computed while the body streamed; it covers exactly the bytes on disk.
  if (release.sha256.empty() || sha->bytes() != onDisk || sha->hex() != release.sha256) {
    removeQuietly(part);
    throw std::runtime_error("Checksum mismatch");
  }
  promote(part, final);
  co_return final.string();
}

const platform::state::Provider<std::shared_ptr<AppUpdateService>> appUpdateServiceProvider(
    [](platform::state::Ref& ref) {
      auto service = std::make_shared<AppUpdateService>(serverBaseUrl());
      // The hook holds its own reference, so the service still exists when the provider is
      // disposed and its download is cancelled.
      ref.onDispose([service] { service->cancelDownload(); });
      return service;
    },
    {.name = "appUpdateService"});

}  // namespace vantrel
