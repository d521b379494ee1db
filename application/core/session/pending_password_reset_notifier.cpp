/*
 * Listens on the socket for kPasswordResetRequest events and keeps the newest object payload as
 * its state, which starts empty; payloads of other types are dropped, and disposal replaces the
 * subscription with an empty one.
 */
#include "application/core/session/pending_password_reset_notifier.h"

#include "application/core/transport/socket_service.h"
#include "application/core/shell/window_focus.h"

namespace vantrel {

std::optional<nlohmann::json> PendingPasswordResetNotifier::build() {
  ref().onDispose([this] { subscription_ = {}; });
  // Without a socket nothing is subscribed, and the state starts empty all the same.
  if (auto socket = ref().read(socketProvider)) {
    subscription_ = socket->events(kPasswordResetRequest).listen([this](const nlohmann::json& event) {
      if (!event.is_object()) return;
      // Applied after the frame being built; a later event in the same frame wins.
      auto alive = lifetime();
      deferAfterFrame([this, event] { setState(event); }, [this, alive] { return !alive.expired() && mounted(); });
    });
  }
  return std::nullopt;
}

const platform::state::NotifierProvider<PendingPasswordResetNotifier> pendingPasswordResetProvider(
    {.name = "pendingPasswordReset"});

}  // namespace vantrel
