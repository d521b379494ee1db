/*
 * Fetches a web page with GET and, unless the options switch it off, checks the address of every
 * hop both after the lookup and once connected. PublicWebClient::get follows redirects itself: a
 * round parses the URL, looks up the host, sends the message, then either starts again with the
 * new target or reads the body up to a cap. A Hop holds one round's message, cancellable and
 * timer, and its failure method turns a cancelled operation back into the reason for it. lookUp,
 * sendMessage and readChunk wrap GIO callbacks as Tasks that the loop awaits.
 */
#include "platform/http/public_fetch.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/async/completer.h"

namespace platform::http {

namespace {

using std::chrono::milliseconds;

// Expects the four address bytes in network order, so b[0] is the first number of the dotted form.
bool nonPublicV4(const std::uint8_t* b) {
  const std::uint8_t a = b[0], c = b[1];
  if (a == 0 || a == 10 || a == 127) return true;
  // The mask keeps the top two bits, so a second byte from 64 to 127 matches: 127 & 0xC0 is 64,
  // while 128 & 0xC0 is 128.
  if (a == 100 && (c & 0xC0) == 64) return true;    // 100.64/10, shared address space
  if (a == 169 && c == 254) return true;             // link-local
  // A second byte from 16 to 31 matches: 31 & 0xF0 is 16, but 32 & 0xF0 is 32.
  if (a == 172 && (c & 0xF0) == 16) return true;     // 172.16/12
  if (a == 192 && c == 168) return true;
  if (a == 192 && c == 0 && (b[2] == 0 || b[2] == 2)) return true;  // IETF protocol, TEST-NET-1
  if (a == 198 && (c & 0xFE) == 18) return true;     // benchmarking 198.18/15
  if (a == 198 && c == 51 && b[2] == 100) return true;
  if (a == 203 && c == 0 && b[2] == 113) return true;
  return a >= 224;                                   // multicast, reserved, broadcast
}

// Expects 16 bytes. Forms that embed an IPv4 address are unpacked and judged by nonPublicV4, so a
// private address stays non-public when it is wrapped in one of them.
bool nonPublicV6(const std::uint8_t* b) {
  static const std::uint8_t zero[12] = {};
  // For ::1 the last four bytes are 0, 0, 0, 1, and nonPublicV4 already returns true for a first
  // byte of 0.
  if (std::memcmp(b, zero, 12) == 0) {
    // ::, ::1 and the old IPv4-compatible form ::a.b.c.d
    return nonPublicV4(b + 12) || (b[12] == 0 && b[13] == 0 && b[14] == 0);
  }
  static const std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(b, mapped, 12) == 0) return nonPublicV4(b + 12);
  static const std::uint8_t nat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(b, nat64, 12) == 0) return nonPublicV4(b + 12);
  // The embedded address follows the two prefix bytes here instead of ending the address. A start
  // of 20 02 0A 00 00 01 hands over 0A 00 00 01, which is in 10/8 and so non-public.
  if (b[0] == 0x20 && b[1] == 0x02) return nonPublicV4(b + 2);  // 6to4 carries an IPv4 address
  if ((b[0] & 0xFE) == 0xFC) return true;                       // unique local fc00::/7
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;       // link-local fe80::/10
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;       // site-local fec0::/10
  if (b[0] == 0xFF) return true;                                // multicast
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return true;  // documentation
  if (b[0] == 0x01 && b[1] == 0x00 && std::memcmp(b + 2, zero, 6) == 0) return true;  // discard 100::/64
  return false;
}

// A family other than IPv4 and IPv6 counts as non-public, so an unknown kind of address is refused
// and not let through.
bool nonPublic(GInetAddress* address) {
  const auto* bytes = g_inet_address_to_bytes(address);
  if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4) return nonPublicV4(bytes);
  if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV6) return nonPublicV6(bytes);
  return true;
}

std::string gerrorText(const GError* e) { return e && e->message ? e->message : ""; }

// Builds the Request that a RequestFailure carries. The whole URL goes into path, which
// Request::fullUrl leaves without a base when it is absolute.
Request requestFor(const std::string& url) {
  Request r;
  r.path = url;
  r.responseType = ResponseType::bytes;
  return r;
}

// The state of one hop on the wire: the message, its cancellable and the phase timer. The
// signal handlers and the timer borrow it; the destructor removes both.
struct Hop {
  // Owned. Still null while the host is looked up, so the destructor has to allow for a hop that
  // ends before its message exists.
  SoupMessage* msg = nullptr;
  // Shared by the lookup, the send and the body reads, so one cancel stops whichever of them is
  // running.
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;
  // Set by the timer just before it cancels, so that failure can tell a time-out from another
  // cancellation.
  std::optional<FailureKind> timedOut;
  bool refused = false;
  bool checkPeers = true;
  const std::vector<std::string>* exempt = nullptr;
  milliseconds receiveTimeout{0};

  Hop() = default;
  // The timer and the signal handler keep this object's address, so a copy or move would leave
  // them pointing at the wrong hop.
  Hop(const Hop&) = delete;
  Hop& operator=(const Hop&) = delete;
  ~Hop() {
    disarm();
    if (msg) {
      g_signal_handlers_disconnect_by_data(msg, this);
      g_object_unref(msg);
    }
    g_object_unref(cancellable);
  }

  void disarm() {
    if (timer) g_source_remove(timer);
    timer = 0;
  }

  // Arming replaces the running timer, so one phase is timed at once and its limit counts from
  // this call. A limit of zero or less leaves the phase without a timer.
  void arm(milliseconds limit, FailureKind kind) {
    disarm();
    if (limit.count() <= 0) return;
    struct Fire {
      Hop* hop;
      FailureKind kind;
    };
    timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()),
        [](gpointer data) -> gboolean {
          auto* f = static_cast<Fire*>(data);
          // Returning G_SOURCE_REMOVE ends the source, so its id is forgotten first; otherwise a
          // later disarm would try to remove a source that is gone.
          f->hop->timer = 0;
          f->hop->timedOut = f->kind;
          g_cancellable_cancel(f->hop->cancellable);
          return G_SOURCE_REMOVE;
        },
        new Fire{this, kind}, [](gpointer data) { delete static_cast<Fire*>(data); });
  }

  // The order matters: a refused peer and a time-out both cancel the operation and arrive here as
  // G_IO_ERROR_CANCELLED, so the two flags are looked at before the error itself.
  RequestFailure failure(const std::string& url, const GError* e) const {
    if (refused) return {requestFor(url), std::nullopt, FailureKind::connectionError, "The address is not public"};
    if (timedOut) {
      return {requestFor(url), std::nullopt, *timedOut,
              *timedOut == FailureKind::connectionTimeout ? "The connection timed out" : "Receiving the response timed out"};
    }
    if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      return {requestFor(url), std::nullopt, FailureKind::cancelled, "The request was cancelled", gerrorText(e)};
    }
    if (e && e->domain == G_TLS_ERROR) {
      return {requestFor(url), std::nullopt, FailureKind::badCertificate, "TLS failed", gerrorText(e)};
    }
    return {requestFor(url), std::nullopt, FailureKind::connectionError, "The connection failed", gerrorText(e)};
  }

  // Compares text exactly, so an exempt entry has to be spelled the way the address is written
  // here.
  bool isExempt(const std::string& address) const {
    return exempt && std::find(exempt->begin(), exempt->end(), address) != exempt->end();
  }

  // The peer actually connected to, before a byte of the request is written.
  static void onNetworkEvent(SoupMessage*, GSocketClientEvent event, GIOStream* connection, gpointer data) {
    auto* hop = static_cast<Hop*>(data);
    // The connection, including any TLS handshake, is ready at this event, so the wait for the
    // answer now runs under its own limit and not under what is left of connectTimeout.
    if (event == G_SOCKET_CLIENT_COMPLETE) hop->arm(hop->receiveTimeout, FailureKind::receiveTimeout);
    if (event != G_SOCKET_CLIENT_CONNECTED || !hop->checkPeers || !G_IS_SOCKET_CONNECTION(connection)) return;
    GSocketAddress* peer = g_socket_connection_get_remote_address(G_SOCKET_CONNECTION(connection), nullptr);
    // Starts as true so that a peer whose address cannot be read, or is not an IP address, is
    // refused.
    bool blocked = true;
    if (peer && G_IS_INET_SOCKET_ADDRESS(peer)) {
      GInetAddress* address = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(peer));
      gchar* text = g_inet_address_to_string(address);
      blocked = nonPublic(address) && !hop->isExempt(text);
      g_free(text);
    }
    if (peer) g_object_unref(peer);
    if (blocked) {
      // Set before the cancel, because failure reads this flag to report a refused address and not
      // a plain cancellation.
      hop->refused = true;
      g_cancellable_cancel(hop->cancellable);
    }
  }
};

// Each wrapper below parks its Completer on the heap for the GIO callback and takes it back there.
Task<std::vector<std::string>> lookUp(const std::string& url, const std::string& host, GCancellable* cancellable) {
  struct Call {
    Completer<std::vector<std::string>> done;
    std::string url;
  };
  auto* call = new Call{{}, url};
  // Taken before the lookup starts, because the callback deletes call when it is done.
  auto task = call->done.task();
  GResolver* resolver = g_resolver_get_default();
  g_resolver_lookup_by_name_async(
      resolver, host.c_str(), cancellable,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* err = nullptr;
        GList* list = g_resolver_lookup_by_name_finish(G_RESOLVER(src), res, &err);
        if (!list) {
          call->done.fail(RequestFailure(requestFor(call->url), std::nullopt, FailureKind::connectionError,
                                         "Failed host lookup", gerrorText(err)));
          g_clear_error(&err);
          return;
        }
        std::vector<std::string> out;
        for (GList* l = list; l; l = l->next) {
          gchar* text = g_inet_address_to_string(G_INET_ADDRESS(l->data));
          out.emplace_back(text);
          g_free(text);
        }
        g_resolver_free_addresses(list);
        call->done.complete(std::move(out));
      },
      call);
  g_object_unref(resolver);
  return task;
}

// The callback reads hop through a pointer, so hop has to live until the send has finished; get
// keeps it in its coroutine frame across the await. On success the caller owns the returned
// stream.
Task<GInputStream*> sendMessage(SoupSession* session, Hop& hop, const std::string& url) {
  struct Call {
    Completer<GInputStream*> done;
    Hop* hop;
    std::string url;
  };
  auto* call = new Call{{}, &hop, url};
  auto task = call->done.task();
  soup_session_send_async(
      session, hop.msg, G_PRIORITY_DEFAULT, hop.cancellable,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* err = nullptr;
        GInputStream* stream = soup_session_send_finish(SOUP_SESSION(src), res, &err);
        if (!stream) {
          call->done.fail(call->hop->failure(call->url, err));
          g_clear_error(&err);
          return;
        }
        call->done.complete(stream);
      },
      call);
  return task;
}

// Reads once, for at most `most` bytes, and may return fewer. An empty string means the body has
// ended, while a failed read fails the task.
Task<std::string> readChunk(GInputStream* stream, Hop& hop, const std::string& url, std::size_t most) {
  struct Call {
    Completer<std::string> done;
    Hop* hop;
    std::string url;
  };
  auto* call = new Call{{}, &hop, url};
  auto task = call->done.task();
  g_input_stream_read_bytes_async(
      stream, most, G_PRIORITY_DEFAULT, hop.cancellable,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* err = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(src), res, &err);
        if (!bytes) {
          call->done.fail(call->hop->failure(call->url, err));
          g_clear_error(&err);
          return;
        }
        gsize n = 0;
        const auto* p = static_cast<const char*>(g_bytes_get_data(bytes, &n));
        // The data pointer may be null when the size is 0, and a std::string must not be built
        // from a null pointer.
        std::string chunk(p ? p : "", n);
        g_bytes_unref(bytes);
        call->done.complete(std::move(chunk));
      },
      call);
  return task;
}

// A body stream that was not read to its end is closed asynchronously with a cancelled
// cancellable: a synchronous close would read (and block on) the rest of the body first.
struct StreamRef {
  GInputStream* stream = nullptr;
  bool atEnd = false;
  StreamRef() = default;
  StreamRef(const StreamRef&) = delete;
  StreamRef& operator=(const StreamRef&) = delete;
  ~StreamRef() {
    if (!stream) return;
    if (atEnd) {
      g_input_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
      return;
    }
    // Cancelled before the close begins, so the close does not wait for the peer. The stream's
    // reference is passed on to the callback, which drops it after the close has finished.
    GCancellable* stop = g_cancellable_new();
    g_cancellable_cancel(stop);
    g_input_stream_close_async(
        stream, G_PRIORITY_DEFAULT, stop,
        [](GObject* src, GAsyncResult* res, gpointer) {
          g_input_stream_close_finish(G_INPUT_STREAM(src), res, nullptr);
          g_object_unref(src);
        },
        nullptr);
    g_object_unref(stop);
  }
};

// Joins repeated headers into one value in the order they arrived: Vary lines with Accept and
// Cookie become "Accept, Cookie".
Headers headersOf(SoupMessage* msg) {
  Headers out;
  soup_message_headers_foreach(
      soup_message_get_response_headers(msg),
      [](const char* name, const char* value, gpointer data) {
        auto& h = *static_cast<Headers*>(data);
        auto it = h.find(name);
        if (it == h.end()) h.emplace(name, value);
        else it->second += std::string(", ") + value;
      },
      &out);
  return out;
}

// Other 3xx answers, such as 304, are handed to the caller as ordinary results.
bool isRedirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Held by shared_ptr, so the session is aborted only when the client and every running get have
// let go of it.
struct PublicWebClient::Impl {
  PublicFetchOptions options;
  SoupSession* session = nullptr;

  explicit Impl(PublicFetchOptions o) : options(std::move(o)) {
    // Direct connections only: a proxy would hide the peer the address check has to see.
    GProxyResolver* direct = g_simple_proxy_resolver_new(nullptr, nullptr);
    // A timeout of 0 turns off libsoup's own socket time-out and leaves the limits to the timer in
    // Hop. The idle-timeout is in seconds and applies to kept connections that are not in use.
    session = soup_session_new_with_options("timeout", 0u, "idle-timeout", 30u, "proxy-resolver", direct, nullptr);
    g_object_unref(direct);
  }
  ~Impl() {
    soup_session_abort(session);
    g_object_unref(session);
  }
};

PublicWebClient::PublicWebClient(PublicFetchOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}
PublicWebClient::~PublicWebClient() = default;

const PublicFetchOptions& PublicWebClient::options() const { return impl_->options; }

Task<PublicFetchResult> PublicWebClient::get(std::string url, Headers headers) {
  auto impl = impl_;  // the session outlives this call even when the client is dropped
  const auto& o = impl->options;
  std::string current = url;
  // Each round builds a new Hop and StreamRef, so no timer, flag or message carries over from one
  // redirect to the next.
  for (int hopCount = 0;; ++hopCount) {
    GUri* uri = g_uri_parse(current.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    const char* scheme = uri ? g_uri_get_scheme(uri) : nullptr;
    const char* hostText = uri ? g_uri_get_host(uri) : nullptr;
    const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
    const std::string host = hostText ? hostText : "";
    if (uri) g_uri_unref(uri);
    if (!web || host.empty()) {
      throw RequestFailure(requestFor(current), std::nullopt, FailureKind::unknown, "Only http and https addresses are fetched");
    }

    Hop hop;
    hop.checkPeers = !o.allowNonPublicAddresses;
    hop.exempt = &o.exemptAddresses;
    hop.receiveTimeout = o.receiveTimeout;
    hop.arm(o.connectTimeout, FailureKind::connectionTimeout);
    if (!o.allowNonPublicAddresses) {
      std::vector<std::string> addresses;
      // A literal address needs no lookup and goes straight to the check.
      if (g_hostname_is_ip_address(host.c_str())) {
        addresses.push_back(host);
      } else {
        auto lookup = lookUp(current, host, hop.cancellable);
        addresses = co_await std::move(lookup);
      }
      // One non-public address in the answer refuses the whole host, even beside public ones,
      // since the connection may pick any of them.
      for (const auto& a : addresses) {
        if (isNonPublicAddress(a) && !hop.isExempt(a)) {
          throw RequestFailure(requestFor(current), std::nullopt, FailureKind::connectionError, "The address is not public");
        }
      }
    }

    hop.msg = soup_message_new("GET", current.c_str());
    if (!hop.msg) throw RequestFailure(requestFor(current), std::nullopt, FailureKind::unknown, "Invalid request URL");
    // Redirects are followed here, hop by hop, so that each target passes the address check.
    soup_message_add_flags(hop.msg, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* h = soup_message_get_request_headers(hop.msg);
    for (const auto& [k, v] : headers) soup_message_headers_replace(h, k.c_str(), v.c_str());
    // Connected before the send, so that the handler sees the connection being made.
    g_signal_connect(hop.msg, "network-event", G_CALLBACK(&Hop::onNetworkEvent), &hop);

    auto sent = sendMessage(impl->session, hop, current);
    GInputStream* body = co_await std::move(sent);
    // Declared after hop and therefore destroyed before it: the body is closed while hop still
    // holds the message.
    StreamRef stream;
    stream.stream = body;
    hop.arm(o.receiveTimeout, FailureKind::receiveTimeout);
    const guint status = soup_message_get_status(hop.msg);
    // A redirect status without a Location header falls through and is returned like any other
    // answer.
    if (isRedirect(status)) {
      const char* location = soup_message_headers_get_one(soup_message_get_response_headers(hop.msg), "Location");
      if (location) {
        // With maxRedirects at 5, hopCount 0 to 4 may be followed, which makes six requests at
        // most; a redirect from the sixth fails.
        if (hopCount >= o.maxRedirects) {
          throw RequestFailure(requestFor(current), std::nullopt, FailureKind::badResponse, "Too many redirects");
        }
        // Location may be relative, so it is resolved against the URL just fetched: "/next" keeps
        // the scheme and host.
        GUri* next = g_uri_parse_relative(soup_message_get_uri(hop.msg), location,
                                          static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
        if (!next) throw RequestFailure(requestFor(current), std::nullopt, FailureKind::badResponse, "Bad redirect");
        gchar* text = g_uri_to_string(next);
        g_uri_unref(next);
        // The next round parses this text from the start, so a redirect to another scheme or a
        // non-public host is refused there.
        current = text;
        g_free(text);
        continue;
      }
    }

    PublicFetchResult result;
    result.status = static_cast<int>(status);
    result.finalUrl = current;
    result.headers = headersOf(hop.msg);
    // Streamed: never more than the cap is read, whatever the server announces or sends.
    while (result.body.size() < o.maxBodyBytes) {
      // Asks for no more than the room left. With a cap of 900000, thirteen full reads give 851968
      // bytes and the next asks for 48032.
      const std::size_t want = std::min<std::size_t>(64 * 1024, o.maxBodyBytes - result.body.size());
      auto read = readChunk(stream.stream, hop, current, want);
      std::string chunk = co_await std::move(read);
      if (chunk.empty()) {
        // Lets StreamRef close the stream directly, as nothing is left to read.
        stream.atEnd = true;
        break;
      }
      result.body += chunk;
      // Restarted after each chunk, so the limit covers the gap between chunks: a long body that
      // keeps arriving is not cut off.
      hop.arm(o.receiveTimeout, FailureKind::receiveTimeout);
    }
    // At the cap the rest stays unread; the stream's close drops the connection.
    result.truncated = !stream.atEnd;
    co_return result;
  }
}

// Parses the text to bytes before judging it, so a long and a shortened spelling of one IPv6
// address get the same answer.
bool isNonPublicAddress(const std::string& address) {
  GInetAddress* a = g_inet_address_new_from_string(address.c_str());
  if (!a) return true;
  const bool blocked = nonPublic(a);
  g_object_unref(a);
  return blocked;
}

}  // namespace platform::http
