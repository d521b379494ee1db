/*
 * Turns each socket request into a fresh number in the state, published after the current frame if
 * the notifier still lives.
 */
#include "application/core/data/pending_e2e_link_show_notifier.h"

#include "application/core/transport/socket_service.h"

namespace vantrel {

std::optional<int> PendingE2eLinkShowNotifier::build() {
  if (auto socket = ref().read(socketProvider)) {
    sub_ = socket->events(kE2eLinkShow).listen([this](const nlohmann::json&) { onEvent(); });
  }
  ref().onDispose([this] { sub_.cancel(); });
  return std::nullopt;
}

void PendingE2eLinkShowNotifier::onEvent() {
  auto alive = lifetime();
  // The counter runs on across clear(): after 1 and a clear, the next request gives 2. Expiry is
  // tested first, since mounted() needs a living notifier.
  platform::state::addPostFrameCallback([this] { setState(++counter_); },
                                        [this, alive] { return !alive.expired() && mounted(); });
}

const platform::state::NotifierProvider<PendingE2eLinkShowNotifier> pendingE2eLinkShowProvider(
    {.name = "pendingE2eLinkShow", .scope = platform::state::Scope::session});

}  // namespace vantrel
