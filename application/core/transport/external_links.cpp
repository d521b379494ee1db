/*
 * Hands links to the desktop through a replaceable launcher and reports whether one was accepted.
 * Links from outside pass a scheme check first, while the listing links are built by the
 * application and skip it. Each public opener makes up to two attempts, the second only after the
 * first gave false.
 */
#include "application/core/transport/external_links.h"

#include <gio/gio.h>

#include "application/core/common/platform_channels.h"
#include "application/core/transport/app_version.h"

namespace vantrel {

namespace {

// The runner's URL launcher plug-in, which hands the URI to the desktop's handler for its scheme.
class PlugInUrlLauncher : public UrlLauncher {
 public:
  // The launch mode is ignored here, so both attempts of launchExternalUrl send the plug-in the
  // same request.
  platform::Task<bool> launch(std::string uri, LaunchMode) override {
    engine::Value arguments = {{"url", std::move(uri)}};
    auto call = invokePlatformMethod("url_launcher", "launch", std::move(arguments));
    const engine::MethodResponse response = co_await std::move(call);
    if (response.kind == engine::MethodResponse::Kind::error) g_message("launch failed: %s", response.errorCode.c_str());
    // Only a successful response holding the value true counts; any other result is reported as
    // not launched.
    co_return response.kind == engine::MethodResponse::Kind::success && response.result == true;
  }
};

std::shared_ptr<UrlLauncher>& installed() {
  static std::shared_ptr<UrlLauncher> l;
  return l;
}

platform::Task<bool> tryLaunch(std::string uri, LaunchMode mode) {
  bool ok = false;
  try {
    // The launch call itself sits inside the try as well, so a throw before the first suspension
    // also becomes false and the caller can go on to its fallback.
    auto attempt = urlLauncher().launch(std::move(uri), mode);
    ok = co_await std::move(attempt);
  } catch (...) {
    ok = false;
  }
  co_return ok;
}

}  // namespace

UrlLauncher& urlLauncher() {
  static PlugInUrlLauncher plugIn;
  auto& l = installed();
  // The slot owns an installed launcher, so the returned reference holds only until the next
  // install unless someone else keeps a pointer to it.
  return l ? *l : static_cast<UrlLauncher&>(plugIn);
}

void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher) { installed() = std::move(launcher); }

bool isAllowedExternalLinkScheme(const std::string& uri) {
  // Gives null for text without a scheme, such as a bare host name or a path, and that is refused.
  // Otherwise the scheme is a new string to be freed here.
  char* scheme = g_uri_parse_scheme(uri.c_str());
  if (!scheme) return false;
  const bool ok = g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0 ||
                  g_ascii_strcasecmp(scheme, "mailto") == 0 || g_ascii_strcasecmp(scheme, "tel") == 0;
  g_free(scheme);
  return ok;
}

platform::Task<bool> launchExternalUrl(std::string uri) {
  if (!isAllowedExternalLinkScheme(uri)) {
    g_message("not opening a link with an unsupported scheme");
    co_return false;
  }
  auto first = tryLaunch(uri, LaunchMode::externalApplication);
  if (co_await std::move(first)) co_return true;
  auto second = tryLaunch(uri, LaunchMode::platformDefault);
  co_return co_await std::move(second);
}

platform::Task<bool> openKessoryVantrelListing() {
  // The portal's own store opener does not exist on this platform.
  auto native = tryLaunch(kessoryNativeListingUri(), LaunchMode::externalApplication);
  if (co_await std::move(native)) co_return true;
  auto web = tryLaunch(kessoryHttpsListingUri(), LaunchMode::externalApplication);
  co_return co_await std::move(web);
}

}  // namespace vantrel
