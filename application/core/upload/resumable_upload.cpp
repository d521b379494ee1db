/*
 * Sends one large file in ranges over a server session and picks up an interrupted session again.
 * uploadFileResumable drives it: a saved record is confirmed or discarded by the server's status,
 * a session is opened if none is left, and putChunk runs until the confirmed count reaches the
 * file's length, when the completion is posted. A refused chunk goes through resyncOf, which may
 * move the position. At the end a request still in flight is stopped first, then the record is
 * flushed or removed.
 */
#include "application/core/upload/resumable_upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/upload/upload_private_files.h"
#include "application/core/upload/upload_retries.h"
#include "platform/async/worker_pool.h"
#include "platform/http/client.h"
#include "platform/http/held_body.h"
#include "platform/http/send_progress.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Task;
using platform::http::Response;

namespace {

constexpr std::chrono::seconds kSessionSendTimeout{7200};
constexpr std::chrono::seconds kSessionReceiveTimeout{300};
constexpr std::chrono::seconds kCompleteSendTimeout{60};
constexpr std::chrono::seconds kCompleteReceiveTimeout{120};
constexpr std::chrono::seconds kCompleteRetryWait{2};

// Reads any finite JSON number through a double, so 5.0 counts as 5 and 4.7 is cut to 4. A missing
// key, another type or a non-object gives none, which lets callers tell absent from zero.
std::optional<std::int64_t> wholeNumber(const json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// A count the server names must lie within the file; anything else would read outside it or
// never end.
std::int64_t checkedReceived(std::optional<std::int64_t> value, std::int64_t length) {
  // A missing count means nothing received yet. A count equal to the length is valid: the chunk
  // loop is then skipped and only the completion remains.
  const std::int64_t v = value.value_or(0);
  if (v < 0 || v > length) {
    throw StateError("The server reported an invalid upload position (" + std::to_string(v) + " of " +
                     std::to_string(length) + " bytes)");
  }
  return v;
}

// An absent or null size keeps the fallback, but a size that is present and unusable throws: 64
// MiB passes; one byte more, zero or a string does not.
std::int64_t checkedChunkSize(const json& obj, std::int64_t fallback) {
  if (!obj.is_object() || !obj.contains("chunkSize") || obj["chunkSize"].is_null()) return fallback;
  auto v = wholeNumber(obj, "chunkSize");
  if (!v || *v <= 0 || *v > kMaxUploadChunkBytes) {
    throw StateError("The server named an invalid upload chunk size (" + obj["chunkSize"].dump() + ")");
  }
  return *v;
}

platform::http::RequestOptions sessionOptions(const std::optional<std::string>& clientUploadId) {
  platform::http::RequestOptions o;
  o.sendTimeout = kSessionSendTimeout;
  o.receiveTimeout = kSessionReceiveTimeout;
  o.extras["allowWhenPaused"] = true;
  if (clientUploadId) o.headers["X-Client-Upload-Id"] = *clientUploadId;
  return o;
}

platform::http::RequestOptions completeOptions(const std::optional<std::string>& clientUploadId) {
  platform::http::RequestOptions o;
  o.sendTimeout = kCompleteSendTimeout;
  o.receiveTimeout = kCompleteReceiveTimeout;
  o.extras["allowWhenPaused"] = true;
  if (clientUploadId) o.headers["X-Client-Upload-Id"] = *clientUploadId;
  return o;
}

// An unreadable file, broken JSON and a malformed record all come back as none, so a damaged
// record costs a new session rather than the upload.
std::optional<UploadResumeState> loadResume(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  const auto j = platform::json::tryParse(ss.str());
  if (!j) return std::nullopt;
  return UploadResumeState::fromJson(*j);
}

void saveResume(const fs::path& file, const UploadResumeState& s) {
  UploadPrivateFiles::replaceAtomically(file, s.toJson().dump());
}

// Whole milliseconds, so 12 s and 345,678,901 ns give 12345. The value goes into the record's key:
// a file with a new modification time does not find the old session.
std::int64_t mtimeMs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw StateError("Couldn't read that file");
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Asks the kernel to bring a chunk into the page cache ahead of its send, on a worker (the
// request reads it from there); a failure shows when the request reads the file.
Task<void> warmChunkInWorker(std::shared_ptr<const FileDescriptor> file, std::int64_t start, std::int64_t end) {
  auto t = platform::runInWorker([file, start, end] { ::posix_fadvise(file->fd, start, end - start, POSIX_FADV_WILLNEED); });
  co_await std::move(t);
}

// A file that is now shorter than when its upload began cannot be sent as it was announced.
void checkFileStillWhole(const FileDescriptor& file, std::int64_t length) {
  struct stat st {};
  if (::fstat(file.fd, &st) == 0 && st.st_size < length) {
    throw StateError("Short file read: the file now has " + std::to_string(st.st_size) + " of its " +
                     std::to_string(length) + " bytes");
  }
}

// Progress from the bytes written to the socket: everything acknowledged, plus what each chunk
// still waiting for its answer has sent so far.
struct WireProgress {
  std::function<void(double)> onFraction;
  std::int64_t length = 1;
  std::int64_t confirmed = 0;
  std::map<std::int64_t, std::int64_t> sending;  // chunk start -> its bytes written

  // Entries below `confirmed` are skipped because their bytes are already in it. With 16 MiB in
  // all, 4 confirmed and two later chunks at 4 and 1 MiB written, the total is 9 and the fraction
  // 9/16 * 0.999, about 0.562. The factor leaves 1.0 to uploadFileResumable, which reports it once
  // the server has taken the whole file.
  void report() const {
    if (!onFraction) return;
    std::int64_t total = confirmed;
    for (const auto& [start, sent] : sending)
      if (start >= confirmed) total += sent;
    onFraction(static_cast<double>(std::min(total, length)) / static_cast<double>(length) * 0.999);
  }
};

// The resume record is written when the session opens, then at most once a second or every
// kResumeRecordBytes, and when the upload stops: the server's status answers where a resumed
// upload goes on, the record only has to name the session.
constexpr std::chrono::seconds kResumeRecordInterval{1};
constexpr std::int64_t kResumeRecordBytes = 32LL * 1024 * 1024;

struct ResumeRecordWriter {
  fs::path file;
  UploadResumeState state;
  std::int64_t savedBytes = -1;
  std::chrono::steady_clock::time_point savedAt{};

  void save() {
    saveResume(file, state);
    savedBytes = state.receivedBytes;
    savedAt = std::chrono::steady_clock::now();
  }
  // Takes the count after each accepted chunk and often only remembers it: with 4 MiB chunks
  // accepted quickly, the eighth since the last save reaches 32 MiB and is written; on a slow link
  // the second passes first.
  void progressed(std::int64_t received) {
    state.receivedBytes = received;
    if (received - savedBytes >= kResumeRecordBytes || std::chrono::steady_clock::now() - savedAt >= kResumeRecordInterval)
      save();
  }
  void flush() {
    if (!state.sessionId.empty() && state.receivedBytes != savedBytes) save();
  }
};

// One PUT of [start, end) from `body`, its written bytes counted into `wire`.
Task<Response> putChunk(std::shared_ptr<ApiClient> api, std::string sessionPath,
                        std::optional<std::string> clientUploadId, platform::CancellationToken cancel,
                        std::shared_ptr<platform::http::HeldBody> body, std::int64_t start, std::int64_t end,
                        std::int64_t length, std::shared_ptr<WireProgress> wire) {
  platform::http::SendProgressHandle progress([wire, start](std::int64_t sent, std::int64_t) {
    wire->sending[start] = sent;
    wire->report();
  });
  auto o = sessionOptions(clientUploadId);
  // `end` is exclusive here but inclusive on the wire: the second 4 MiB chunk, [4194304, 8388608),
  // goes out as 4194304-8388607, in the query and the Content-Range header alike.
  o.query = {{"start", std::to_string(start)}, {"end", std::to_string(end - 1)}, {"total", std::to_string(length)}};
  o.headers["Content-Range"] =
      "bytes " + std::to_string(start) + "-" + std::to_string(end - 1) + "/" + std::to_string(length);
  o.headers["Content-Type"] = "application/octet-stream";
  o.cancel = std::move(cancel);
  o.extras[platform::http::kSendProgressExtra] = progress.id();
  o.extras[platform::http::kHeldBodyExtra] = body->id();
  auto request = api->http().makeRequest(platform::http::Method::put, sessionPath, std::move(o));
  std::exception_ptr failure;
  Response reply;
  try {
    auto t = api->http().send(std::move(request));
    reply = co_await std::move(t);
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs on success and failure alike: on success the caller moves these bytes into `confirmed`,
  // on failure they must stop counting as sent.
  wire->sending.erase(start);
  if (failure) std::rethrow_exception(failure);
  co_return reply;
}

// The chunk after the one being acknowledged, already on the wire with its last byte held back.
struct SentAhead {
  std::int64_t start = 0, end = 0;
  std::shared_ptr<platform::http::HeldBody> body;
  // Its own source, so this request can be dropped while the upload itself goes on.
  platform::CancellationSource cancel;
  platform::Subscription link;  // the upload's cancellation reaches this request too
  std::optional<Task<Response>> reply;
};

// The count a refused chunk tells the client to go on from: 409 with a number; 400 "Chunk size
// mismatch" / "Chunk out of order" with or without one (none: ask the status).
struct Resync {
  bool applies = false;
  std::optional<std::int64_t> receivedBytes;
};
Resync resyncOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& f) {
    if (!f.response || !f.response->data.is_object()) return {};
    const auto& body = f.response->data;
    // A 409 without a number says nothing about where to go on, so it counts as an ordinary
    // failure; a 400 is told apart by its error text.
    if (f.response->status == 409) {
      auto n = wholeNumber(body, "receivedBytes");
      if (n) return {true, n};
      return {};
    }
    if (f.response->status == 400) {
      const auto err = platform::http::json::optString(body, "error").value_or("");
      if (err.find("Chunk size mismatch") != std::string::npos || err.find("Chunk out of order") != std::string::npos)
        return {true, wholeNumber(body, "receivedBytes")};
    }
    return {};
  } catch (...) {
    return {};
  }
}

Task<json> fetchSessionStatus(std::shared_ptr<ApiClient> api, std::string sessionId,
                              std::optional<std::string> clientUploadId) {
  auto t = api->http().get("/api/media/upload-sessions/" + platform::http::pathSegment(sessionId),
                           sessionOptions(clientUploadId));
  Response r = co_await std::move(t);
  co_return r.data;
}

}  // namespace

json UploadResumeState::toJson() const {
  return json{{"sessionId", sessionId}, {"receivedBytes", receivedBytes}, {"fileSize", fileSize}, {"chunkSize", chunkSize}};
}

// The id may be empty here; uploadFileResumable reads that as no session. A record without
// `chunkSize` keeps the default 4 MiB, while one with a bad size is rejected whole.
std::optional<UploadResumeState> UploadResumeState::fromJson(const json& j) {
  if (!j.is_object() || !j.contains("sessionId") || !j["sessionId"].is_string()) return std::nullopt;
  auto received = wholeNumber(j, "receivedBytes");
  auto size = wholeNumber(j, "fileSize");
  if (!received || !size || *size < 0 || *received < 0 || *received > *size) return std::nullopt;
  UploadResumeState s;
  s.sessionId = j["sessionId"].get<std::string>();
  s.receivedBytes = *received;
  s.fileSize = *size;
  if (j.contains("chunkSize") && !j["chunkSize"].is_null()) {
    auto c = wholeNumber(j, "chunkSize");
    if (!c || *c <= 0 || *c > kMaxUploadChunkBytes) return std::nullopt;
    s.chunkSize = *c;
  }
  return s;
}

std::string uploadResumeKey(const std::string& purpose, const std::string& path, std::int64_t size,
                            std::int64_t mtime) {
  const std::string text = purpose + "|" + path + "|" + std::to_string(size) + "|" + std::to_string(mtime);
  gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.c_str(), static_cast<gssize>(text.size()));
  std::string out(hex);
  g_free(hex);
  return out.substr(0, 24);
}

fs::path uploadResumeFile(const std::string& key) { return UploadPrivateFiles::dir() / ("upload_resume_" + key + ".json"); }

// Returns the server's completion answer, or an object with the purpose and item when the server
// already has the file. A failure inside the main try block is held in `failure` and rethrown
// after the clean-up.
Task<json> uploadFileResumable(std::shared_ptr<ApiClient> api, platform::CancellationToken cancel, std::string fileName,
                               std::string localPath, std::string mimeType, std::function<void(double)> onFraction,
                               std::string purpose, std::optional<std::string> clientUploadId, bool preserveOriginal) {
  std::error_code ec;
  const auto size = fs::file_size(localPath, ec);
  if (ec) throw StateError("File not found");
  const auto length = static_cast<std::int64_t>(size);
  if (length <= kSingleShotUploadMaxBytes) throw StateError("Use single-shot upload for small files");
  const fs::path record = uploadResumeFile(uploadResumeKey(purpose, localPath, length, mtimeMs(localPath)));

  std::string sessionId;
  std::int64_t received = 0;
  std::int64_t chunk = kDefaultUploadChunkBytes;
  if (auto saved = loadResume(record); saved && saved->fileSize == length) {
    sessionId = saved->sessionId;
    received = saved->receivedBytes;
    chunk = saved->chunkSize;
  }
  if (!sessionId.empty()) {
    bool usable = false;
    try {
      auto t = fetchSessionStatus(api, sessionId, clientUploadId);
      const json status = co_await std::move(t);
      // The sizes must match, or the session was opened for different content; a status without
      // `fileSize` fails the comparison too.
      if (wholeNumber(status, "fileSize") == length) {
        received = checkedReceived(wholeNumber(status, "receivedBytes"), length);
        chunk = checkedChunkSize(status, chunk);
        usable = true;
      }
    } catch (...) {
    }
    // checkedChunkSize may throw after `received` was already replaced, so all three values go
    // back to their defaults together before a new session is opened.
    if (!usable) {
      sessionId.clear();
      received = 0;
      chunk = kDefaultUploadChunkBytes;
      UploadPrivateFiles::removeQuietly(record);
    }
  }

  std::exception_ptr failure;
  json reply;
  // Set when the server's own numbers show that its session cannot go on: only then does a
  // failure take the record with it. A cancelled or failed upload keeps it, so the next upload of
  // the same file resumes the session instead of sending its bytes again.
  bool sessionUnusable = false;
  ResumeRecordWriter resume;
  resume.file = record;
  // Declared outside the try block so that the clean-up after it can still reach a request in
  // flight.
  std::unique_ptr<SentAhead> ahead;
  // Wraps reads of the server's numbers: a bad one marks the session unusable, so the record goes
  // and the next upload does not run into it again.
  auto fromServer = [&sessionUnusable](auto&& read) {
    try {
      return read();
    } catch (...) {
      sessionUnusable = true;
      throw;
    }
  };
  try {
    if (sessionId.empty()) {
      json body{{"purpose", purpose}, {"fileName", fileName}, {"fileSize", length}, {"mimeType", mimeType}};
      if (clientUploadId) body["clientUploadId"] = *clientUploadId;
      std::function<Task<Response>()> open = [api, body, clientUploadId]() {
        return api->http().post("/api/media/upload-sessions", body, sessionOptions(clientUploadId));
      };
      auto t = withUploadRetries<Response>(std::move(open));
      const Response r = co_await std::move(t);
      const json& d = r.data;
      // The server may already hold the file: no chunk is sent, and the record is removed here
      // because this return skips the clean-up at the end.
      if (d.is_object() && d.value("alreadyComplete", false) == true && d.contains("item") && d["item"].is_object()) {
        UploadPrivateFiles::removeQuietly(record);
        co_return json{{"purpose", purpose}, {"item", d["item"]}};
      }
      auto id = platform::http::json::optString(d, "sessionId");
      if (!id || id->empty()) throw StateError("The server opened no upload session");
      sessionId = *id;
      received = fromServer([&] { return checkedReceived(wholeNumber(d, "receivedBytes"), length); });
      chunk = fromServer([&] { return checkedChunkSize(d, kDefaultUploadChunkBytes); });
      // Saved before the first chunk, so even an upload that is killed early leaves the session's
      // id behind.
      saveResume(record, {sessionId, received, length, chunk});
    }
    resume.state = {sessionId, received, length, chunk};
    resume.savedBytes = received;
    resume.savedAt = std::chrono::steady_clock::now();

    const std::string sessionPath = "/api/media/upload-sessions/" + platform::http::pathSegment(sessionId);
    auto file = std::make_shared<FileDescriptor>();
    file->fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) throw StateError("Couldn't read that file");
    auto wire = std::make_shared<WireProgress>();
    wire->onFraction = onFraction;
    wire->length = length;
    wire->confirmed = received;
    // While a chunk waits for its answer the next one is already sent, all but its last byte:
    // the server completes chunks strictly in order, and the wire never idles between two.
    auto dropAhead = [&ahead]() -> Task<void> {
      if (!ahead) co_return;
      // `ahead` is emptied first, then the request is cancelled and awaited: the loop goes on only
      // when it has ended, and its outcome does not matter.
      auto dropped = std::move(ahead);
      dropped->cancel.cancel();
      try {
        auto t = std::move(*dropped->reply);
        co_await std::move(t);
      } catch (...) {
      }
    };
    int resyncs = 0;
    // Only a server that has just taken a chunk gets the next one ahead: after a refusal each
    // round costs a single request, as without the overlap.
    bool lastTaken = false;
    // `received` is what the server has confirmed, and each round sends the range right after it.
    // A 13 MiB file in 4 MiB chunks goes as 0-4, 4-8, 8-12 and 12-13 MiB: the first travels alone,
    // the second has the third sent ahead beside it, and the third has the fourth.
    while (received < length) {
      if (cancel.isCancelled()) throwUploadCancelled(sessionPath);
      const std::int64_t start = received;
      const std::int64_t end = std::min(start + chunk, length);
      std::shared_ptr<platform::http::HeldBody> body;
      std::unique_ptr<SentAhead> current;
      // Usable only if it covers exactly this round's range. Releasing the body lets its last byte
      // go, which had to wait until the chunk before was confirmed.
      if (ahead && ahead->start == start && ahead->end == end) {
        current = std::move(ahead);
        body = current->body;
        body->release();
      } else {
        auto drop = dropAhead();
        co_await std::move(drop);
        auto warm = warmChunkInWorker(file, start, end);
        co_await std::move(warm);
        body = std::make_shared<platform::http::HeldBody>(file, file->fd, start, static_cast<std::size_t>(end - start),
                                                          false);
      }
      if (cancel.isCancelled()) throwUploadCancelled(sessionPath);
      std::function<Task<Response>()> put = [api, sessionPath, clientUploadId, cancel, body, start, end, length, wire]() {
        return putChunk(api, sessionPath, clientUploadId, cancel, body, start, end, length, wire);
      };
      // The attempt sent ahead runs once; should it fail in a way worth repeating, the chunk
      // goes again with the usual retries.
      std::optional<Task<Response>> reply;
      if (current) reply = std::move(*current->reply);
      else reply = withUploadRetries<Response>(put);

      if (end < length && lastTaken) {
        const std::int64_t nextEnd = std::min(end + chunk, length);
        auto warm = warmChunkInWorker(file, end, nextEnd);
        co_await std::move(warm);
        if (!cancel.isCancelled()) {
          ahead = std::make_unique<SentAhead>();
          ahead->start = end;
          ahead->end = nextEnd;
          ahead->body = std::make_shared<platform::http::HeldBody>(file, file->fd, end,
                                                                   static_cast<std::size_t>(nextEnd - end), true);
          ahead->link = cancel.onCancel([source = ahead->cancel]() mutable { source.cancel(); });
          ahead->reply = putChunk(api, sessionPath, clientUploadId, ahead->cancel.token(), ahead->body, end, nextEnd,
                                  length, wire);
        }
      }

      std::exception_ptr chunkFailure;
      try {
        auto t = std::move(*reply);
        co_await std::move(t);
      } catch (...) {
        chunkFailure = std::current_exception();
      }
      // Limited to chunks sent ahead: a plain one has already been through withUploadRetries.
      if (chunkFailure && current && !cancel.isCancelled() && isTransientUploadError(chunkFailure)) {
        chunkFailure = nullptr;
        try {
          auto t = withUploadRetries<Response>(put);
          co_await std::move(t);
        } catch (...) {
          chunkFailure = std::current_exception();
        }
      }
      current.reset();
      if (!chunkFailure) {
        received = end;
        resyncs = 0;
        lastTaken = true;
        // putChunk has removed this chunk's entry, so its bytes move into `confirmed` before the
        // report; the other way round the progress would drop back.
        wire->confirmed = end;
        wire->report();
        resume.progressed(received);
        continue;
      }
      lastTaken = false;
      {
        auto drop = dropAhead();
        co_await std::move(drop);
      }
      // Checked before the answer is interpreted, so a truncated file is named as the cause
      // instead of whatever the request failed with.
      checkFileStillWhole(*file, length);
      const Resync resync = resyncOf(chunkFailure);
      if (!resync.applies || cancel.isCancelled()) std::rethrow_exception(chunkFailure);
      std::optional<std::int64_t> next = resync.receivedBytes;
      if (!next) {
        auto t = fetchSessionStatus(api, sessionId, std::nullopt);
        const json status = co_await std::move(t);
        next = wholeNumber(status, "receivedBytes");
        if (!next) {
          sessionUnusable = true;
          throw StateError("The server reported no upload position");
        }
      }
      // The position may move either way: if the 4-8 MiB chunk was stored but its answer got lost,
      // a 409 naming 8 MiB lets the loop go on at 8; a smaller count sends bytes again.
      received = fromServer([&] { return checkedReceived(next, length); });
      wire->confirmed = received;
      // Three refusals in a row are tolerated, the fourth ends the upload. Only an accepted chunk
      // resets the count; a position that merely changes does not.
      if (++resyncs >= kMaxUploadResyncRounds) {
        sessionUnusable = true;
        throw StateError("The server keeps refusing the upload at byte " + std::to_string(received));
      }
    }
    // The only place that reports 1.0: all chunks are in, the completion is still to come.
    // reportUploadBodyProgress calls a fraction of 1.0 `finalizing`.
    if (onFraction) onFraction(1.0);

    auto completeOpts = completeOptions(clientUploadId);
    if (preserveOriginal) completeOpts.query = {{"preserveOriginal", "1"}};
    std::exception_ptr completeFailure;
    try {
      auto t = api->http().post(sessionPath + "/complete", std::nullopt, completeOpts);
      const Response r = co_await std::move(t);
      reply = r.data;
    } catch (...) {
      completeFailure = std::current_exception();
    }
    if (completeFailure) {
      // One more attempt follows, after two seconds and only for a transient error. If that fails
      // as well the record stays, and a later upload that finds the count at full length goes
      // straight to the completion.
      if (!isTransientUploadError(completeFailure) || cancel.isCancelled()) std::rethrow_exception(completeFailure);
      co_await platform::delay(kCompleteRetryWait);
      auto t = api->http().post(sessionPath + "/complete", std::nullopt, completeOpts);
      const Response r = co_await std::move(t);
      reply = r.data;
    }
    if (!reply.is_object()) throw StateError("The server's completion answer is not an object");
  } catch (...) {
    failure = std::current_exception();
  }
  // A request can still be in flight when the loop threw, for instance on cancellation. It is
  // cancelled and awaited here, so it does not run on after the caller has its result.
  if (ahead) {
    ahead->cancel.cancel();
    try {
      auto t = std::move(*ahead->reply);
      co_await std::move(t);
    } catch (...) {
    }
    ahead.reset();
  }
  if (failure && !sessionUnusable) {
    // A record that can't be written must not replace the failure that stopped the upload.
    try {
      resume.flush();
    } catch (...) {
    }
  }
  // Success leaves nothing to resume and an unusable session must not be tried again; other
  // failures that get here keep the record.
  if (!failure || sessionUnusable) UploadPrivateFiles::removeQuietly(record);
  if (failure) std::rethrow_exception(failure);
  co_return reply;
}

}  // namespace vantrel
