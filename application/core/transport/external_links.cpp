#include "application/core/transport/external_links.h"

#include <gio/gio.h>

#include "application/core/transport/app_version.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

class GioUrlLauncher : public UrlLauncher {
 public:
  platform::Task<bool> launch(std::string uri, LaunchMode) override {
    // GIO knows one way to open a URI: the desktop's handler for its scheme.
    auto* completer = new platform::Completer<bool>();
    auto task = completer->task();
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* res, gpointer data) {
          auto* c = static_cast<platform::Completer<bool>*>(data);
          GError* err = nullptr;
          const bool ok = g_app_info_launch_default_for_uri_finish(res, &err);
          if (err) {
            g_message("launch failed: %s", err->message);
            g_error_free(err);
          }
          c->complete(ok);
          delete c;
        },
        completer);
    return task;
  }
};

std::shared_ptr<UrlLauncher>& installed() {
  static std::shared_ptr<UrlLauncher> l;
  return l;
}

platform::Task<bool> tryLaunch(std::string uri, LaunchMode mode) {
  bool ok = false;
  try {
    auto attempt = urlLauncher().launch(std::move(uri), mode);
    ok = co_await std::move(attempt);
  } catch (...) {
    ok = false;
  }
  co_return ok;
}

}  // namespace

UrlLauncher& urlLauncher() {
  static GioUrlLauncher gio;
  auto& l = installed();
  return l ? *l : static_cast<UrlLauncher&>(gio);
}

void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher) { installed() = std::move(launcher); }

bool isAllowedExternalLinkScheme(const std::string& uri) {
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
