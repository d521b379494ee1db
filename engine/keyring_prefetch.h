#pragma once
// The keyring entries a start reads first, looked up by the runner while the application library
// loads. The keyring's first answer costs a chain of D-Bus round trips (the service, its
// encrypted session, the search, the secrets); begun before the library, the chain has ended by
// the time the application asks, and the application's keyring calls go on from the same thread
// and the same open session.

#include <glib.h>

#include <array>
#include <functional>
#include <string>

namespace engine {

// The schema of the application's credentials, and the entries every start reads before its first
// page: the local sealing key, the tokens and the cached profile.
inline constexpr const char* kCredentialsSchema = "one.brennic.vantrel.Credentials";
inline constexpr std::array<const char*, 4> kStartupKeyringKeys = {"chat_local_seal_key_v1", "accessToken",
                                                                     "refreshToken", "me"};

// A lookup of a few entries on a thread of its own, which keeps running its context afterwards.
// It never opens an unlock prompt: an entry it finds locked leaves every answer unknown, so the
// application's own first call asks (and prompts) as it would without it. Values stay in
// libsecret's memory, which wipes them when they are dropped or handed over.
class KeyringPrefetch {
 public:
  enum class Answer {
    unknown,  // not looked up, the lookup failed, an entry was locked, or already handed over
    absent,   // the keyring answered and holds no such entry
    found,
  };
  virtual ~KeyringPrefetch() = default;
  // The keyring thread's context; the calls below belong to that thread.
  virtual GMainContext* context() const = 0;
  // Runs `fn` on the keyring thread once the lookup has ended (at once when it has).
  virtual void whenSettled(std::function<void()> fn) = 0;
  // The answer for `key` of `schema`, handed over once; `*value` gets the text when found.
  virtual Answer take(const std::string& schema, const std::string& key, std::string* value) = 0;
  // Wipes the answers not handed over: an entry may change from here on.
  virtual void drop() = 0;
};

}  // namespace engine
