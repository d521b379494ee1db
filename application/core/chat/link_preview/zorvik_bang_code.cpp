/*
 * Recognises a message that is nothing but a bang code, asks the meta endpoint whether the image
 * exists, and swaps the text for a share address on a clear yes. Other text returns at once
 * without a request, and a failed request gives the original text back.
 */
#include "application/core/chat/link_preview/zorvik_bang_code.h"

#include <chrono>
#include <memory>

#include "application/core/chat/link_preview/link_preview_settings.h"
#include "platform/http/client.h"
#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<std::string> zorvikBangCodeId(const std::string& text) {
  const std::string t = trimmedText(text);
  // The size is in bytes: "!" plus seven characters, so " !a1B2c3D " passes after trimming and
  // gives "a1B2c3D". A multi-byte letter fails the ASCII test below.
  if (t.size() != 8 || t[0] != '!') return std::nullopt;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (!isAsciiAlnum(t[i])) return std::nullopt;
  }
  return t.substr(1);
}

std::string zorvikPublicShareUrl(const std::string& id) { return linkPreviewSettings()->zorvikOrigin() + "/!" + id; }

platform::Task<std::string> expandZorvikBangCodeIfShare(std::string text) {
  const auto id = zorvikBangCodeId(text);
  if (!id) co_return text;
  // A client of its own for this one call: never the chat server's, so no bearer goes along.
  platform::http::ClientOptions options;
  options.connectTimeout = std::chrono::milliseconds(1800);
  options.sendTimeout = std::chrono::milliseconds(1800);
  options.receiveTimeout = std::chrono::milliseconds(1800);
  options.maxBodyBytes = 64 * 1024;
  auto client = std::make_shared<platform::http::Client>(options);
  // The request goes to the meta origin, which may be configured apart from the public one; the
  // share address is built from the public origin regardless.
  const std::string url = linkPreviewSettings()->zorvikMetaOrigin() + "/api/images/" + platform::http::pathSegment(*id) + "/meta";
  try {
    auto request = client->get(url);
    auto response = co_await std::move(request);
    const auto status = platform::http::json::optString(response.data, "status");
    // Both the HTTP status and the body must agree; a 200 with another "status" value falls
    // through to the unchanged text.
    if (response.status == 200 && status && *status == "ok") co_return zorvikPublicShareUrl(*id);
  } catch (const std::exception&) {
  }
  co_return text;
}

}  // namespace vantrel
