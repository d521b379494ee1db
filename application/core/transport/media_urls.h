#pragma once
// Rules that turn stored media references (server paths, absolute URLs, "pending:" placeholders)
// into loadable URLs. The REST client's media helpers apply them with its base URL and token.
#include <optional>
#include <string>

namespace vantrel {

// A local placeholder of an unfinished upload.
bool isPendingMediaUrl(const std::string& ref);
// "http://" or "https://" at the start, in any case.
bool isAbsoluteHttpUrl(const std::string& ref);
// Not pending, and absolute, or beginning with "/", or without any ":".
bool isServerMediaReference(const std::string& ref);
// An image view may load it: trimmed, not pending, an http(s) URL with a host.
bool isLoadableNetworkImageUrl(const std::string& url);

// The reference made absolute against baseUrl. With `token` given, "token=<token>" is appended,
// but only when the result lies on baseUrl's origin: the token never goes to another host.
std::string mediaUrlFor(const std::string& baseUrl, const std::string& ref,
                        const std::optional<std::string>& token);
// The URL without its "token" and "access_token" query parameters (any case); other parts kept.
std::string withoutAccessToken(const std::string& url);
// Any text (an error, a log line) with the value after each "token=" (any case, "access_token="
// included) replaced by "***", up to the next "&", "#", quote, blank or bracket.
std::string redactAccessTokens(std::string text);
std::optional<std::string> networkImageUrlFor(const std::string& baseUrl, const std::optional<std::string>& ref);

}  // namespace vantrel
