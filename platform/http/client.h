#pragma once
// HTTP client on the GLib main loop (libsoup 3 underneath, kept out of this header). Calls
// return Tasks that complete with a 2xx Response or fail with a RequestFailure. Interceptors see
// every request before it is sent, every successful response and every failure.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/http/request.h"

namespace platform::http {

class Client;

class Interceptor {
 public:
  virtual ~Interceptor() = default;
  // May change the request; throwing a RequestFailure fails the call without sending (the
  // failure then runs through the error step like any other).
  virtual Task<void> onRequest(Request& request);
  // Successful responses only.
  virtual void onResponse(const Request& request, Response& response);
  // Every failure, in interceptor order. Throw (the same or another failure) to pass it on;
  // return a response to complete the call successfully with it instead.
  virtual Task<Response> onError(RequestFailure failure);
};

struct ClientOptions {
  std::string baseUrl;
  // Zero means no limit. Connect: until the connection (and TLS) is up. Send: until the request
  // body is written. Receive: until the response starts, and between two chunks of its body.
  std::chrono::milliseconds connectTimeout{0};
  std::chrono::milliseconds sendTimeout{0};
  std::chrono::milliseconds receiveTimeout{0};
  // The whole exchange, from the start to the last byte of the body (a trickled body cannot
  // stretch it, as it does the receive limit); zero means none.
  std::chrono::milliseconds totalTimeout{0};
  // The largest body accepted (announced or received); zero means none.
  std::size_t maxBodyBytes = 0;
  Headers headers;  // sent with every request unless the request sets the same header
};

struct RequestOptions {
  std::vector<std::pair<std::string, std::string>> query;
  Headers headers;
  nlohmann::json extras = nlohmann::json::object();
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::optional<std::chrono::milliseconds> totalTimeout;
  std::optional<std::size_t> maxBodyBytes;
  std::optional<ByteRange> range;
  ResponseType responseType = ResponseType::json;
  CancellationToken cancel;
};

class Client {
 public:
  explicit Client(ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  ClientOptions& options();
  const ClientOptions& options() const;
  void addInterceptor(std::shared_ptr<Interceptor> interceptor);
  void clearInterceptors();

  // Runs the whole pipeline: request interceptors, transport, response or error interceptors.
  Task<Response> send(Request request);

  Task<Response> get(std::string path, RequestOptions options = {});
  Task<Response> head(std::string path, RequestOptions options = {});
  Task<Response> del(std::string path, RequestOptions options = {});
  Task<Response> post(std::string path, std::optional<nlohmann::json> body = std::nullopt, RequestOptions options = {});
  Task<Response> put(std::string path, std::optional<nlohmann::json> body = std::nullopt, RequestOptions options = {});
  Task<Response> patch(std::string path, std::optional<nlohmann::json> body = std::nullopt, RequestOptions options = {});
  Task<Response> postMultipart(std::string path, MultipartBody body, RequestOptions options = {});

  // A request with this client's base URL, defaults and the given options applied.
  Request makeRequest(Method method, std::string path, RequestOptions options) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Requests of every client on the wire now, from the start of their exchange to its result
// (diagnostics, and tests that must let real I/O finish before a fake clock moves on).
std::size_t exchangesInFlight();

}  // namespace platform::http
