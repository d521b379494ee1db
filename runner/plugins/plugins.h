#pragma once
// The platform plug-ins loaded with the runner. Each registers its channel
// "one.brennic.vantrel/<name>" on the registrar's messenger; a plug-in whose platform side is
// not there yet registers no handler, so its calls answer "not implemented".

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
