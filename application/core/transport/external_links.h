#pragma once
// Handing links to the desktop to open outside the application.
#include <memory>
#include <string>

#include "platform/async/task.h"

namespace vantrel {

enum class LaunchMode { externalApplication, platformDefault };

// The platform's URL launcher; tests install their own so no desktop is needed.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // True when the desktop accepted the URI. May throw; callers treat that as false.
  virtual platform::Task<bool> launch(std::string uri, LaunchMode mode) = 0;
};

// The launcher in use: the runner's URL launcher plug-in unless one was installed.
UrlLauncher& urlLauncher();
// Installs a launcher (nullptr restores the plug-in).
void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher);

// Schemes a link from outside input (message text, server data) may have to be handed on.
bool isAllowedExternalLinkScheme(const std::string& uri);

// Opens a link from outside input: only http, https, mailto and tel links are handed to the
// desktop (others could start arbitrary handlers). Tries the external application, then the
// default mode. Never fails; true when one attempt succeeded.
platform::Task<bool> launchExternalUrl(std::string uri);

// Opens this application's listing in the app portal: the native link, then the web listing.
platform::Task<bool> openKessoryVantrelListing();

}  // namespace vantrel
