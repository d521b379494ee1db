#pragma once
#include <string>

namespace vantrel {

// The server origin the REST client and the realtime socket use: VANTREL_SERVER_URL from the
// environment when set, otherwise the build default (http://127.0.0.1:8787, the development
// server). Trailing slashes are removed.
std::string serverBaseUrl();

// "scheme://host:port" with the scheme and host lower-cased and the default port filled in;
// empty when the URL is not an absolute http(s) URL with a host.
std::string urlOrigin(const std::string& url);
bool sameOrigin(const std::string& a, const std::string& b);

}  // namespace vantrel
