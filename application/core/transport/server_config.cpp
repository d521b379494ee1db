/*
 * Supplies the server's base URL and reduces URLs to origins that can be compared as plain text.
 */
#include "application/core/transport/server_config.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "application/core/common/text_trim.h"

#ifndef VANTREL_DEFAULT_SERVER_URL
#define VANTREL_DEFAULT_SERVER_URL "http://127.0.0.1:8787"
#endif

namespace vantrel {

std::string serverBaseUrl() {
  const char* env = g_getenv("VANTREL_SERVER_URL");
  // A variable that is set but empty falls back to the build default.
  std::string url = env && *env ? env : VANTREL_DEFAULT_SERVER_URL;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string urlOrigin(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return {};
  // The parts are copied into strings because the parsed URI that owns them is released below.
  std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  int port = g_uri_get_port(uri);
  g_uri_unref(uri);
  scheme = asciiLowered(scheme);
  host = asciiLowered(host);
  if ((scheme != "http" && scheme != "https") || host.empty()) return {};
  // A negative port means none was written; filling it in makes an https URL without a port equal
  // to one that spells out 443.
  if (port < 0) port = scheme == "https" ? 443 : 80;
  return scheme + "://" + host + ":" + std::to_string(port);
}

bool sameOrigin(const std::string& a, const std::string& b) {
  const std::string oa = urlOrigin(a);
  // The empty check keeps two invalid URLs, which both give an empty origin, from counting as the
  // same.
  return !oa.empty() && oa == urlOrigin(b);
}

}  // namespace vantrel
