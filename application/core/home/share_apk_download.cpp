/*
 * Turns a share token into a downloaded Android package with its name, version and icon. A
 * metadata lookup tries the candidate origins in turn, and the package and icon then come from the
 * origin that answered. Both stages run as detached jobs kept by token in two maps, so callers
 * asking for the same token share one run and its outcome. A preview waits for the metadata alone
 * and leaves the download running; resolving an item waits for the file.
 */
#include "application/core/home/share_apk_download.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "application/core/common/text_trim.h"
#include "application/core/home/share_apk_link.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "platform/http/client.h"
#include "platform/http/download_sink.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// A job whose outcome is kept: every waiter, early or late, gets the same value or failure.
template <class T>
struct Remembered {
  bool done = false;
  // Empty while the job runs and after a failure.
  std::optional<T> value;
  std::exception_ptr error;
  std::vector<platform::Completer<T>> waiters;

  // The outcome is stored before anyone is woken, so a waiter that asks again at once gets it
  // directly. Without an error `v` must hold a value, because it is dereferenced for the waiters.
  void finish(std::optional<T> v, std::exception_ptr e) {
    done = true;
    value = std::move(v);
    error = e;
    // Moved out first, so the loop walks a local list whatever a resumed waiter does to this job.
    auto pending = std::move(waiters);
    waiters.clear();
    for (auto& w : pending) {
      if (error) w.fail(error);
      else w.complete(*value);
    }
  }
};

template <class T>
platform::Task<T> outcomeOf(std::shared_ptr<Remembered<T>> job) {
  // The job is held by value, so it survives being erased from its map while someone waits. The
  // task is taken from the completer before the completer moves into the list.
  if (!job->done) {
    platform::Completer<T> c;
    auto wait = c.task();
    job->waiters.push_back(std::move(c));
    co_return co_await std::move(wait);
  }
  if (job->error) std::rethrow_exception(job->error);
  co_return *job->value;
}

// The metadata together with the origin that served it; the package and icon requests go to that
// same origin.
struct ShareMeta {
  nlohmann::json body;
  std::string origin;
};
using MetaJob = Remembered<std::optional<ShareMeta>>;
using DownloadJob = Remembered<IncomingShareFile>;

std::optional<std::size_t> gMaxBytesOverride;

std::map<std::string, std::shared_ptr<MetaJob>> gMetaJobs;
std::map<std::string, std::shared_ptr<DownloadJob>> gDownloadJobs;

// The token is encoded as one path segment. The tail is empty for the metadata, "/file" for the
// package and "/icon" for the icon.
std::string sharePath(const std::string& token, const char* tail) {
  return "/api/share/" + platform::http::pathSegment(token) + tail;
}

// Text of nothing but blanks becomes none, so callers need no separate test for emptiness.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t = trimmedText(*s);
  if (t.empty()) return std::nullopt;
  return t;
}

// A missing or null key gives none. A value that is no string is returned as its JSON text, so the
// number 42 becomes "42".
std::optional<std::string> metaText(const nlohmann::json& meta, const char* key) {
  if (!meta.is_object() || !meta.contains(key) || meta[key].is_null()) return std::nullopt;
  const auto& v = meta[key];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

std::optional<std::string> header(const platform::http::Response& r, const char* name) {
  const auto it = r.headers.find(name);
  if (it == r.headers.end()) return std::nullopt;
  return it->second;
}

std::string microsNow() {
  return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                            platform::clock().wallNow().time_since_epoch())
                            .count());
}

// Ends at the first origin that answers 200. Another status and an exception both lead to the next
// one, and none is returned only after the last has failed.
platform::Task<std::optional<ShareMeta>> lookupShareMeta(std::string token) {
  for (const auto& origin : shareApkOrigins(rememberedShareApkOrigin(token))) {
    try {
      platform::http::Client client({.baseUrl = origin, .totalTimeout = kShareApkLookupLimit});
      auto call = client.get(sharePath(token, ""));
      const auto res = co_await std::move(call);
      if (res.status == 200) {
        // Stored without the scheme: the offset of 3 steps over "://". The next lookup of this
        // token passes it to shareApkOrigins.
        rememberShareApkOrigin(token, origin.substr(origin.find("://") + 3));
        co_return ShareMeta{res.data, origin};
      }
    } catch (const std::exception&) {
      // Not this origin: the next one.
    }
  }
  co_return std::nullopt;
}

platform::Task<std::optional<ShareMeta>> metaFor(const std::string& token) {
  auto& job = gMetaJobs[token];
  if (!job) {
    job = std::make_shared<MetaJob>();
    // The lambda captures nothing and takes its state as parameters, which are copied into the
    // coroutine frame; captures would be gone with the temporary lambda while the detached job
    // still runs.
    [](std::shared_ptr<MetaJob> j, std::string t) -> platform::Task<void> {
      try {
        auto run = lookupShareMeta(t);
        auto meta = co_await std::move(run);
        // An empty `meta` is still a value here: the outer optional holds an empty inner one,
        // which waiters read as not found rather than as a failure.
        j->finish(std::move(meta), nullptr);
      } catch (...) {
        j->finish(std::nullopt, std::current_exception());
      }
    }(job, token).detach();
  }
  return outcomeOf(job);
}

// The next metaFor starts a new lookup. Those already waiting hold the old job themselves and are
// not disturbed.
void forgetMeta(const std::string& token) { gMetaJobs.erase(token); }

// The icon, when the answer is a usable picture; any failure gives none.
platform::Task<std::optional<std::string>> downloadShareIcon(std::string origin, std::string token, std::string base) {
  try {
    platform::http::Client client({.baseUrl = origin});
    platform::http::RequestOptions o;
    o.responseType = platform::http::ResponseType::bytes;
    auto call = client.get(sharePath(token, "/icon"), std::move(o));
    const auto res = co_await std::move(call);
    const std::string type = header(res, "content-type").value_or("");
    if (!shareIconUsable(res.status, type, res.body.size())) co_return std::nullopt;
    const std::string path = base + "." + shareIconExtension(res.body, type);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(res.body.data(), static_cast<std::streamsize>(res.body.size()));
    // Flushed before the stream is tested, so a write that fails late, on a full disk for
    // instance, gives no icon instead of a broken file.
    out.flush();
    if (!out) co_return std::nullopt;
    co_return path;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// The client refuses a body over `maxBodyBytes` without an answer to hand on, with this text.
bool refusedForSize(const platform::http::RequestFailure& e) {
  return !e.response && e.kind == platform::http::FailureKind::unknown &&
         e.message.rfind("The answer is larger than ", 0) == 0;
}

// Looks up the metadata, fetches package and icon, checks the package and builds the item.
// Failures of the lookup or the package are thrown; a missing icon just leaves `iconPath` empty.
platform::Task<IncomingShareFile> completeSharedApk(std::string token) {
  auto lookup = metaFor(token);
  const auto meta = co_await std::move(lookup);
  if (!meta) {
    // Dropped so that a later attempt asks the origins again instead of getting the remembered
    // "not found".
    forgetMeta(token);
    throw ShareApkNotFound(token);
  }
  const fs::path tmp = fs::temp_directory_path();
  // shareNeedsPrivateCopy recognises downloads by this "share_apk_" prefix, so the two have to
  // change together.
  const std::string packagePath = (tmp / ("share_apk_" + microsNow() + ".apk")).string();
  const std::string iconBase = (tmp / ("share_apk_" + microsNow() + ".icon")).string();
  platform::http::Client client({.baseUrl = meta->origin});
  platform::http::RequestOptions o;
  o.responseType = platform::http::ResponseType::bytes;
  // The body goes to this file, which the archive check below reads back; the headers are still
  // taken from `res`.
  o.extras[platform::http::kBodyFileExtra] = packagePath;
  const std::size_t limit = shareApkMaxBytes();
  o.maxBodyBytes = limit;
  auto package = client.get(sharePath(token, "/file"), std::move(o));
  auto icon = downloadShareIcon(meta->origin, token, iconBase);
  platform::http::Response res;
  try {
    res = co_await std::move(package);
  } catch (const platform::http::RequestFailure& e) {
    std::error_code ec;
    // Removes what a broken download may have left. The error code keeps a failed removal from
    // replacing the download's own error.
    fs::remove(packagePath, ec);
    if (refusedForSize(e)) throw ShareApkTooLarge(limit);
    // The failure's own text names the request path, which holds the token.
    const auto status = e.status();
    throw std::runtime_error("package download failed" +
                             (status ? " (status " + std::to_string(*status) + ")" : std::string()));
  }
  const auto iconPath = co_await std::move(icon);
  // Only a package goes on to a chat: a body that is no ZIP archive (an error page, say) is
  // dropped here rather than sent as an app.
  if (!looksLikeApkArchive(packagePath)) {
    std::error_code ec;
    fs::remove(packagePath, ec);
    if (iconPath) fs::remove(*iconPath, ec);
    throw std::runtime_error("the download is not an Android package");
  }
  // The metadata's name goes first, then the one in the content-disposition header, then a fixed
  // one.
  std::string name = metaText(meta->body, "artifactName")
                         .value_or(filenameFromContentDisposition(header(res, "content-disposition").value_or(""))
                                       .value_or("app-release.apk"));
  IncomingShareFile out;
  out.path = packagePath;
  out.type = "file";
  out.name = safeApkFileName(name);
  out.mimeType = std::string(kApkMimeType);
  out.appName = trimmedOrNone(metaText(meta->body, "appName") ? metaText(meta->body, "appName") : header(res, "x-app-name"));
  out.appVersion =
      trimmedOrNone(metaText(meta->body, "versionName") ? metaText(meta->body, "versionName") : header(res, "x-app-version"));
  // With its token and an existing file, the finished item is routed to the outbox by
  // shareItemRouteFor.
  out.shareApkToken = token;
  out.iconPath = iconPath;
  co_return out;
}

// Starts the download on the first call for a token; later calls get the same job, whether it is
// running or finished.
std::shared_ptr<DownloadJob> downloadJobFor(const std::string& token) {
  auto& job = gDownloadJobs[token];
  if (!job) {
    job = std::make_shared<DownloadJob>();
    [](std::shared_ptr<DownloadJob> j, std::string t) -> platform::Task<void> {
      try {
        auto run = completeSharedApk(t);
        auto item = co_await std::move(run);
        j->finish(std::move(item), nullptr);
      } catch (const std::exception& e) {
        g_message("[ShareApk] download failed: %s", e.what());
        j->finish(std::nullopt, std::current_exception());
      }
    }(job, token).detach();
  }
  return job;
}

}  // namespace

std::size_t shareApkMaxBytes() { return gMaxBytesOverride.value_or(kShareApkMaxBytes); }

void setShareApkMaxBytesForTesting(std::optional<std::size_t> limit) { gMaxBytesOverride = limit; }

std::string shareApkTooLargeText() {
  // Whole megabytes, rounded down: a limit of 1572864 bytes reads "1 MB".
  const std::string mb = std::to_string(shareApkMaxBytes() / (1024 * 1024));
  return AppLocalizations::of().pick("The shared app is larger than " + mb + " MB and was not downloaded.",
                                     "A megosztott alkalmazás nagyobb " + mb + " MB-nál, ezért nem töltődött le.");
}

// Compares the first four bytes with the signature that opens a ZIP archive, "PK" followed by 3
// and 4. A missing or shorter file fails on the byte count. Any ZIP archive passes, not just an
// Android package.
bool looksLikeApkArchive(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

// Path and icon stay empty because nothing is downloaded yet. With a token and no file,
// shareItemRouteFor gives such an item the resolvePackage route.
IncomingShareFile sharedApkPreviewFromMeta(const std::string& token, const nlohmann::json& meta) {
  IncomingShareFile out;
  out.type = "file";
  out.name = safeApkFileName(metaText(meta, "artifactName").value_or("app-release.apk"));
  out.mimeType = std::string(kApkMimeType);
  out.appName = trimmedOrNone(metaText(meta, "appName"));
  out.appVersion = trimmedOrNone(metaText(meta, "versionName"));
  out.shareApkToken = token;
  return out;
}

platform::Task<IncomingShareFile> previewSharedApk(std::string token) {
  auto lookup = metaFor(token);
  const auto meta = co_await std::move(lookup);
  if (!meta) {
    forgetMeta(token);
    throw ShareApkNotFound(token);
  }
  // Starts the download without waiting; the map keeps the job, and a later
  // resolveIncomingShareFile joins it.
  downloadJobFor(token);
  co_return sharedApkPreviewFromMeta(token, meta->body);
}

platform::Task<IncomingShareFile> downloadSharedApk(std::string token) { return outcomeOf(downloadJobFor(token)); }

// An item without a token, or whose file is already there, comes back unchanged and starts no
// download.
platform::Task<IncomingShareFile> resolveIncomingShareFile(IncomingShareFile item) {
  if (!item.shareApkToken || item.shareApkToken->empty()) co_return item;
  std::error_code ec;
  if (!item.path.empty() && fs::is_regular_file(item.path, ec)) co_return item;
  auto download = downloadSharedApk(*item.shareApkToken);
  co_return co_await std::move(download);
}

// Jobs still running hold their own reference and finish normally, but later calls no longer find
// them and start new ones.
void resetShareApkJobsForTesting() {
  gMetaJobs.clear();
  gDownloadJobs.clear();
}

}  // namespace vantrel
