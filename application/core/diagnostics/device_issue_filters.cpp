/*
 * Decides which failures and toolkit messages are noise, and masks credentials in texts. A REST
 * failure is reduced to its caller path and upper-case method and passed to a table of small
 * rules, where one match silences it; the variant for zone errors asks a few of these rules plus
 * two shared checks. Toolkit messages are judged by library, wording and two time windows held
 * once for the process, so the verdict on a message can depend on the ones before it.
 */
#include "application/core/diagnostics/device_issue_filters.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

#include "application/core/errors/api_error_message.h"

namespace vantrel {

namespace {

using platform::http::FailureKind;
using platform::http::RequestFailure;

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool endsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::optional<int> statusOf(const RequestFailure& f) { return f.status(); }

// Status 500 and above; without one (or with a lower one) a transient network failure.
bool serverTrouble(const RequestFailure& f) {
  const auto s = statusOf(f);
  if (s && *s >= 500) return true;
  return isTransientNetworkError(f);
}

bool kindIn(const RequestFailure& f, std::initializer_list<FailureKind> kinds) {
  return std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end();
}

// False when the failure carries no status, so a rule that also wants to cover lost connections
// has to test for the missing status itself.
bool statusIn(const RequestFailure& f, std::initializer_list<int> codes) {
  const auto s = statusOf(f);
  return s && std::find(codes.begin(), codes.end(), *s) != codes.end();
}

// Matches "/api/conversations/42/messages" with or without a final slash, but not
// "/api/conversations/42/messages/7": the id part admits no slash and the end is anchored.
const std::regex& messagesPath() {
  static const std::regex re("^/api/conversations/[^/]+/messages/?$");
  return re;
}

// Quiet for the three gateway codes, or for a listed connection failure without any status. A 401
// or a plain 500 from these paths is therefore not silenced here, nor is a cancelled request.
bool silentSessionProbe(const RequestFailure& f, const std::string& path, const std::string&) {
  if (path != "/api/auth/me" && path != "/api/auth/refresh") return false;
  if (statusIn(f, {502, 503, 504})) return true;
  return !statusOf(f) && kindIn(f, {FailureKind::connectionError, FailureKind::connectionTimeout,
                                    FailureKind::receiveTimeout, FailureKind::sendTimeout, FailureKind::unknown});
}

bool silentConversationList(const RequestFailure& f, const std::string& path, const std::string& method) {
  return path == "/api/conversations" && method == "GET" && serverTrouble(f);
}

bool silentConversationPrefs(const RequestFailure& f, const std::string& path, const std::string&) {
  if (!contains(path, "/api/conversations/") || !(endsWith(path, "/prefs") || endsWith(path, "/me-state")))
    return false;
  // Narrower than serverTrouble: a plain 500 is not enough and passes only if the transient check
  // accepts it.
  if (statusIn(f, {502, 503, 504})) return true;
  return isTransientNetworkError(f);
}

bool silentWeatherPoll(const RequestFailure& f, const std::string& path, const std::string&) {
  return path == "/api/weather/forecast" && serverTrouble(f);
}

bool silentHuAccentRestore(const RequestFailure& f, const std::string& path, const std::string&) {
  return (path == "/api/text/restore-hu-accents" || path == "/api/text/restore-hu-accents/batch") && serverTrouble(f);
}

bool silentUploadError(const RequestFailure& f, const std::string& path, const std::string&) {
  if (!startsWith(path, "/api/media-bank") && !startsWith(path, "/api/media/upload")) return false;
  // Settled before kind and status are looked at, so no status can make this rule silence a
  // cancelled upload.
  if (f.kind == FailureKind::cancelled) return false;
  if (kindIn(f, {FailureKind::connectionTimeout, FailureKind::sendTimeout, FailureKind::connectionError,
                 FailureKind::unknown}))
    return true;
  // A receive timeout is not among the kinds above, so it is silent only if its status is one of
  // these.
  const auto s = statusOf(f);
  return s && (*s == 408 || *s == 409 || *s == 429 || *s >= 500);
}

bool silentTractiveRetry(const RequestFailure& f, const std::string& path, const std::string&) {
  // The exact paths come first: "/api/tractive/pets/daily-walk" also starts with the prefix tested
  // below, but has neither of the endings and would end up as not silent.
  if (path == "/api/tractive/pets/daily-walk" || path == "/api/tractive/pets") return serverTrouble(f);
  // For one pet's history and live position only time-outs are quiet; this rule does not silence a
  // 503 there.
  if (startsWith(path, "/api/tractive/pets/") && (endsWith(path, "/history") || endsWith(path, "/live")))
    return kindIn(f, {FailureKind::receiveTimeout, FailureKind::connectionTimeout, FailureKind::sendTimeout});
  return false;
}

bool silentVetranePoll(const RequestFailure& f, const std::string& path, const std::string&) {
  if (path != "/api/vetrane/weight-diffs" && path != "/api/vetrane/kittens" && path != "/api/vetrane/status")
    return false;
  const auto s = statusOf(f);
  if (s && *s >= 500) return true;
  return kindIn(f, {FailureKind::receiveTimeout, FailureKind::connectionTimeout, FailureKind::connectionError,
                    FailureKind::sendTimeout, FailureKind::unknown});
}

bool silentPushToken(const RequestFailure& f, const std::string& path, const std::string&) {
  return path == "/api/push/token" && serverTrouble(f);
}

bool silentJournalVault(const RequestFailure& f, const std::string& path, const std::string&) {
  return endsWith(path, "/api/journal/vault") && serverTrouble(f);
}

bool silentJournalSync(const RequestFailure& f, const std::string& path, const std::string&) {
  return endsWith(path, "/api/journal/sync") && serverTrouble(f);
}

bool silentMessageHistory(const RequestFailure& f, const std::string& path, const std::string& method) {
  return method == "GET" && std::regex_match(path, messagesPath()) && serverTrouble(f);
}

bool silentMessageSend(const RequestFailure& f, const std::string& path, const std::string& method) {
  return method == "POST" && std::regex_match(path, messagesPath()) && serverTrouble(f);
}

// The path the caller handed to the client (without the base URL or the query).
std::string callerPath(const RequestFailure& f) {
  // The query is cut before "/api/" is searched, so an "/api/" inside a parameter cannot be taken
  // for the start. "base/api/weather/forecast?days=3" becomes "/api/weather/forecast"; a path
  // without "/api/" keeps its beginning.
  std::string p = f.request.path;
  if (const auto q = p.find('?'); q != std::string::npos) p.resize(q);
  if (const auto api = p.find("/api/"); api != std::string::npos) p.erase(0, api);
  return p;
}

using Rule = bool (*)(const RequestFailure&, const std::string&, const std::string&);

// The end times of the two quiet periods; an empty value means that none has been opened yet.
struct Windows {
  std::optional<std::chrono::steady_clock::time_point> layoutCascadeUntil;
  std::optional<std::chrono::steady_clock::time_point> nullCheckUntil;
};
Windows& windows() {
  static Windows w;
  return w;
}

// GTK's warning for a widget allocated without asking for its size first: the allocation
// warnings that follow it for a moment are its echoes.
bool isLayoutCascadeRoot(const std::string& m) {
  return contains(m, "without calling gtk_widget_get_preferred_width/height") ||
         contains(m, "without calling get_preferred_width/height");
}

// Says nothing by itself: the caller treats a match as noise only while the period opened by a
// cascade root is running.
bool isLayoutEcho(const std::string& m) {
  return contains(m, "Negative content width") || contains(m, "Negative content height") ||
         contains(m, "attempt to allocate widget with width") || contains(m, "attempt to underallocate") ||
         contains(m, "gtk_widget_size_allocate");
}

// A GLib precondition on a null pointer ("gtk_widget_show: assertion 'GTK_IS_WIDGET (widget)'
// failed" and "... != NULL' failed").
bool isNullAssertion(const std::string& m) {
  // Both words must appear together with a null or type check, so a failed assertion about
  // something else, such as an index range, is not taken for a null pointer.
  return contains(m, "assertion") && contains(m, "failed") &&
         (contains(m, "!= NULL") || contains(m, "_IS_") || contains(m, "G_IS_"));
}

// An unnamed library counts as well, so an image error reported without its origin still matches.
bool isImageLibrary(const std::string& library) {
  return library.empty() || library == "GdkPixbuf" || library == "Gdk" || library == "GdkPixbuf-Loader";
}

}  // namespace

// Masking a masked text again changes nothing: "token:[redacted]" has no "=" left for the
// parameter pattern, and "[" cannot begin a bearer value. Stored entries rely on this, since they
// are masked once more on loading and must keep their fingerprint.
std::string maskSecrets(const std::string& text) {
  if (text.empty()) return text;
  static const std::regex param(
      R"(((?:access_|refresh_|id_|auth_|session_|upload_)?token|api_?key|key|password|passwd|pwd|secret|sig|signature|code)=[^&\s"'#<>]+)",
      std::regex::icase);
  static const std::regex bearer(R"((bearer|basic)\s+[A-Za-z0-9._~+/=\-]+)", std::regex::icase);
  static const std::regex header(R"((authorization|proxy-authorization|cookie|set-cookie|x-api-key)(["']?\s*[:=]\s*)[^\n\r,;}]+)",
                                 std::regex::icase);
  // Headers go first and take the scheme along: "Authorization: Bearer abc" becomes
  // "Authorization: [redacted]". The bearer pass is then left with credentials that have no header
  // name in front.
  std::string out = std::regex_replace(text, header, "$1$2[redacted]");
  out = std::regex_replace(out, bearer, "$1 [redacted]");
  // The name stays readable but loses its "=": "token=abc" becomes "token:[redacted]".
  out = std::regex_replace(out, param, "$1:[redacted]");
  return out;
}

// Works in place through references, down to any depth; numbers, booleans and null stay as they
// are.
void maskSecretsIn(nlohmann::ordered_json& value) {
  if (value.is_string()) {
    value = maskSecrets(value.get<std::string>());
  } else if (value.is_structured()) {
    for (auto& v : value) maskSecretsIn(v);
  }
}

bool isSilentApiRequest(const RequestFailure& f) {
  static constexpr Rule kRules[] = {silentSessionProbe,   silentConversationList, silentConversationPrefs,
                                    silentWeatherPoll,    silentHuAccentRestore,  silentUploadError,
                                    silentTractiveRetry,  silentVetranePoll,      silentPushToken,
                                    silentJournalVault,   silentJournalSync,      silentMessageHistory,
                                    silentMessageSend};
  // Path and method are normalized once here, because the rules compare them literally with
  // "/api/..." and upper-case names.
  const std::string path = callerPath(f);
  const std::string method = upper(platform::http::methodName(f.request.method));
  return std::any_of(std::begin(kRules), std::end(kRules), [&](Rule r) { return r(f, path, method); });
}

// The other rules are not asked: a 503 from "/api/weather/forecast" is silent for
// isSilentApiRequest, but here only if the transient check accepts it.
bool isSilentApiRequestForZone(const RequestFailure& f) {
  const std::string path = callerPath(f);
  const std::string method = upper(platform::http::methodName(f.request.method));
  return isTransientNetworkError(f) || isExpectedMissingChatResource(f) || silentConversationList(f, path, method) ||
         silentConversationPrefs(f, path, method) || silentMessageHistory(f, path, method);
}

bool isBenignSocketTeardown(const std::string& message, const std::string& stack) {
  if (contains(message, "WebSocket connection closed") || contains(message, "G_IO_ERROR_CLOSED")) return true;
  // This wording is too general to stand alone, so a stack that is present must name a socket
  // library; an empty stack gets the benefit of the doubt.
  return contains(message, "Connection Closed") &&
         (stack.empty() || contains(stack, "socketio") || contains(stack, "websocket") || contains(stack, "Soup"));
}

bool isBenignToolkitMessage(const std::string& library, const std::string& message,
                            std::chrono::steady_clock::time_point now) {
  // The checks that need no memory come first and return at once, so a message dropped by them
  // neither opens nor restarts a quiet period.
  if (isTransientNetworkFailureMessage(message)) return true;
  // libsoup and GIO name a lost connection in their own words.
  const bool network = library == "libsoup" || library == "GLib-Net" || library == "GLib-GIO";
  if (network && (contains(message, "Error resolving") || contains(message, "Socket I/O timed out") ||
                  contains(message, "Connection terminated unexpectedly") || contains(message, "Operation was cancelled")))
    return true;
  if (isImageLibrary(library) &&
      (contains(message, "Unrecognized image file format") || contains(message, "Couldn't recognize the image file format") ||
       contains(message, "Image type currently not supported") || contains(message, "Invalid image data")))
    return true;
  if (isBenignSocketTeardown(message, {})) return true;
  if (isExpectedMissingMediaTempFile({}, message)) return true;

  auto& w = windows();
  if (isLayoutCascadeRoot(message)) {
    // Another root warning restarts the four seconds. With a root at second 10, an echo at second
    // 14 is still dropped and one after that is kept.
    w.layoutCascadeUntil = now + std::chrono::seconds(4);
    return false;  // the root warning itself is kept
  }
  const bool nullCheck = isNullAssertion(message);
  if (nullCheck) {
    // Repeats do not extend the period: an assertion at second 0 opens it, one at second 50 is
    // dropped, and one at second 120 is let through here and opens the next. The period is shared
    // by all null assertions, whichever function they name.
    if (w.nullCheckUntil && now < *w.nullCheckUntil) return true;
    w.nullCheckUntil = now + std::chrono::seconds(120);
  }
  if (!w.layoutCascadeUntil || now > *w.layoutCascadeUntil) return false;
  // Inside the layout period even the first null assertion is dropped, though it has already
  // opened its own period above.
  return isLayoutEcho(message) || nullCheck;
}

void resetToolkitNoiseWindows() { windows() = {}; }

bool isExpectedMissingMediaTempFile(const std::string& path, const std::string& message, int errnoCode) {
  // Path and message are searched together because callers may know only the message and pass an
  // empty path. Without one of the two name marks a missing file is never excused, even with error
  // code 2 (ENOENT).
  const std::string text = path + " " + message;
  if (!contains(text, "vnx_dl_") && !contains(text, "vantrel_media")) return false;
  if (errnoCode == 2) return true;
  return contains(message, "No such file or directory") || contains(message, "G_IO_ERROR_NOT_FOUND");
}

}  // namespace vantrel
