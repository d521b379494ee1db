/*
 * Turns caught errors into short texts for the user and tells transient failures from the rest.
 * apiErrorMessage looks at an ApiException's response and kind first and falls back to
 * generalMessage, which goes by exception type and then by words in the text; sendErrorMessage
 * puts its own answers for time-outs and lost connections before that. The exception_ptr overloads
 * unwrap their error through withException and join the same path.
 */
#include "application/core/errors/api_error_message.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "application/core/common/text_trim.h"
#include "application/core/errors/app_errors.h"
#include "platform/async/errors.h"

namespace vantrel {

using platform::http::FailureKind;

namespace {

constexpr const char* kTooLarge =
    "That file is too large for the server right now. Try a smaller file, or compress the video.";
constexpr const char* kTookTooLong = "That took too long — please try again.";
constexpr const char* kOfflineTls =
    "Can't reach the server right now. You might be offline — your saved messages are still here.";
constexpr const char* kCantReach = "Can't reach the server. Check your connection or try again in a moment.";
constexpr const char* kCouldntComplete = "Couldn't complete that — please try again.";
constexpr const char* kVaultLocked = "Personal Vault locked — unlock and try again.";
constexpr const char* kCantReadFile = "Couldn't read that file. Try picking it again.";
constexpr const char* kVideoPreview =
    "Couldn't read a preview from that video. Try Original quality, or another file.";
constexpr const char* kVideoPrepare = "Couldn't prepare that video. Try Original quality in the vault toolbar.";
constexpr const char* kGeneric = "Something went wrong. Please try again.";

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// An unknown failure is treated as a connection problem, so it too ends in the can't-reach or
// offline texts.
bool isConnectionKind(FailureKind k) {
  return k == FailureKind::connectionTimeout || k == FailureKind::connectionError || k == FailureKind::unknown;
}

// A time-out error of an operation's own time limit.
bool isTimeoutError(const std::exception& e) { return dynamic_cast<const platform::TimeoutError*>(&e) != nullptr; }

std::optional<std::string> serverErrorText(const ApiException& f) {
  if (!f.response) return std::nullopt;
  return platform::http::json::optString(f.response->data, "error");
}

std::string generalMessage(const std::exception& e) {
  // Both type and text must match; any other StateError goes on to the word checks below.
  if (auto* s = dynamic_cast<const StateError*>(&e); s && contains(s->message(), "Vault locked")) {
    return kVaultLocked;
  }
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return kCantReadFile;
  if (isTimeoutError(e)) return kTookTooLong;
  if (auto* p = dynamic_cast<const PlatformError*>(&e)) {
    // Tested before the error's own message is used, since that message would otherwise be shown
    // as it is.
    if (p->code == "Thumbnail request error" || contains(p->message, "MediaMetadataRetriever") ||
        contains(p->message, "GlideException")) {
      return kVideoPreview;
    }
    // With an empty message the word checks on what() still get their turn.
    if (!p->message.empty()) return p->message;
  }
  const std::string text = e.what();
  if (contains(text, "FFmpeg") || contains(text, "ffmpeg")) return kVideoPrepare;
  if (contains(text, "PathNotFound") || contains(text, "No such file")) return kCantReadFile;
  return kGeneric;
}

// A held exception can only be inspected by rethrowing it. fn runs inside the handler, while the
// reference is valid; `other` answers for a null pointer and for thrown values not derived from
// std::exception.
template <typename Fn>
auto withException(const std::exception_ptr& p, Fn fn, decltype(fn(std::declval<const std::exception&>())) other) {
  if (!p) return other;
  try {
    std::rethrow_exception(p);
  } catch (const std::exception& e) {
    return fn(e);
  } catch (...) {
    return other;
  }
}

}  // namespace

std::string apiErrorMessage(const std::exception& error) {
  if (auto* f = dynamic_cast<const ApiException*>(&error)) {
    // The server's own text wins over every fixed one, even for status 413.
    if (auto server = serverErrorText(*f)) return *server;
    if (f->response && f->response->status == 413) return kTooLarge;
    // A connection time-out is not in this pair; it counts as a connection kind and gets the texts
    // below.
    if (f->kind == FailureKind::receiveTimeout || f->kind == FailureKind::sendTimeout) return kTookTooLong;
    if (isConnectionKind(f->kind)) {
      // Lowered first so that "TLS" or "Handshake" match the lower-case words.
      const std::string m = asciiLowered(f->message);
      if (contains(m, "handshake") || contains(m, "tls") || contains(m, "certificate")) return kOfflineTls;
      return kCantReach;
    }
    // Without a usable status, as for a cancelled request that got no response, the error drops
    // through to generalMessage.
    if (f->response && f->response->status > 0) return kCouldntComplete;
  }
  return generalMessage(error);
}

std::string apiErrorMessage(const std::exception_ptr& error) {
  return withException(error, [](const std::exception& e) { return apiErrorMessage(e); }, std::string(kGeneric));
}

std::string sendErrorMessage(const std::exception& error) {
  // A timed-out send may still have reached the server, so the text asks the user to look before
  // sending again.
  if (isTimeoutError(error)) return "Send timed out — check if the message already appeared.";
  if (auto* f = dynamic_cast<const ApiException*>(&error); f && isConnectionKind(f->kind)) {
    return "You're offline — message not sent.";
  }
  return apiErrorMessage(error);
}

std::string sendErrorMessage(const std::exception_ptr& error) {
  return withException(error, [](const std::exception& e) { return sendErrorMessage(e); }, std::string(kGeneric));
}

bool isTransientNetworkFailureMessage(const std::string& text) {
  // Matched anywhere in the text but with exact case: "Connection reset by peer" matches,
  // "connection reset" does not.
  static const std::array<const char*, 10> parts = {
      "Failed host lookup",    "No address associated with hostname", "Network is unreachable",
      "Connection timed out",  "Connection refused",                  "Software caused connection abort",
      "Connection reset",      "Broken pipe",                         "TimeoutException",
      "Future not completed"};
  return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return contains(text, p); });
}

bool isTransientNetworkError(const ApiException& f) {
  // This mark decides alone, whatever the kind or the response.
  if (f.request.extraIsTrue("pausedReject")) return true;
  switch (f.kind) {
    case FailureKind::connectionError:
    case FailureKind::connectionTimeout:
    case FailureKind::receiveTimeout:
    case FailureKind::sendTimeout:
      return true;
    case FailureKind::unknown:
      // An unknown failure that did get a response is not settled by its kind; the text check at
      // the end decides.
      if (!f.response) return true;
      break;
    default:
      break;
  }
  return isTransientNetworkFailureMessage(f.text());
}

bool isTransientUploadError(const std::exception& error) {
  if (isTimeoutError(error)) return true;
  if (auto* f = dynamic_cast<const ApiException*>(&error)) {
    // Comes first so that a cancelled upload is never reported as transient, whatever its text
    // says.
    if (f->kind == FailureKind::cancelled) return false;
    if (isTransientNetworkError(*f)) return true;
    // A 503 or 429 is transient here, while a 404 goes on to the text check.
    if (auto s = f->status(); s && (*s == 408 || *s == 409 || *s == 429 || *s >= 500)) return true;
  }
  if (dynamic_cast<const SocketError*>(&error)) return true;
  return isTransientNetworkFailureMessage(error.what());
}

bool isTransientUploadError(const std::exception_ptr& error) {
  return withException(error, [](const std::exception& e) { return isTransientUploadError(e); }, false);
}

std::string requestApiPath(const ApiException& f) {
  GUri* uri = g_uri_parse(f.request.fullUrl().c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri) {
    // The path belongs to the GUri, so it is copied before the unref frees it.
    std::string p = g_uri_get_path(uri);
    g_uri_unref(uri);
    if (p.rfind("/api/", 0) == 0) return p;
  }
  const std::string& path = f.request.path;
  // Reached when the URL does not parse or its path does not start with "/api/". A request path
  // "/v2/api/media/7" gives "/api/media/7"; one without "/api/" comes back whole.
  auto at = path.find("/api/");
  return at == std::string::npos ? path : path.substr(at);
}

bool isExpectedMissingChatResource(const ApiException& f) {
  auto s = f.status();
  if (!s || (*s != 404 && *s != 403)) return false;
  // Prefixes ending in a slash need something below them: "/api/media/7" matches but "/api/media"
  // does not, whereas "/api/link-preview" matches by itself.
  static const std::array<const char*, 8> prefixes = {
      "/api/conversations/", "/api/youtube/",          "/api/imdb/",  "/api/link-preview",
      "/api/chat-backgrounds/", "/api/media/", "/api/stickers/", "/api/share/"};
  const std::string p = requestApiPath(f);
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const char* pre) { return p.rfind(pre, 0) == 0; });
}

}  // namespace vantrel
