#pragma once
// The platform plug-ins loaded with the runner. Each registers its channel
// "one.brennic.vantrel/<name>" on the registrar's messenger. Clipboard, screen retriever and URL
// launcher answer calls; the other six register no handler (their calls answer "not
// implemented"): the library does that work in-process, and they stand for the plug-in order
// only (runner/README.md).

#include "engine/plugin_registry.h"

namespace plugins {

void registerAudioPlayer(engine::PluginRegistrar& registrar);
void registerFileDrop(engine::PluginRegistrar& registrar);
void registerFileSelector(engine::PluginRegistrar& registrar);
void registerSecureStorage(engine::PluginRegistrar& registrar);
void registerClipboard(engine::PluginRegistrar& registrar);
void registerVideoEditor(engine::PluginRegistrar& registrar);
void registerAudioRecorder(engine::PluginRegistrar& registrar);
void registerScreenRetriever(engine::PluginRegistrar& registrar);
void registerUrlLauncher(engine::PluginRegistrar& registrar);

std::string channelName(const std::string& pluginName);

}  // namespace plugins
