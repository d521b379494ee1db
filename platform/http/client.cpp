/*
 * Carries a request from a Client call to a libsoup message and brings the answer back as a Task.
 * Client fills a Request, runPipeline passes it through the interceptors, and transport checks it,
 * builds the message and starts an Exchange. From there the Exchange travels as user data from one
 * asynchronous callback to the next, collecting the body in memory or in a BodyFileWriter, until
 * it completes or fails its completer. Timers and the caller's cancel token end a request through
 * the same GCancellable, and flags on the Exchange tell afterwards which of them it was. Bodiless
 * reads that need nothing from the main loop run on NetworkThread's session, the rest on the
 * Client's own.
 */
#include "platform/http/client.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/async/completer.h"
#include "platform/async/main_context.h"
#include "platform/http/body_file_writer.h"
#include "platform/http/download_sink.h"
#include "platform/http/held_body.h"
#include "platform/http/held_body_stream.h"
#include "platform/http/multipart_stream.h"
#include "platform/http/path_segment.h"
#include "platform/http/send_progress.h"

namespace platform::http {

Task<void> Interceptor::onRequest(Request&) { co_return; }
void Interceptor::onResponse(const Request&, Response&) {}
// Passes the failure on unchanged by throwing it again, which sends runPipeline to the next
// interceptor. The co_return behind the throw is never reached, but it makes this a coroutine, so
// the exception travels in the Task and not out of the call itself.
Task<Response> Interceptor::onError(RequestFailure failure) {
  throw failure;
  co_return Response{};
}

// Shared by the Client and its running calls: runPipeline holds a shared_ptr in its coroutine
// frame, so a Client destroyed in the middle of a call leaves options and session alive until that
// call ends. The destructor aborts what is still on this session; reads on NetworkThread's session
// are not touched by it.
struct Client::Impl {
  ClientOptions options;
  std::vector<std::shared_ptr<Interceptor>> interceptors;
  SoupSession* session = nullptr;

  Impl();
  ~Impl() {
    soup_session_abort(session);
    g_object_unref(session);
  }
};

namespace {

// Requests name their callback by number because their extras are JSON and can't hold a function.
// The map has no lock, so it belongs to the main thread; readsOffMain keeps a request with a
// progress id away from the network thread for that reason.
std::map<std::uint64_t, ReceiveProgress>& progressSinks() {
  static std::map<std::uint64_t, ReceiveProgress> sinks;
  return sinks;
}

// Same scheme as progressSinks, without a lock either. openSink copies the shared_ptr into the
// writer, so removing an observer here stops later downloads from finding it but leaves a running
// one with its observer.
std::map<std::uint64_t, std::shared_ptr<BodyFileObserver>>& bodyObservers() {
  static std::map<std::uint64_t, std::shared_ptr<BodyFileObserver>> observers;
  return observers;
}

}  // namespace

std::uint64_t addReceiveProgress(ReceiveProgress progress) {
  // Counted up before use, so the first id is 1 and 0 stays free to mean "no progress" in
  // Exchange::progressId.
  static std::uint64_t next = 0;
  progressSinks().emplace(++next, std::move(progress));
  return next;
}

// Takes effect at once, even for a download under way, since reportProgress looks the id up again
// for each chunk.
void removeReceiveProgress(std::uint64_t id) { progressSinks().erase(id); }

std::uint64_t addBodyObserver(std::shared_ptr<BodyFileObserver> observer) {
  static std::uint64_t next = 0;
  bodyObservers().emplace(++next, std::move(observer));
  return next;
}

void removeBodyObserver(std::uint64_t id) { bodyObservers().erase(id); }

namespace {

using std::chrono::milliseconds;

std::string gerrorText(const GError* e) { return e && e->message ? e->message : ""; }

// One request on the wire: owns the message, the body stream and the phase timer. Whoever holds
// the ExchangePtr owns it: the pending asynchronous call carries it as its user data and its
// callback takes it back, so it dies with the callback that hands its result to the completer.
// The signal handlers, the timer and the cancel hook only borrow it; the destructor removes them.
struct Exchange;
using ExchangePtr = std::unique_ptr<Exchange>;

// Atomic because an Exchange is made on the main thread but may be destroyed on the network
// thread.
std::atomic<std::size_t> liveExchanges{0};

struct Exchange {
  Completer<Response> completer;
  Request request;
  SoupMessage* msg = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  GInputStream* stream = nullptr;
  std::shared_ptr<BodyFileWriter> sink;  // the body file of a streamed 2xx download
  char* filling = nullptr;                // the sink's buffer being read into, and its bytes so far
  std::size_t filled = 0;
  std::int64_t received = 0;
  // Stays -1 unless the answer carries a Content-Length. openSink and the progress callback both
  // see that value, so -1 must keep meaning "length unknown" and not "empty".
  std::int64_t announced = -1;
  std::uint64_t progressId = 0;
  Response response;
  GMainContext* context = nullptr;  // where its callbacks and timers run; none: the main loop's
  guint timer = 0;
  guint totalTimer = 0;
  // Set by the phase timer before it cancels. Without it failFromGError could not tell a timeout
  // from the caller's own cancel, as both come back as G_IO_ERROR_CANCELLED.
  std::optional<FailureKind> timedOut;
  bool totalTimedOut = false;
  milliseconds connectTimeout{0}, sendTimeout{0}, receiveTimeout{0}, totalTimeout{0};
  // Counts body bytes; 0 means no cap.
  std::size_t maxBodyBytes = 0;
  bool headersWritten = false;
  // Tells failFromGError whether a timeout reported by the socket hit while connecting or while
  // waiting for the answer.
  bool bodyWritten = false;
  // Set by applyBody for held, multipart and raw bodies. A JSON body leaves it 0, and transport
  // then connects no send progress.
  std::int64_t bodyTotal = 0;
  std::int64_t bodySent = 0;
  std::int64_t sendProgressId = 0;
  Subscription cancelSubscription;

  Exchange() { ++liveExchanges; }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  // The subscription, the timers and the signal handlers hold bare pointers to this object or its
  // cancellable, so they are taken away before anything they point to is released. The sink goes
  // last, with the members; its destructor waits for the writing thread, and a half-filled buffer
  // in filling is part of the writer's storage and needs no release here.
  ~Exchange() {
    --liveExchanges;
    cancelSubscription.cancel();
    disarm();
    if (totalTimer) removeSource(totalTimer);
    if (msg) {
      g_signal_handlers_disconnect_by_data(msg, this);
      g_object_unref(msg);
    }
    if (stream) g_object_unref(stream);
    g_object_unref(cancellable);
  }

  // Timers on the exchange's own context (g_timeout_add and g_source_remove know only the main one).
  guint addTimeout(guint ms, GSourceFunc fn, gpointer data, GDestroyNotify notify) {
    GSource* source = g_timeout_source_new(ms);
    g_source_set_callback(source, fn, data, notify);
    // Attaching takes a reference of its own, so ours can be dropped right after. A null context
    // means the default main context, both here and in removeSource.
    const guint id = g_source_attach(source, context);
    g_source_unref(source);
    return id;
  }
  void removeSource(guint id) {
    if (GSource* source = g_main_context_find_source_by_id(context, id)) g_source_destroy(source);
  }

  void disarm() {
    if (timer) removeSource(timer);
    timer = 0;
  }

  // Starts the limit of the current phase; a zero limit means none.
  void arm(milliseconds limit, FailureKind kind) {
    // One timer serves all phases, so each call replaces the limit before it. Called again for
    // each chunk, the receive limit bounds the silence between chunks and not the whole body: at
    // 30000 ms, chunks 20 seconds apart can go on for an hour.
    disarm();
    if (limit.count() <= 0) return;
    // Belongs to the timer's source, whose destroy notify deletes it, whether the timer fired or
    // was removed first.
    struct Fire {
      Exchange* ex;
      FailureKind kind;
    };
    timer = addTimeout(
        static_cast<guint>(limit.count()),
        [](gpointer data) -> gboolean {
          auto* f = static_cast<Fire*>(data);
          // The source goes away when this callback returns, so its id is forgotten here and a
          // later disarm doesn't look for it.
          f->ex->timer = 0;
          f->ex->timedOut = f->kind;
          // Only asks the pending call to stop. The Exchange is still owned by that call, whose
          // callback then reports the failure and frees it.
          g_cancellable_cancel(f->ex->cancellable);
          return G_SOURCE_REMOVE;
        },
        new Fire{this, kind}, [](gpointer data) { delete static_cast<Fire*>(data); });
  }

  // Armed once as the request goes out and left alone by disarm, so it spans connecting,
  // redirects, the body and the wait for the file. The source borrows this object and has nothing
  // to free, hence the null notify; the destructor removes it.
  void armTotal() {
    if (totalTimeout.count() <= 0) return;
    totalTimer = addTimeout(
        static_cast<guint>(totalTimeout.count()),
        [](gpointer data) -> gboolean {
          auto* ex = static_cast<Exchange*>(data);
          ex->totalTimer = 0;
          ex->totalTimedOut = true;
          g_cancellable_cancel(ex->cancellable);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

  void failTooLarge() {
    fail(FailureKind::unknown, "The answer is larger than " + std::to_string(maxBodyBytes) + " bytes");
  }

  // The cap itself still fits: with maxBodyBytes 1000, a body of 1000 bytes passes and one of 1001
  // fails.
  bool overCap(std::uint64_t bytes) const { return maxBodyBytes > 0 && bytes > maxBodyBytes; }

  // Settles the awaiter's result, so a caller must return right after it and let its ExchangePtr
  // go. A response is given only by finishBody, where the server did answer.
  void fail(FailureKind kind, std::string message, std::string error = {}, std::optional<Response> resp = std::nullopt) {
    completer.fail(RequestFailure(request, std::move(resp), kind, std::move(message), std::move(error)));
  }

  void failFromGError(const GError* e) {
    // Three causes share this code. The total limit is asked first, then the phase limit, and what
    // remains is the caller's cancel.
    if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      if (totalTimedOut) {
        fail(FailureKind::receiveTimeout,
             "The request did not finish within " + std::to_string(totalTimeout.count()) + " ms");
      } else if (timedOut) {
        // Picks the limit of the phase that ran out, so a receive limit of 30000 gives "Receiving
        // the response timed out after 30000 ms".
        const long long ms = *timedOut == FailureKind::connectionTimeout ? connectTimeout.count()
                             : *timedOut == FailureKind::sendTimeout     ? sendTimeout.count()
                                                                         : receiveTimeout.count();
        const char* what = *timedOut == FailureKind::connectionTimeout ? "The connection timed out"
                           : *timedOut == FailureKind::sendTimeout     ? "Sending the request timed out"
                                                                       : "Receiving the response timed out";
        fail(*timedOut, std::string(what) + " after " + std::to_string(ms) + " ms");
      } else {
        fail(FailureKind::cancelled, "The request was cancelled", gerrorText(e));
      }
      return;
    }
    if (e->domain == G_TLS_ERROR) {
      if (e->code == G_TLS_ERROR_BAD_CERTIFICATE) {
        fail(FailureKind::badCertificate, "The server's TLS certificate was not accepted", gerrorText(e));
      } else {
        fail(FailureKind::connectionError, "TLS handshake failed", gerrorText(e));
      }
      return;
    }
    if (e->domain == G_RESOLVER_ERROR) {
      fail(FailureKind::connectionError, "Failed host lookup", gerrorText(e));
      return;
    }
    if (e->domain == G_IO_ERROR) {
      switch (e->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
          fail(FailureKind::connectionError, "Connection refused", gerrorText(e));
          return;
        // Comes from the socket and not from the timers above, which show up as a cancel. Once the
        // request body is out, the wait was for the answer, so it counts as a receive timeout.
        case G_IO_ERROR_TIMED_OUT:
          fail(bodyWritten ? FailureKind::receiveTimeout : FailureKind::connectionTimeout, "Connection timed out",
               gerrorText(e));
          return;
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_HOST_UNREACHABLE:
          fail(FailureKind::connectionError, "Network is unreachable", gerrorText(e));
          return;
        case G_IO_ERROR_CONNECTION_CLOSED:  // also G_IO_ERROR_BROKEN_PIPE
          fail(FailureKind::connectionError, "Connection reset", gerrorText(e));
          return;
        default:
          break;
      }
    }
    if (e->domain == SOUP_SESSION_ERROR) {
      fail(FailureKind::unknown, "The server's answer could not be read", gerrorText(e));
      return;
    }
    // Also reached from the switch above for the GIO codes it doesn't name.
    fail(FailureKind::connectionError, "The connection failed", gerrorText(e));
  }

  // For the waits on the writer, where no read is pending that would return the cancel as an
  // error. It makes the same GError a cancelled read would give, so timeouts and cancels get the
  // same kind and text on both paths.
  void failCancelledIfSo() {
    GError* err = nullptr;
    if (g_cancellable_set_error_if_cancelled(cancellable, &err)) {
      failFromGError(err);
      g_error_free(err);
    }
  }

  // The body file's writes all done: fails when one of them did, or when the call was cancelled
  // meanwhile, else finishes.
  static void finishSink(ExchangePtr self) {
    // The network is done, so the receive limit must not run while the disk catches up. The total
    // limit goes on.
    self->disarm();
    auto writer = self->sink;
    // A std::function must be copyable, which a captured unique_ptr would prevent, so the bare
    // pointer travels and the callback takes ownership again at once.
    Exchange* ex = self.release();
    writer->finish([ex](std::optional<std::string> failure) {
      ExchangePtr owned(ex);
      // Runs on the exchange's context after the file was closed, so the writer can be let go
      // before the result is handed on.
      owned->sink.reset();
      owned->response.bodyInFile = true;
      if (failure) return owned->fail(FailureKind::unknown, "The download could not be written", *failure);
      if (g_cancellable_is_cancelled(owned->cancellable)) return owned->failCancelledIfSo();
      owned->finishBody();
    });
  }

  // The common end of both body paths: copies status, reason and headers out of the message, then
  // decides between an answer and a failure. For a body streamed to a file, response.body is empty
  // here.
  void finishBody() {
    disarm();
    response.status = static_cast<int>(soup_message_get_status(msg));
    if (const char* r = soup_message_get_reason_phrase(msg)) response.reason = r;
    soup_message_headers_foreach(
        soup_message_get_response_headers(msg),
        [](const char* name, const char* value, gpointer data) {
          auto& h = static_cast<Response*>(data)->headers;
          // Repeated headers are joined into one value in the order they came: "Vary: A" and
          // "Vary: B" become "A, B".
          auto it = h.find(name);
          if (it == h.end()) h.emplace(name, value);
          else it->second += std::string(", ") + value;
        },
        &response);
    // A failure's body is read either way: it carries the server's error message.
    const auto answer = request.extras.find(kAnswerStatusExtra);
    // A request may name one status outside 2xx that it takes as a normal answer. With 404 in the
    // extra, a 404 completes the call, while a 500 still fails it.
    const bool answered = answer != request.extras.end() && answer->is_number_integer() &&
                          answer->get<int>() == response.status;
    const bool failed = (response.status < 200 || response.status > 299) && !answered;
    if (request.responseType == ResponseType::json || failed) response.data = json::parseOrNull(response.body);
    if (failed) {
      std::string text = "The server answered " + std::to_string(response.status);
      if (!response.reason.empty()) text += " " + response.reason;
      fail(FailureKind::badResponse, text, {}, std::move(response));
      return;
    }
    completer.complete(std::move(response));
  }

  // Reads one chunk of up to 64 KB and calls itself from the callback until the body ends.
  // Ownership moves into the pending read through release, and a callback that returns without
  // passing the Exchange on destroys it.
  static void readNext(ExchangePtr self) {
    if (self->sink) return readIntoSink(std::move(self));
    Exchange* ex = self.release();
    g_input_stream_read_bytes_async(
        ex->stream, 64 * 1024, G_PRIORITY_DEFAULT, ex->cancellable,
        [](GObject* src, GAsyncResult* res, gpointer data) {
          ExchangePtr ex(static_cast<Exchange*>(data));
          GError* err = nullptr;
          GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &err);
          // Null is an error; the end of the body is a valid but empty GBytes, handled below.
          if (!bytes) {
            ex->failFromGError(err);
            g_error_free(err);
            return;
          }
          gsize n = 0;
          const auto* p = static_cast<const char*>(g_bytes_get_data(bytes, &n));
          if (n == 0) {
            g_bytes_unref(bytes);
            ex->finishBody();
            return;
          }
          // Checked before the chunk is kept, because a body without a Content-Length got past the
          // check in onSent.
          if (ex->overCap(static_cast<std::uint64_t>(ex->received) + n)) {
            g_bytes_unref(bytes);
            ex->failTooLarge();
            return;
          }
          ex->received += static_cast<std::int64_t>(n);
          ex->arm(ex->receiveTimeout, FailureKind::receiveTimeout);
          ex->response.body.append(p, n);
          g_bytes_unref(bytes);
          ex->reportProgress();
          readNext(std::move(ex));
        },
        ex);
  }

  // A streamed download: reads go straight into a free buffer of the body file's writer; a full
  // one is handed over and written on the writer's thread while the next reads already wait on
  // the socket.
  static void readIntoSink(ExchangePtr self) {
    // Asked before each read, as writes fail on another thread: a full disk then ends the download
    // without fetching the rest.
    if (auto failure = self->sink->failure())
      return self->fail(FailureKind::unknown, "The download could not be written", *failure);
    // A buffer is kept over several reads until it is full. After a first read of 100 KB the next
    // one starts at that offset with 156 KB of room.
    if (!self->filling) {
      self->filling = self->sink->takeBuffer();
      self->filled = 0;
    }
    if (!self->filling) {
      // All buffers are waiting for the disk, so reading pauses until one comes back. This copy
      // keeps hold of the writer once self has given up the Exchange.
      auto writer = self->sink;
      Exchange* ex = self.release();
      writer->whenBufferFree([ex] {
        ExchangePtr owned(ex);
        // No read was pending during the wait, so a cancel or a timeout that struck meanwhile is
        // noticed here.
        if (g_cancellable_is_cancelled(owned->cancellable)) return owned->failCancelledIfSo();
        readIntoSink(std::move(owned));
      });
      return;
    }
    Exchange* ex = self.release();
    g_input_stream_read_async(
        ex->stream, ex->filling + ex->filled, BodyFileWriter::kBufferBytes - ex->filled, G_PRIORITY_DEFAULT,
        ex->cancellable,
        [](GObject* src, GAsyncResult* res, gpointer data) {
          ExchangePtr ex(static_cast<Exchange*>(data));
          GError* err = nullptr;
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(src), res, &err);
          if (n < 0) {
            ex->failFromGError(err);
            g_error_free(err);
            return;
          }
          if (n == 0) {
            // Hands over the last, partly filled buffer. When the body ended exactly on a buffer's
            // edge, filled is 0 and push only puts the buffer back. The exchange clears filling
            // because the buffer is the writer's from here on.
            ex->sink->push(std::exchange(ex->filling, nullptr), ex->filled);
            finishSink(std::move(ex));
            return;
          }
          if (ex->overCap(static_cast<std::uint64_t>(ex->received) + static_cast<std::uint64_t>(n))) {
            // Destroying the Exchange stops the writer without writing what is still queued; the
            // file keeps the part already written.
            ex->failTooLarge();
            return;
          }
          ex->received += n;
          ex->filled += static_cast<std::size_t>(n);
          ex->arm(ex->receiveTimeout, FailureKind::receiveTimeout);
          if (ex->filled == BodyFileWriter::kBufferBytes) ex->sink->push(std::exchange(ex->filling, nullptr), ex->filled);
          // Progress counts the bytes off the wire; the file follows within the writer's buffers.
          ex->reportProgress();
          readIntoSink(std::move(ex));
        },
        ex);
  }

  void reportProgress() {
    if (progressId == 0) return;
    auto& sinks = progressSinks();
    auto it = sinks.find(progressId);
    if (it == sinks.end()) return;
    auto report = it->second;  // the callback may remove itself
    report(received, announced);
  }

  // Opens the body file of a 2xx answer when the request streams to disk; false after failing.
  bool openSink() {
    const guint status = soup_message_get_status(msg);
    const auto file = request.extras.find(kBodyFileExtra);
    // True without a sink means the body is kept in memory. Answers outside 2xx go that way too,
    // so that finishBody can read the server's error message and no error page lands in the file.
    if (file == request.extras.end() || !file->is_string() || status < 200 || status > 299) return true;
    // A body announced as smaller than this threshold stays in memory. With 65536 set, 1000 bytes
    // stay in memory and 65536 go to the file, as does a body of unknown length.
    if (const auto from = request.extras.find(kBodyFileFromExtra);
        from != request.extras.end() && from->is_number_unsigned() && announced >= 0 &&
        static_cast<std::uint64_t>(announced) < from->get<std::uint64_t>())
      return true;
    const std::string path = file->get<std::string>();
    std::shared_ptr<BodyFileObserver> observer;
    if (auto id = request.extras.find(kBodyObserverExtra); id != request.extras.end() && id->is_number_unsigned()) {
      auto it = bodyObservers().find(id->get<std::uint64_t>());
      if (it != bodyObservers().end()) observer = it->second;
    }
    // A resumed file grows only by the range it asked for; any other answer is the whole body.
    const bool resume = request.extraIsTrue(kBodyFileResumeExtra);
    const bool append = resume && status == 206;
    // A new download must create its file: O_EXCL fails if the path exists. A resumed one appends
    // to a 206 answer and empties the file for other 2xx answers. O_NOFOLLOW refuses a symbolic
    // link at the path, and mode 0600 keeps a created file to its owner.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (!resume ? O_EXCL : append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
      fail(FailureKind::unknown, "The download file could not be created", std::strerror(errno));
      return false;
    }
    // The file starts again from its first byte, so the observer must drop what it gathered before
    // the writer reports anything new.
    if (observer && resume && !append) observer->restart();
    // The writer takes over fd. Its continuations must run on the thread that runs the read
    // callbacks: the network thread has pushed its own context as default, while the main thread
    // has none and gets the main one.
    sink = std::make_shared<BodyFileWriter>(fd,
                                            g_main_context_get_thread_default() ? g_main_context_get_thread_default()
                                                                                : g_main_context_default(),
                                            std::move(observer));
    return true;
  }

  // Called once the answer's headers are in. Takes the Exchange back from the send, settles
  // whether the body goes to memory or a file, and starts the reading.
  static void onSent(GObject* src, GAsyncResult* res, gpointer data) {
    ExchangePtr ex(static_cast<Exchange*>(data));
    GError* err = nullptr;
    GInputStream* s = soup_session_send_finish(SOUP_SESSION(src), res, &err);
    if (!s) {
      ex->failFromGError(err);
      g_error_free(err);
      return;
    }
    ex->stream = s;
    // A body announced larger than the cap is refused before any of it is read.
    const goffset announced = soup_message_headers_get_content_length(soup_message_get_response_headers(ex->msg));
    if (announced > 0 && ex->overCap(static_cast<std::uint64_t>(announced))) {
      ex->failTooLarge();
      return;
    }
    const auto encoding = soup_message_headers_get_encoding(soup_message_get_response_headers(ex->msg));
    if (encoding == SOUP_ENCODING_CONTENT_LENGTH) ex->announced = announced;
    // openSink has already failed the call here, so returning just drops the Exchange.
    if (!ex->openSink()) return;
    // A body kept in memory takes its announced length at once: grown chunk by chunk, a body of
    // tens of MB is copied on every doubling and briefly held twice.
    if (!ex->sink && ex->announced > 0) ex->response.body.reserve(static_cast<std::size_t>(ex->announced));
    ex->arm(ex->receiveTimeout, FailureKind::receiveTimeout);
    readNext(std::move(ex));
  }
};

// Fills in the scheme's default, so that in sameOrigin an https address without a port equals the
// same one with 443.
int portOf(GUri* uri) {
  const int port = g_uri_get_port(uri);
  if (port > 0) return port;
  return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 ? 443 : 80;
}

// Scheme, host and port must all match, and a missing host matches nothing. A step from http to
// https on one host therefore counts as another origin.
bool sameOrigin(GUri* a, GUri* b) {
  const char* ha = g_uri_get_host(a);
  const char* hb = g_uri_get_host(b);
  return ha && hb && g_ascii_strcasecmp(g_uri_get_scheme(a), g_uri_get_scheme(b)) == 0 &&
         g_ascii_strcasecmp(ha, hb) == 0 && portOf(a) == portOf(b);
}

// Attaches the first body found, in the order held, multipart, JSON, raw. It throws when one can't
// be opened, which transport turns into a failed task.
void applyBody(Exchange& ex, SoupMessage* msg, const Request& r) {
  if (auto held = r.extras.find(kHeldBodyExtra); held != r.extras.end() && held->is_number_integer()) {
    goffset length = 0;
    GInputStream* stream = openHeldBodyStream(held->get<std::int64_t>(), &length);
    if (!stream) throw std::runtime_error("the request body is gone");
    // Setting a body also sets the message's Content-Type, so the request's own value is passed
    // along here or it would be lost.
    auto it = r.headers.find("Content-Type");
    const std::string type = it != r.headers.end() ? it->second : "application/octet-stream";
    soup_message_set_request_body(msg, type.c_str(), stream, length);
    g_object_unref(stream);
    ex.bodyTotal = length;
  } else if (r.multipart) {
    auto body = buildMultipartStream(*r.multipart);  // throws RequestFailure-free runtime_error
    soup_message_set_request_body(msg, body.contentType.c_str(), body.stream, body.length);
    g_object_unref(body.stream);
    ex.bodyTotal = body.length;
  } else if (r.jsonBody) {
    const std::string text = r.jsonBody->dump();
    // Copies the text, which is gone when this branch ends.
    GBytes* b = g_bytes_new(text.data(), text.size());
    soup_message_set_request_body_from_bytes(msg, "application/json", b);
    g_bytes_unref(b);
  } else if (r.rawBody) {
    auto it = r.headers.find("Content-Type");
    const std::string type = it != r.headers.end() ? it->second : "application/octet-stream";
    // libsoup reads the request's own buffer, kept alive by a reference the bytes hold.
    auto* hold = new std::shared_ptr<const std::string>(r.rawBody);
    GBytes* b = g_bytes_new_with_free_func((*hold)->data(), (*hold)->size(),
                                           [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, hold);
    soup_message_set_request_body_from_bytes(msg, type.c_str(), b);
    g_bytes_unref(b);
    ex.bodyTotal = static_cast<std::int64_t>(r.rawBody->size());
  }
}

SoupSession* newSession() {
  // No session user agent: libsoup would overwrite a request's own one with it. Six
  // connections per host: an upload keeps two busy (a chunk acknowledged, the next on the
  // wire), and the other calls must not queue behind it.
  return soup_session_new_with_options("timeout", 0u, "idle-timeout", 60u, "max-conns-per-host", 6, nullptr);
}

// Plain reads (a GET or HEAD without progress reports, observers or a cancel token) go out and
// come back on a thread of their own: the session's I/O, the answer's reading and its file
// writes then never take turns of the main loop, which only builds the request and takes the
// result. Started with the first such read, it lives as long as the process.
struct NetworkThread {
  GMainContext* context = g_main_context_new();
  SoupSession* session = nullptr;

  // The static's initialiser runs once, even with several first callers, and returns only when the
  // session exists, so net.session is never read as null.
  static NetworkThread& get() {
    static NetworkThread* net = [] {
      auto* n = new NetworkThread;  // never destroyed: the thread runs until the process ends
      static std::mutex m;  // outlive the start: the thread still holds them as this returns
      static std::condition_variable cv;
      static bool ready = false;
      std::thread([n] {
        // Must come before newSession: libsoup ties a session to the context that is the thread's
        // default when it is created.
        g_main_context_push_thread_default(n->context);
        SoupSession* session = newSession();
        GMainLoop* loop = g_main_loop_new(n->context, FALSE);
        {
          std::lock_guard lock(m);
          n->session = session;
          ready = true;
          cv.notify_all();
        }
        g_main_loop_run(loop);
      }).detach();
      std::unique_lock lock(m);
      // The predicate covers a thread that was ready before this wait began, whose notification
      // nobody would have heard.
      cv.wait(lock, [&] { return ready; });
      return n;
    }();
    return *net;
  }
};

// Decides which session carries the request. Whatever reaches back into main-loop state, including
// a cancel token that can fire, keeps it on the main loop.
bool readsOffMain(const Request& r, const Exchange& ex) {
  if (r.method != Method::get && r.method != Method::head) return false;
  if (r.jsonBody || r.rawBody || r.multipart || r.extras.contains(kHeldBodyExtra)) return false;
  // Progress reports and observers are called where their owners live, on the main loop.
  if (ex.progressId != 0 || r.extras.contains(kBodyObserverExtra) || r.extras.contains(kSendProgressExtra)) return false;
  return !r.cancel.canBeCancelled();
}

// Gives back a task in all its early exits too, already failed, so runPipeline meets refusals and
// network errors in the same way.
Task<Response> transport(const std::shared_ptr<Client::Impl>& impl, const Request& request) {
  auto ex = std::make_unique<Exchange>();
  ex->request = request;
  // Taken first, since the Exchange belongs to the pending call once sent and may be gone before
  // this task is awaited.
  Task<Response> task = ex->completer.task();
  const auto& o = impl->options;
  ex->connectTimeout = request.connectTimeout.value_or(o.connectTimeout);
  ex->sendTimeout = request.sendTimeout.value_or(o.sendTimeout);
  ex->receiveTimeout = request.receiveTimeout.value_or(o.receiveTimeout);
  ex->totalTimeout = request.totalTimeout.value_or(o.totalTimeout);
  ex->maxBodyBytes = request.maxBodyBytes.value_or(o.maxBodyBytes);
  if (auto id = request.extras.find(kReceiveProgressExtra); id != request.extras.end() && id->is_number_unsigned())
    ex->progressId = id->get<std::uint64_t>();

  if (request.cancel.isCancelled()) {
    ex->fail(FailureKind::cancelled, "The request was cancelled");
    return task;
  }
  const std::string url = request.fullUrl();
  // A path of a server's or a peer's choosing would otherwise be resolved to another one, with
  // whatever credential the request carries.
  if (hasDotSegment(url)) {
    ex->fail(FailureKind::unknown, "The request URL has a dot segment");
    return task;
  }
  ex->msg = soup_message_new(methodName(request.method), url.c_str());
  if (!ex->msg) {
    ex->fail(FailureKind::unknown, "Invalid request URL");
    return task;
  }
  SoupMessageHeaders* h = soup_message_get_request_headers(ex->msg);
  // Client-wide headers fill in only names the request doesn't set itself.
  for (const auto& [k, v] : o.headers) {
    if (request.headers.find(k) == request.headers.end()) soup_message_headers_replace(h, k.c_str(), v.c_str());
  }
  for (const auto& [k, v] : request.headers) soup_message_headers_replace(h, k.c_str(), v.c_str());
  if (!soup_message_headers_get_one(h, "User-Agent")) soup_message_headers_replace(h, "User-Agent", "Vantrel/" VANTREL_VERSION);
  if (request.range) {
    // Start 100 and end 199 give "bytes=100-199"; without an end it is "bytes=100-", the rest of
    // the file. Set after the headers, it replaces a Range given among them.
    std::string range = "bytes=" + std::to_string(request.range->start) + "-";
    if (request.range->end) range += std::to_string(*request.range->end);
    soup_message_headers_replace(h, "Range", range.c_str());
  }
  try {
    applyBody(*ex, ex->msg, request);
  } catch (const std::exception& e) {
    ex->fail(FailureKind::unknown, "The request body could not be prepared", e.what());
    return task;
  }

  g_signal_connect(ex->msg, "wrote-headers", G_CALLBACK(+[](SoupMessage*, gpointer data) {
                     auto* ex = static_cast<Exchange*>(data);
                     // The signal comes again when libsoup resends the message, as after a
                     // redirect; only the first one moves on to the send phase.
                     if (ex->headersWritten) return;
                     ex->headersWritten = true;
                     // Before this request's body starts: from the second request of the
                     // process on, a held body then goes out in large writes.
                     if (!ex->context) useLargeHeldBodyWrites();
                     // The connect limit ends here, so it has covered the wait for a free
                     // connection, the host lookup and the TLS handshake as well.
                     ex->arm(ex->sendTimeout, FailureKind::sendTimeout);
                   }),
                   ex.get());
  g_signal_connect(ex->msg, "wrote-body", G_CALLBACK(+[](SoupMessage*, gpointer data) {
                     auto* ex = static_cast<Exchange*>(data);
                     ex->bodyWritten = true;
                     ex->arm(ex->receiveTimeout, FailureKind::receiveTimeout);
                   }),
                   ex.get());
  if (auto it = request.extras.find(kSendProgressExtra);
      it != request.extras.end() && it->is_number_integer() && ex->bodyTotal > 0) {
    ex->sendProgressId = it->get<std::int64_t>();
    g_signal_connect(ex->msg, "wrote-body-data", G_CALLBACK(+[](SoupMessage*, guint chunk, gpointer data) {
                       auto* ex = static_cast<Exchange*>(data);
                       // Capped because a body sent a second time is counted again: at 900 of
                       // 1000, another 200 reports 1000 and not 1100.
                       ex->bodySent = std::min(ex->bodyTotal, ex->bodySent + static_cast<std::int64_t>(chunk));
                       reportSendProgress(ex->sendProgressId, ex->bodySent, ex->bodyTotal);
                     }),
                     ex.get());
  }
  if (request.cancel.canBeCancelled()) {
    // The hook holds the cancellable without a reference; the destructor cancels the subscription
    // before releasing it.
    ex->cancelSubscription =
        request.cancel.onCancel([cancellable = ex->cancellable] { g_cancellable_cancel(cancellable); });
  }
  // Redirects stay on the request's origin: a Location elsewhere is not followed, and the 3xx
  // answer fails the call like any other non-2xx status.
  g_signal_connect(ex->msg, "got-headers", G_CALLBACK(+[](SoupMessage* msg, gpointer) {
                     if (!SOUP_STATUS_IS_REDIRECTION(soup_message_get_status(msg))) return;
                     const char* location = soup_message_headers_get_one(soup_message_get_response_headers(msg), "Location");
                     if (!location) return;
                     // Resolves a relative Location against the current address, so "/new" stays
                     // on the origin. A target that can't be parsed comes back null and is not
                     // followed either. The flag works because this handler runs before libsoup
                     // acts on the redirect.
                     GUri* target = g_uri_parse_relative(soup_message_get_uri(msg), location,
                                                         static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
                     if (!target || !sameOrigin(target, soup_message_get_uri(msg))) {
                       soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
                     }
                     if (target) g_uri_unref(target);
                   }),
                   ex.get());
  if (readsOffMain(request, *ex)) {
    auto& net = NetworkThread::get();
    // Set before any timer is armed, as addTimeout attaches to this context.
    ex->context = net.context;
    // From here the network thread owns the Exchange and nothing on this side may touch it. The
    // timers are armed over there, so they can't fire before the send has started.
    platform::postToContext(net.context, [inFlight = ex.release(), session = net.session] {
      inFlight->arm(inFlight->connectTimeout, FailureKind::connectionTimeout);
      inFlight->armTotal();
      soup_session_send_async(session, inFlight->msg, G_PRIORITY_DEFAULT, inFlight->cancellable, &Exchange::onSent,
                              inFlight);
    });
    return task;
  }
  ex->arm(ex->connectTimeout, FailureKind::connectionTimeout);
  ex->armTotal();
  Exchange* inFlight = ex.release();
  soup_session_send_async(impl->session, inFlight->msg, G_PRIORITY_DEFAULT, inFlight->cancellable, &Exchange::onSent,
                          inFlight);
  return task;
}

// Takes impl and request by value because a coroutine keeps its parameters across suspensions,
// while references could outlive what they name.
Task<Response> runPipeline(std::shared_ptr<Client::Impl> impl, Request request) {
  if (request.baseUrl.empty()) request.baseUrl = impl->options.baseUrl;
  // A copy, so adding or clearing interceptors while this call is suspended doesn't disturb the
  // loops.
  const auto interceptors = impl->interceptors;
  // Kept outside the try blocks because co_await is not allowed inside a catch handler, and
  // onError must be awaited.
  std::optional<RequestFailure> failure;
  try {
    // Tasks are created outside co_await expressions (GCC 12 mishandles by-value arguments
    // there when the awaited task fails).
    for (const auto& ic : interceptors) {
      auto step = ic->onRequest(request);
      co_await std::move(step);
    }
  } catch (const RequestFailure& f) {
    // The remaining onRequest steps and the sending are skipped, yet all interceptors get their
    // onError turn. Exceptions of other types leave the pipeline directly.
    failure = f;
  }
  if (!failure) {
    try {
      auto sent = transport(impl, request);
      Response r = co_await std::move(sent);
      // A RequestFailure thrown here also goes through the onError round, as if the request had
      // failed.
      for (const auto& ic : interceptors) ic->onResponse(request, r);
      co_return r;
    } catch (const RequestFailure& f) {
      failure = f;
    }
  }
  // The first interceptor that returns a response ends the call with it, and onResponse is not run
  // for it. One that throws a RequestFailure replaces the failure the next one sees, and the last
  // one thrown reaches the caller.
  for (const auto& ic : interceptors) {
    try {
      auto handled = ic->onError(*failure);
      co_return co_await std::move(handled);
    } catch (const RequestFailure& f) {
      failure = f;
    }
  }
  throw *failure;
}

}  // namespace

Client::Impl::Impl() : session(newSession()) {}

Client::Client(ClientOptions options) : impl_(std::make_shared<Impl>()) { impl_->options = std::move(options); }
Client::~Client() = default;

// Timeouts, caps and headers are read when transport runs, so a change here also reaches calls
// still waiting in an interceptor's onRequest.
ClientOptions& Client::options() { return impl_->options; }
const ClientOptions& Client::options() const { return impl_->options; }
void Client::addInterceptor(std::shared_ptr<Interceptor> interceptor) { impl_->interceptors.push_back(std::move(interceptor)); }
void Client::clearInterceptors() { impl_->interceptors.clear(); }

Task<Response> Client::send(Request request) { return runPipeline(impl_, std::move(request)); }

// Copies the options into a request without a body; post, put, patch and postMultipart add theirs
// afterwards.
Request Client::makeRequest(Method method, std::string path, RequestOptions o) const {
  Request r;
  r.method = method;
  r.baseUrl = impl_->options.baseUrl;
  r.path = std::move(path);
  r.query = std::move(o.query);
  r.headers = std::move(o.headers);
  // Extras that are not a JSON object, such as null or a string, are replaced by an empty one.
  r.extras = o.extras.is_object() ? std::move(o.extras) : nlohmann::json::object();
  r.connectTimeout = o.connectTimeout;
  r.sendTimeout = o.sendTimeout;
  r.receiveTimeout = o.receiveTimeout;
  r.totalTimeout = o.totalTimeout;
  r.maxBodyBytes = o.maxBodyBytes;
  r.range = o.range;
  r.responseType = o.responseType;
  r.cancel = o.cancel;
  return r;
}

Task<Response> Client::get(std::string path, RequestOptions o) { return send(makeRequest(Method::get, std::move(path), std::move(o))); }
Task<Response> Client::head(std::string path, RequestOptions o) {
  return send(makeRequest(Method::head, std::move(path), std::move(o)));
}
Task<Response> Client::del(std::string path, RequestOptions o) { return send(makeRequest(Method::del, std::move(path), std::move(o))); }

Task<Response> Client::post(std::string path, std::optional<nlohmann::json> body, RequestOptions o) {
  auto r = makeRequest(Method::post, std::move(path), std::move(o));
  r.jsonBody = std::move(body);
  return send(std::move(r));
}
Task<Response> Client::put(std::string path, std::optional<nlohmann::json> body, RequestOptions o) {
  auto r = makeRequest(Method::put, std::move(path), std::move(o));
  r.jsonBody = std::move(body);
  return send(std::move(r));
}
Task<Response> Client::patch(std::string path, std::optional<nlohmann::json> body, RequestOptions o) {
  auto r = makeRequest(Method::patch, std::move(path), std::move(o));
  r.jsonBody = std::move(body);
  return send(std::move(r));
}
Task<Response> Client::postMultipart(std::string path, MultipartBody body, RequestOptions o) {
  auto r = makeRequest(Method::post, std::move(path), std::move(o));
  // Shared, so the copy of the request that transport stores in the Exchange doesn't duplicate the
  // parts.
  r.multipart = std::make_shared<MultipartBody>(std::move(body));
  return send(std::move(r));
}

// Counts exchanges on both sessions, from their creation in transport until the callback that
// settled them lets go.
std::size_t exchangesInFlight() { return liveExchanges.load(); }

}  // namespace platform::http
