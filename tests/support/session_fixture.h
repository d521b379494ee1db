/*
 * Builds a session inside a provider container of its own and tears it down again in a fixed
 * order. The constructor stores the session environment as an input, then reads the session
 * provider so that the session is built from it. The accessors read the same container, and
 * waitReady() and run() let a test wait for asynchronous work. On destruction the socket is
 * disconnected, the container disposed, and the work still queued has to drain.
 */
#pragma once
// A session in its own provider container, over a given credential store and a real LocalDb
// file in a temporary directory, talking to the server named by VANTREL_SERVER_URL.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "application/core/secure_storage/app_secure_storage.h"
#include "application/core/session/session_state.h"
#include "application/core/transport/socket_service.h"
#include "application/core/data/state_inputs.h"
#include "application/core/local_crypto/chat_local_crypto.h"
#include "platform/async/async.h"
#include "platform/prefs/preferences.h"
#include "platform/state/state.h"
#include "support/devserver_fixture.h"
#include "tests/platform/socketio/pump.h"
#include "tests/support/test_env.h"
#include "support/scoped_test_prefs.h"

namespace testsupport {

// Base64url without padding, as in the parts of a JWT.
inline std::string b64url(const std::string& text) {
  // GLib allocates the encoded text, so it is copied into a std::string and freed with g_free.
  gchar* b = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string s(b);
  g_free(b);
  // The bytes FB FF encode as "+/8=", become "-_8=" here and "-_8" once the padding is dropped.
  for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

class SessionHarness {
 public:
  using SealerSource = std::function<platform::Task<std::shared_ptr<vantrel::ChatLocalCrypto>>()>;
  // `readySealer`: none hands over a sealer under sealingKey() at once.
  SessionHarness(vantrel::AppSecureStorage& store, const std::string& dbDir, bool start = true,
                 SealerSource readySealer = {})
      : container_(std::make_unique<platform::state::ProviderContainer>()) {
    // The sealer is made once and captured, so each call of this source hands out the same shared
    // object.
    if (!readySealer) {
      const auto sealer = vantrel::ChatLocalCrypto::withKey(sealingKey());
      readySealer = [sealer] { return platform::readyTask(sealer); };
    }
    // Has to come before the read below: that read builds the session, which takes its storage,
    // folder and sealer from this input.
    vantrel::setInput(*container_, vantrel::sessionEnvironmentProvider,
                      vantrel::SessionEnvironment{
                          .storage = &store,
                          .localDbDirectory = dbDir,
                          .startOnBuild = start,
                          .readySealer = std::move(readySealer),
                      });
    container_->read(vantrel::sessionProvider);
  }
  ~SessionHarness() {
    // The exists() check keeps the teardown from creating a socket only to disconnect it.
    if (container_->exists(vantrel::socketProvider)) container_->read(vantrel::socketProvider)->disconnect();
    container_->dispose();
    container_.reset();
    // Runs after the container is gone, so work that outlives it shows up here and not in the next
    // test. EXPECT, because ASSERT cannot be used in a destructor.
    EXPECT_TRUE(pumpUntilIdle()) << "the disposed session's work did not finish";
  }

  platform::state::ProviderContainer& container() { return *container_; }
  vantrel::SessionNotifier& session() { return platform::state::notifierOf(*container_, vantrel::sessionProvider); }
  const vantrel::SessionState& state() { return container_->read(vantrel::sessionProvider); }
  std::shared_ptr<vantrel::SocketService> socket() { return container_->read(vantrel::socketProvider); }
  bool waitReady() {
    return pumpUntil([&] { return state().ready(); });
  }
  template <class T>
  T run(platform::Task<T> t) {
    return platform::blockOn(std::move(t), std::chrono::seconds(30));
  }

  // One random key for the whole process, so a second harness opened over the same folder gets a
  // sealer with the key of the first.
  static const vantrel::ChatLocalCrypto::Key& sealingKey() {
    static const auto key = vantrel::ChatLocalCrypto::randomKey();
    return key;
  }

 private:
  std::unique_ptr<platform::state::ProviderContainer> container_;
};

}  // namespace testsupport
