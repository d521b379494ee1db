#pragma once
// The one road to the platform's capabilities: every plug-in the runner loads (clipboard, URL
// launcher, screen information, file selector, ...) is reached through its method channel
// "one.brennic.vantrel/<plug-in>" on the messenger the engine hands the application at start.
// Main thread only.
#include <string>

#include "engine/method_channel.h"
#include "platform/async/task.h"

namespace vantrel {

// The engine's messenger (none: every call answers "not implemented"). Tests install one with
// the plug-ins they need registered in-process.
void setPlatformMessenger(engine::BinaryMessenger* messenger);
engine::BinaryMessenger* platformMessenger();

// "one.brennic.vantrel/clipboard" for "clipboard"; the runner names its channels the same way.
std::string platformChannelName(const std::string& plugin);

// One method call on a plug-in's channel. Never throws: a missing messenger or handler answers
// "not implemented", a platform failure is an error response.
platform::Task<engine::MethodResponse> invokePlatformMethod(std::string plugin, std::string method,
                                                            engine::Value arguments = nullptr);

// The desktop clipboard (plug-in "clipboard"): true when the text was placed there.
platform::Task<bool> setClipboardText(std::string text);

}  // namespace vantrel
