#pragma once
// What the engine hands the application library at start.

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "engine/keyring_prefetch.h"
#include "engine/method_channel.h"

namespace engine {

class AppHost {
 public:
  virtual ~AppHost() = default;
  virtual const std::vector<std::string>& entryArguments() const = 0;
  virtual const std::string& assetsPath() const = 0;
  virtual BinaryMessenger& messenger() = 0;
  // The container the application draws into; it adds exactly one child.
  virtual GtkContainer* surface() = 0;
  // The runner's early keyring lookup, or null (the notify watcher, tests).
  virtual KeyringPrefetch* keyringPrefetch() { return nullptr; }
};

// The one exported C entry of the application library.
using AppEntryFn = int (*)(AppHost* host);
inline constexpr const char* kAppEntrySymbol = "vantrel_app_main";

}  // namespace engine
