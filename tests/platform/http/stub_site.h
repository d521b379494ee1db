/*
 * Wraps a SoupServer with one handler for all paths, which looks the path up among the answers
 * given to on(). The constructor already listens, so url() works at once, while answers must be
 * scripted before the request that needs them. Requests are served by the main loop of the thread
 * that built the object, so a test has to run that loop to get an answer.
 */
#pragma once
// A scripted web site on a loopback port, standing in for outside sites: each path answers with
// a fixed status, headers and body, and every request's path and headers are recorded.
#include <gio/gio.h>
#include <libsoup/soup.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class StubSite {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::map<std::string, std::string> headers;
  };
  struct Seen {
    std::string path;
    std::string query;
    // A header sent twice keeps its last value, and lookups depend on the case in which the name
    // was sent.
    std::map<std::string, std::string> headers;
  };

  explicit StubSite(const char* address = "127.0.0.1") : address_(address) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, &StubSite::handle, this, nullptr);
    GInetAddress* a = g_inet_address_new_from_string(address);
    // Port 0 asks for a free port, read back below once the server listens.
    GSocketAddress* sa = g_inet_socket_address_new(a, 0);
    GError* error = nullptr;
    const bool ok = soup_server_listen(server_, sa, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(sa);
    g_object_unref(a);
    // Throwing here means that a constructed StubSite has a port that answers.
    if (!ok) {
      std::string text = error ? error->message : "listen failed";
      g_clear_error(&error);
      throw std::runtime_error(text);
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~StubSite() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  // The handler was registered with this object's address, and a copy would release the same
  // server twice.
  StubSite(const StubSite&) = delete;
  StubSite& operator=(const StubSite&) = delete;

  std::string url(const std::string& path = "") const { return "http://" + address_ + ":" + std::to_string(port_) + path; }
  // A second call for the same path replaces the earlier answer.
  void on(const std::string& path, Answer answer) { answers_[path] = std::move(answer); }
  // A live reference: it grows as further requests come in.
  const std::vector<Seen>& seen() const { return seen_; }

 private:
  static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<StubSite*>(data);
    Seen s;
    s.path = path;
    // The query is null when the address has none; the path never includes it.
    if (const char* q = g_uri_get_query(soup_server_message_get_uri(msg))) s.query = q;
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(msg),
        [](const char* name, const char* value, gpointer out) {
          (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
        },
        &s.headers);
    // Recorded before the lookup, so requests that end in 404 count in seen() too.
    self->seen_.push_back(s);
    auto it = self->answers_.find(path);
    if (it == self->answers_.end()) {
      soup_server_message_set_status(msg, 404, nullptr);
      return;
    }
    const Answer& a = it->second;
    for (const auto& [k, v] : a.headers) {
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), k.c_str(), v.c_str());
    }
    soup_server_message_set_status(msg, static_cast<guint>(a.status), nullptr);
    // Sets Content-Type after the scripted headers, so it wins over one given there. The body is
    // copied because on() may replace the answer while the response is still being sent.
    soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, a.body.data(), a.body.size());
  }

  std::string address_;
  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::string, Answer> answers_;
  std::vector<Seen> seen_;
};

}  // namespace testsupport
