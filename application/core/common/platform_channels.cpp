/*
 * Sends method calls to plug-ins over one messenger that is set for the whole process. The
 * messenger must be installed before the first call that should reach a plug-in; until then a call
 * is answered at once. Each answer arrives through a callback, which completes the task the caller
 * awaits.
 */
#include "application/core/common/platform_channels.h"

#include <glib.h>

#include <memory>
#include <utility>

#include "platform/async/completer.h"

namespace vantrel {

namespace {
// Not owned here: whoever installs it must keep it alive while calls are made, or set null first.
engine::BinaryMessenger* gMessenger = nullptr;
}  // namespace

void setPlatformMessenger(engine::BinaryMessenger* messenger) { gMessenger = messenger; }
engine::BinaryMessenger* platformMessenger() { return gMessenger; }

std::string platformChannelName(const std::string& plugin) { return "one.brennic.vantrel/" + plugin; }

platform::Task<engine::MethodResponse> invokePlatformMethod(std::string plugin, std::string method,
                                                            engine::Value arguments) {
  if (!gMessenger) return platform::readyTask(engine::MethodResponse::notImplemented());
  // The callback shares ownership of the completer, because this function has returned by the time
  // a later answer comes.
  auto completer = std::make_shared<platform::Completer<engine::MethodResponse>>();
  auto task = completer->task();
  engine::MethodChannel channel(*gMessenger, platformChannelName(plugin));
  channel.invokeMethod(method, std::move(arguments),
                       [completer](engine::MethodResponse response) { completer->complete(std::move(response)); });
  return task;
}

platform::Task<bool> setClipboardText(std::string text) {
  engine::Value arguments = {{"text", std::move(text)}};
  auto call = invokePlatformMethod("clipboard", "setText", std::move(arguments));
  const engine::MethodResponse response = co_await std::move(call);
  if (response.kind == engine::MethodResponse::Kind::success) co_return true;
  // The text itself may be a secret (a reset token, recovery codes): never logged.
  g_message("clipboard: text not copied (%s)",
            response.kind == engine::MethodResponse::Kind::error ? response.errorCode.c_str() : "not implemented");
  co_return false;
}

}  // namespace vantrel
