#include "runner/safe_plugin_registrant.h"

#include <glib.h>

#include <exception>
#include <memory>

#include "runner/plugins/plugins.h"

namespace runner {

const std::vector<PluginEntry>& pluginTable() {
  // Clipboard, screen retriever and URL launcher answer; the library does the other six's work in-process (README.md).
  static const std::vector<PluginEntry> table = {
      {"audio_player", plugins::registerAudioPlayer},
      {"file_drop", plugins::registerFileDrop},
      {"file_selector", plugins::registerFileSelector},
      {"secure_storage", plugins::registerSecureStorage},
      {"clipboard", plugins::registerClipboard},
      {"video_editor", plugins::registerVideoEditor},
      {"audio_recorder", plugins::registerAudioRecorder},
      {"screen_retriever", plugins::registerScreenRetriever},
      {"url_launcher", plugins::registerUrlLauncher},
  };
  return table;
}

}  // namespace runner

void fl_register_plugins_safe(engine::PluginRegistry* registry) {
  if (!registry) return;
  struct Held {
    std::vector<std::shared_ptr<engine::PluginRegistrar>> registrars;
    ~Held() {
      while (!registrars.empty()) registrars.pop_back();
    }
  } held;
  for (const auto& entry : runner::pluginTable()) {
    auto registrar = registry->registrarForPlugin(entry.name);
    held.registrars.push_back(registrar);
    if (!registrar) continue;
    try {
      entry.registerWith(*registrar);
    } catch (const std::exception& e) {
      // A plug-in that cannot set itself up answers no calls; the others still register.
      g_warning("Plug-in %s failed to register: %s", entry.name, e.what());
    }
  }
}
