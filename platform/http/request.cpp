/*
 * Holds the plain logic behind requests and their failures, with no network access. It builds the
 * final URL from base, path and query, vets and escapes ids that become path segments, finds dot
 * segments, and turns methods and failure kinds into text. The json helpers at the end read values
 * of uncertain shape and give an empty result where a type does not match.
 */
#include "platform/http/request.h"

#include "platform/http/path_segment.h"
#include "platform/json/bounded_json.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::http {

// Makes "ETag" and "etag" equal as keys. The casts matter because tolower is undefined for
// negative char values.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Leaves data unset: a part with a filePath has its content read from disk when the multipart
// stream is built.
MultipartBody MultipartBody::fromFile(std::string field, std::string filePath, std::string fileName,
                                      std::string contentType) {
  MultipartBody b;
  MultipartPart p;
  p.name = std::move(field);
  p.filePath = std::move(filePath);
  p.fileName = std::move(fileName);
  p.contentType = std::move(contentType);
  b.parts.push_back(std::move(p));
  return b;
}

MultipartBody& MultipartBody::addField(std::string name, std::string value) {
  MultipartPart p;
  p.name = std::move(name);
  p.data = std::move(value);
  parts.push_back(std::move(p));
  return *this;
}

const char* methodName(Method m) {
  switch (m) {
    case Method::get: return "GET";
    case Method::post: return "POST";
    case Method::put: return "PUT";
    case Method::patch: return "PATCH";
    case Method::del: return "DELETE";
    case Method::head: return "HEAD";
  }
  return "GET";
}

namespace {
bool isAbsolute(const std::string& s) {
  auto lower = s.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Escapes everything but unreserved characters, including UTF-8 bytes and the slash: "a b/c"
// becomes "a%20b%2Fc".
std::string escape(const std::string& s) {
  char* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
  std::string out = e ? e : "";
  g_free(e);
  return out;
}
}  // namespace

// An absolute path ignores baseUrl; otherwise the two are joined as they stand, with no slash
// added. A path that already has a query is extended: "/x?a=1" with b=2 gives "/x?a=1&b=2".
std::string Request::fullUrl() const {
  std::string url = isAbsolute(path) ? path : baseUrl + path;
  if (!query.empty()) {
    url += url.find('?') == std::string::npos ? '?' : '&';
    bool first = true;
    for (const auto& [k, v] : query) {
      if (!first) url += '&';
      first = false;
      url += escape(k) + "=" + escape(v);
    }
  }
  return url;
}

// The slash is escaped too, so "a/b" becomes "a%2Fb" and stays one segment.
std::string pathSegment(std::string_view value) {
  if (!isPathSegmentValue(value))
    throw InvalidPathSegment("refused id: empty or a dot segment");
  return escape(std::string(value));
}

bool isPathSegmentValue(std::string_view value) { return !value.empty() && value != "." && value != ".."; }

bool hasDotSegment(std::string_view url) {
  std::size_t start = 0;
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos && url.find_first_of("/?#") > scheme) {
    start = url.find_first_of("/?#", scheme + 3);
    if (start == std::string_view::npos) return false;
  }
  const std::string_view path = url.substr(start, url.find_first_of("?#", start) - start);
  std::size_t at = 0;
  // Runs up to and including size(), so the last segment is checked even without a slash after it,
  // as in "/a/..".
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    // The segment with "%2e" read as the dot it stands for; any other character makes it no dot.
    std::size_t dots = 0, i = at;
    while (i < end) {
      if (path[i] == '.') {
        i += 1;
      } else if (path[i] == '%' && i + 2 < end && path[i + 1] == '2' && (path[i + 2] == 'e' || path[i + 2] == 'E')) {
        i += 3;
      } else {
        break;
      }
      ++dots;
    }
    // The whole segment must be dots: "%2E." counts two and matches, while "..a" stops early and
    // "..." counts three.
    if (i == end && (dots == 1 || dots == 2)) return true;
    at = end + 1;
  }
  return false;
}

// Takes nothing but a JSON true; a missing key, 1 or "true" gives false.
bool Request::extraIsTrue(const std::string& key) const {
  if (!extras.is_object()) return false;
  auto it = extras.find(key);
  return it != extras.end() && it->is_boolean() && it->get<bool>();
}

// The name for cancelled is "cancel", which differs from the enumerator and appears in the text of
// RequestFailure.
const char* failureKindName(FailureKind k) {
  switch (k) {
    case FailureKind::connectionTimeout: return "connectionTimeout";
    case FailureKind::sendTimeout: return "sendTimeout";
    case FailureKind::receiveTimeout: return "receiveTimeout";
    case FailureKind::badCertificate: return "badCertificate";
    case FailureKind::badResponse: return "badResponse";
    case FailureKind::cancelled: return "cancel";
    case FailureKind::connectionError: return "connectionError";
    case FailureKind::unknown: return "unknown";
  }
  return "unknown";
}

RequestFailure::RequestFailure(Request req, std::optional<Response> resp, FailureKind k,
                               std::string msg, std::string err)
    : request(std::move(req)), response(std::move(resp)), kind(k), message(std::move(msg)),
      error(std::move(err)) {
  // Built from the members, because the parameters have already been moved from.
  text_ = std::string("RequestFailure [") + failureKindName(kind) + "]: " + message;
  if (!error.empty()) text_ += " Error: " + error;
}

namespace json {
std::optional<std::string> optString(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Returns a copy, so a caller can look up further keys without checking for a missing or mistyped
// object first.
nlohmann::json objectOrEmpty(const nlohmann::json& obj, const char* key) {
  if (obj.is_object()) {
    auto it = obj.find(key);
    if (it != obj.end() && it->is_object()) return *it;
  }
  return nlohmann::json::object();
}

nlohmann::json parseOrNull(std::string_view text) {
  // Starts as JSON null; whatever parseInto leaves here is returned.
  nlohmann::json out;
  // One record nested too deeply must not cost the rest of an answer (a page of messages).
  platform::json::parseInto(text, out, platform::json::DeepValues::blank);
  return out;
}
}  // namespace json

}  // namespace platform::http
