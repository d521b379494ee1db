/*
 * Pins the exact user-facing texts that apiErrorMessage and sendErrorMessage return, and the
 * verdicts of the predicates that sort failures into transient, expected and other ones. Request
 * failures are plain values built by one helper, so nothing goes over the network and a case names
 * just what matters to it. Other errors go in as exception objects or as an exception_ptr. Texts
 * are compared whole, so a change of wording in the product has to be made here as well.
 */
#include "application/core/errors/api_error_message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "application/core/errors/app_errors.h"

namespace vantrel {
namespace {

using platform::http::FailureKind;
using platform::http::Request;
using platform::http::RequestFailure;
using platform::http::Response;

// The defaults describe a failure that never got an answer: no status, a JSON null body and an
// empty message. The path matters just to the tests that look at the request's address.
RequestFailure failure(FailureKind kind, std::optional<int> status = std::nullopt,
                       nlohmann::json body = nullptr, std::string message = {}, std::string path = "/api/x") {
  Request req;
  req.baseUrl = "http://127.0.0.1:8787";
  req.path = std::move(path);
  std::optional<Response> resp;
  // Without a status the failure carries no response and the body argument is dropped, so a case
  // that needs a body must give a status too.
  if (status) {
    Response r;
    r.status = *status;
    r.data = std::move(body);
    resp = r;
  }
  return RequestFailure(req, resp, kind, std::move(message));
}

// The server's own "error" string wins over the text for the status: 413 with "Server limit 5 MB"
// shows that, 413 alone shows the file size advice. An "error" that is not a string, such as 5,
// falls back to the general text. For connectionError the message matters too: "Connection
// refused" or an empty one asks to check the connection, "TLS handshake failed" gives the offline
// text.
TEST(ApiErrorMessage, RequestFailureTexts) {
  struct Case {
    RequestFailure f;
    const char* text;
  } cases[] = {
      {failure(FailureKind::badResponse, 400, {{"error", "Name taken"}}), "Name taken"},
      {failure(FailureKind::badResponse, 400), "Couldn't complete that — please try again."},
      {failure(FailureKind::badResponse, 413, {{"error", "Server limit 5 MB"}}), "Server limit 5 MB"},
      {failure(FailureKind::badResponse, 413),
       "That file is too large for the server right now. Try a smaller file, or compress the video."},
      {failure(FailureKind::badResponse, 502), "Couldn't complete that — please try again."},
      {failure(FailureKind::badResponse, 500, {{"error", 5}}), "Couldn't complete that — please try again."},
      {failure(FailureKind::receiveTimeout), "That took too long — please try again."},
      {failure(FailureKind::sendTimeout), "That took too long — please try again."},
      {failure(FailureKind::connectionError, std::nullopt, nullptr, "Connection refused"),
       "Can't reach the server. Check your connection or try again in a moment."},
      {failure(FailureKind::connectionError), "Can't reach the server. Check your connection or try again in a moment."},
      {failure(FailureKind::connectionTimeout), "Can't reach the server. Check your connection or try again in a moment."},
      {failure(FailureKind::connectionError, std::nullopt, nullptr, "TLS handshake failed"),
       "Can't reach the server right now. You might be offline — your saved messages are still here."},
      {failure(FailureKind::unknown, std::nullopt, nullptr, "Unacceptable TLS certificate"),
       "Can't reach the server right now. You might be offline — your saved messages are still here."},
      {failure(FailureKind::cancelled), "Something went wrong. Please try again."},
      {failure(FailureKind::badCertificate), "Something went wrong. Please try again."},
  };
  for (const auto& c : cases) {
    // Several rows expect the same text, so the failure's own text is added to show which row
    // broke.
    EXPECT_EQ(apiErrorMessage(c.f), c.text) << c.f.text();
  }
}

TEST(ApiErrorMessage, GeneralErrors) {
  // A StateError is told apart by its text: "Vault locked" gets the unlock advice, "other" falls
  // to the general text.
  EXPECT_EQ(apiErrorMessage(StateError("Vault locked")), "Personal Vault locked — unlock and try again.");
  EXPECT_EQ(apiErrorMessage(StateError("other")), "Something went wrong. Please try again.");
  EXPECT_EQ(apiErrorMessage(std::filesystem::filesystem_error(
                "open", std::make_error_code(std::errc::permission_denied))),
            "Couldn't read that file. Try picking it again.");
  // Either string of a PlatformError can lead to the preview text: here the first one does, in the
  // next case the second. When neither is recognised, a second string such as "Camera busy" is
  // shown as it is, and an empty one gives the general text.
  EXPECT_EQ(apiErrorMessage(PlatformError("Thumbnail request error", "")),
            "Couldn't read a preview from that video. Try Original quality, or another file.");
  EXPECT_EQ(apiErrorMessage(PlatformError("x", "GlideException: nope")),
            "Couldn't read a preview from that video. Try Original quality, or another file.");
  EXPECT_EQ(apiErrorMessage(PlatformError("x", "Camera busy")), "Camera busy");
  EXPECT_EQ(apiErrorMessage(PlatformError("other", "")), "Something went wrong. Please try again.");
  // A plain runtime_error has no code to go by, so words in its message choose the text.
  EXPECT_EQ(apiErrorMessage(std::runtime_error("ffmpeg exited 1")),
            "Couldn't prepare that video. Try Original quality in the vault toolbar.");
  EXPECT_EQ(apiErrorMessage(std::runtime_error("No such file or directory")),
            "Couldn't read that file. Try picking it again.");
  // A null exception_ptr must not be rethrown, so it has to be caught before the error is looked
  // at.
  EXPECT_EQ(apiErrorMessage(std::exception_ptr{}), "Something went wrong. Please try again.");
  // An int is not a std::exception, so a handler for that type alone would let it through.
  EXPECT_EQ(apiErrorMessage(std::make_exception_ptr(42)), "Something went wrong. Please try again.");
}

// A failure without a response says that the message was not sent, for connectionError and unknown
// alike. When the server gave a reason, that reason is shown instead.
TEST(ApiErrorMessage, SendErrorMessage) {
  EXPECT_EQ(sendErrorMessage(failure(FailureKind::connectionError)), "You're offline — message not sent.");
  EXPECT_EQ(sendErrorMessage(failure(FailureKind::unknown)), "You're offline — message not sent.");
  EXPECT_EQ(sendErrorMessage(failure(FailureKind::badResponse, 400, {{"error", "Too long"}})), "Too long");
}

TEST(TransientPredicates, NetworkAndUpload) {
  // The pausedReject mark in the request's extras leaves the failure transient, and its text is
  // the same as for an unmarked connectionError.
  auto paused = failure(FailureKind::connectionError);
  paused.request.extras["pausedReject"] = true;
  EXPECT_TRUE(isTransientNetworkError(paused));
  EXPECT_EQ(apiErrorMessage(paused), "Can't reach the server. Check your connection or try again in a moment.");

  EXPECT_TRUE(isTransientNetworkError(failure(FailureKind::receiveTimeout)));
  // The kind unknown counts as transient while there is no response; with status 500 in the next
  // case the server did answer, and the verdict turns.
  EXPECT_TRUE(isTransientNetworkError(failure(FailureKind::unknown)));
  EXPECT_FALSE(isTransientNetworkError(failure(FailureKind::unknown, 500)));
  EXPECT_FALSE(isTransientNetworkError(failure(FailureKind::badResponse, 409)));
  EXPECT_FALSE(isTransientNetworkError(failure(FailureKind::badResponse, 500)));
  // The kind badCertificate does not rule out a transient verdict when the message tells of a
  // reset connection. For uploads, cancelled does rule it out, even with such a message.
  EXPECT_TRUE(isTransientNetworkError(failure(FailureKind::badCertificate, std::nullopt, nullptr, "Connection reset by peer")));

  // The upload rule is wider than the network rule: 409 is refused above but accepted here, as are
  // 429 and 503. A 404 is still final.
  EXPECT_TRUE(isTransientUploadError(failure(FailureKind::badResponse, 409)));
  EXPECT_TRUE(isTransientUploadError(failure(FailureKind::badResponse, 429)));
  EXPECT_TRUE(isTransientUploadError(failure(FailureKind::badResponse, 503)));
  EXPECT_FALSE(isTransientUploadError(failure(FailureKind::badResponse, 404)));
  EXPECT_FALSE(isTransientUploadError(failure(FailureKind::cancelled, std::nullopt, nullptr, "Connection reset")));
  EXPECT_TRUE(isTransientUploadError(SocketError("Broken")));
  EXPECT_TRUE(isTransientUploadError(std::runtime_error("Failed host lookup: 'x'")));
  EXPECT_FALSE(isTransientUploadError(std::runtime_error("connection refused")));  // case matters

  // The phrase is found inside a longer text, so prefixes and errno suffixes do not hide it.
  EXPECT_TRUE(isTransientNetworkFailureMessage("OS Error: Connection refused, errno = 111"));
  EXPECT_FALSE(isTransientNetworkFailureMessage("Permission denied"));
}

// Status and path must both fit: 404 on a sticker and 403 on media pass, while 404 on a user path
// and 500 on media do not.
TEST(RequestApiPath, AndExpectedMissingResources) {
  EXPECT_TRUE(isExpectedMissingChatResource(failure(FailureKind::badResponse, 404, nullptr, {}, "/api/stickers/p1")));
  EXPECT_TRUE(isExpectedMissingChatResource(failure(FailureKind::badResponse, 403, nullptr, {}, "/api/media/f1")));
  EXPECT_FALSE(isExpectedMissingChatResource(failure(FailureKind::badResponse, 404, nullptr, {}, "/api/users/me")));
  EXPECT_FALSE(isExpectedMissingChatResource(failure(FailureKind::badResponse, 500, nullptr, {}, "/api/media/f1")));

  auto f = failure(FailureKind::badResponse, 404, nullptr, {}, "/api/conversations/c1/messages");
  // The query is kept apart from the path and must not show up in the result.
  f.request.query = {{"limit", "5"}};
  EXPECT_EQ(requestApiPath(f), "/api/conversations/c1/messages");
  f.request.baseUrl = "http://h/prefix";
  EXPECT_EQ(requestApiPath(f), "/api/conversations/c1/messages");  // from its first "/api/" on
  // With no "/api/" to cut at, the path comes back whole.
  f.request.baseUrl = "";
  f.request.path = "relative";
  EXPECT_EQ(requestApiPath(f), "relative");
}

}  // namespace
}  // namespace vantrel
