#pragma once
// Plain values of one HTTP exchange: the request as the pipeline carries it, the response, and
// the typed failure every call fails with. No libsoup here, so this header stays cheap to include.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/async/cancellation.h"

namespace platform::http {

struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

// Header names compare without regard to case, as HTTP defines them.
using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

// One part of a multipart/form-data body: either in-memory data or a file streamed from disk.
struct MultipartPart {
  std::string name;
  std::string fileName;     // empty for a plain field
  std::string contentType;  // empty: text/plain for fields, application/octet-stream for files
  std::string data;         // used when filePath is empty
  std::string filePath;     // a local file sent as the content
};

// A multipart body can be sent once: the file streams are consumed. A retry builds a new one.
struct MultipartBody {
  std::vector<MultipartPart> parts;

  static MultipartBody fromFile(std::string field, std::string filePath, std::string fileName,
                                std::string contentType = {});
  MultipartBody& addField(std::string name, std::string value);
};

// A byte range for ranged GETs: [start, end] inclusive; no end means to the end of the resource.
struct ByteRange {
  std::int64_t start = 0;
  std::optional<std::int64_t> end;
};

enum class Method { get, post, put, patch, del, head };
const char* methodName(Method m);

// What the caller wants back: the decoded JSON body (default) or the raw bytes only.
enum class ResponseType { json, bytes };

// extras["answerStatus"] = N: an answer with status N is returned like a 2xx one (its body read
// and decoded) instead of failing the call, for a status that is an expected answer (404: "there
// is none yet"), which would otherwise cost an exception at every interceptor.
inline constexpr const char* kAnswerStatusExtra = "answerStatus";

struct Request {
  Method method = Method::get;
  std::string baseUrl;  // prepended unless `path` is already absolute
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;
  Headers headers;
  std::optional<nlohmann::json> jsonBody;
  // Sent with the Content-Type header as given. Shared, so the copies a request goes through
  // (retries, the exchange) and libsoup all use the one buffer.
  std::shared_ptr<const std::string> rawBody;
  std::shared_ptr<MultipartBody> multipart;
  // Per-request flags carried through the pipeline (for example "retried", "silentApiError";
  // kAnswerStatusExtra).
  nlohmann::json extras = nlohmann::json::object();
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::optional<std::chrono::milliseconds> totalTimeout;
  std::optional<std::size_t> maxBodyBytes;
  std::optional<ByteRange> range;
  ResponseType responseType = ResponseType::json;
  CancellationToken cancel;

  // baseUrl + path (unless path is absolute) + the encoded query.
  std::string fullUrl() const;
  bool extraIsTrue(const std::string& key) const;
};

struct Response {
  int status = 0;
  std::string reason;
  Headers headers;
  std::string body;                    // raw bytes as received
  bool bodyInFile = false;             // a 2xx body went to the request's body file instead
  nlohmann::json data;                 // decoded JSON body; null when empty or not JSON
};

enum class FailureKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,  // a response with a status outside 2xx
  cancelled,
  connectionError,
  unknown,
};
const char* failureKindName(FailureKind k);

// Every failed call fails with this. `response` is set when the server answered (badResponse).
class RequestFailure : public std::exception {
 public:
  RequestFailure(Request request, std::optional<Response> response, FailureKind kind,
                 std::string message, std::string error = {});

  Request request;
  std::optional<Response> response;
  FailureKind kind;
  std::string message;
  std::string error;  // the underlying error's text (for example from GIO)

  std::optional<int> status() const { return response ? std::optional<int>(response->status) : std::nullopt; }
  // The text form: kind, message and underlying error, e.g.
  // "RequestFailure [connectionError]: Connection refused Error: Could not connect: ...".
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// `value` as exactly one URL path segment, every reserved character escaped. An empty value, "."
// or ".." throws InvalidPathSegment (path_segment.h) before any request is made.
std::string pathSegment(std::string_view value);

// JSON helpers for reading decoded bodies leniently.
namespace json {
// The text at `key` of an object, or none when absent or not a string.
std::optional<std::string> optString(const nlohmann::json& obj, const char* key);
// The object at `key`, or an empty object.
nlohmann::json objectOrEmpty(const nlohmann::json& obj, const char* key);
// Parses text as JSON (platform/json: depth-limited, lenient strings); null (not an exception)
// when it is not JSON or nested too deeply. A value nested too deeply inside an object reads as
// null and the rest of the answer is kept.
nlohmann::json parseOrNull(std::string_view text);
}  // namespace json

}  // namespace platform::http
