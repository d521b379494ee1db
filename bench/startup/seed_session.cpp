// Prepares a restored sign-in for the start-up benchmark: signs Demo One in through the
// application's own session code (credentials in the session's keyring, the local database in
// the same folders the program uses) and waits until the conversation list and the user list are
// fetched and their snapshots stored. Usage: bench_startup_seed EMAIL PASSWORD MIN_CONVERSATIONS
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/users_notifier.h"
#include "application/core/session/session_state.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace {

template <class F>
bool pumpUntil(F done, int seconds) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s EMAIL PASSWORD MIN_CONVERSATIONS\n", argv[0]);
    return 2;
  }
  const std::size_t wanted = std::strtoul(argv[3], nullptr, 10);
  auto& container = vantrel::appProviderContainer();
  container.read(vantrel::sessionProvider);
  if (!pumpUntil([&] { return container.read(vantrel::sessionProvider).ready(); }, 30)) {
    std::fprintf(stderr, "the session never became ready\n");
    return 1;
  }
  auto& session = platform::state::notifierOf(container, vantrel::sessionProvider);
  auto challenge = platform::blockOn(session.login(argv[1], argv[2]), std::chrono::seconds(30));
  if (challenge || !container.read(vantrel::sessionProvider).loggedIn()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  const bool listed = pumpUntil(
      [&] {
        const auto& list = container.read(vantrel::conversationsProvider);
        return list.hasData() && list.value().size() >= wanted;
      },
      60);
  if (!listed) {
    std::fprintf(stderr, "the conversation list never reached %zu entries\n", wanted);
    return 1;
  }
  // A returning user's database holds the user list too: the people strip starts from it.
  if (!pumpUntil([&] { return container.read(vantrel::usersProvider).hasData(); }, 60)) {
    std::fprintf(stderr, "the user list never came\n");
    return 1;
  }
  std::printf("seeded %zu conversations\n", container.read(vantrel::conversationsProvider).value().size());
  container.dispose();
  return 0;
}
