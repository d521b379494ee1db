#pragma once
// Registers the platform plug-ins with the engine view's registry, in a fixed order.

#include <string>
#include <vector>

#include "engine/plugin_registry.h"

namespace runner {

struct PluginEntry {
  const char* name;  // registration name asked of the registry
  void (*registerWith)(engine::PluginRegistrar& registrar);
};

const std::vector<PluginEntry>& pluginTable();

}  // namespace runner

// Every registrar is held until the last plug-in is registered, then released in reverse order,
// also when a registration throws.
void fl_register_plugins_safe(engine::PluginRegistry* registry);
