/*
 * Turns message text into a checked web address and hands it to the desktop's default handler.
 */
#include "application/core/chat/links/open_text_link.h"

#include <gio/gio.h>

#include <cstring>

#include "application/core/chat/links/chat_links.h"

namespace vantrel {

std::optional<std::string> textLinkToOpen(const std::string& raw) {
  const auto b = raw.find_first_not_of(" \t\r\n\f\v");
  // Blank text ends here, so the search from the end below surely finds a character.
  if (b == std::string::npos) return std::nullopt;
  std::string url = trimTrailingUrlPunctuation(raw.substr(b, raw.find_last_not_of(" \t\r\n\f\v") - b + 1));
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                   host && std::strlen(host) > 0;
  // The scheme and host strings belong to the parsed uri, so they are tested before it is
  // released.
  g_uri_unref(uri);
  if (!web) return std::nullopt;
  return url;
}

void openTextLink(const std::string& raw) {
  auto url = textLinkToOpen(raw);
  if (!url) return;
  g_app_info_launch_default_for_uri_async(url->c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vantrel
