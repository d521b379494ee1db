#pragma once
// Runs the development server (node devserver/server.js) on a free loopback port for one test
// or suite, and stops it again when the object dies.
#include <glib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

typedef struct _GSubprocess GSubprocess;

namespace vantrel {
class ApiClient;
}

typedef struct _GSocket GSocket;

namespace testsupport {

class DevServer {
 public:
  DevServer() = default;
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Starts the server with PORT=0 and the given extra environment; waits (up to 60 s) for its
  // "devserver listening on ..." line. Throws std::runtime_error when it does not come up.
  void start(const std::map<std::string, std::string>& env = {});
  void stop();
  // Uses a server another process started (a test's child process talks to its parent's).
  void attach(const std::string& url);
  bool running() const { return process_ != nullptr; }

  // "http://127.0.0.1:<port>"
  const std::string& url() const { return url_; }
  int port() const { return port_; }

  // A plain JSON call to the server (no interceptors), for the /api/dev hooks and set-up steps;
  // runs the main loop until the answer. Throws on a non-2xx answer.
  nlohmann::json call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr,
                      const std::string& bearer = {});
  // Signs in a seeded demo account ("demo1@example.com" / "demo2@example.com"); the answer body.
  nlohmann::json login(const std::string& email = "demo1@example.com");
  // The app's REST client, signed in as `email` with its access and refresh tokens.
  std::shared_ptr<vantrel::ApiClient> signedInClient(const std::string& email = "demo1@example.com");

 private:
  GSubprocess* process_ = nullptr;
  std::string url_;
  int port_ = 0;
};

// A loopback port that refuses connections while this object lives: it stays bound, so no other
// process (parallel tests pick ports too) can take it, but nothing listens on it.
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort();
  ~RefusingLoopbackPort();
  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  GSocket* socket_ = nullptr;
  int port_ = 0;
};

// One seeded development server for all tests of a suite, named by VANTREL_SERVER_URL so the
// app's own code finds it: derive from WithDevServer<Fixture>. A child process that a test
// started finds its parent's server in VANTREL_TEST_PARENT_SERVER and uses that one instead.
inline constexpr const char* kParentServerEnv = "VANTREL_TEST_PARENT_SERVER";
template <class Base>
class WithDevServer : public Base {
 protected:
  static void SetUpTestSuite() {
    const char* before = g_getenv("VANTREL_SERVER_URL");
    urlBefore_ = before ? std::optional<std::string>(before) : std::nullopt;
    server_ = new DevServer();
    if (const char* parent = g_getenv(kParentServerEnv); parent && *parent) server_->attach(parent);
    else server_->start();
    g_setenv("VANTREL_SERVER_URL", server_->url().c_str(), TRUE);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    // The next suite in the process must not find the address of a server that is gone.
    if (urlBefore_) g_setenv("VANTREL_SERVER_URL", urlBefore_->c_str(), TRUE);
    else g_unsetenv("VANTREL_SERVER_URL");
  }
  static inline DevServer* server_ = nullptr;
  static inline std::optional<std::string> urlBefore_;
};

}  // namespace testsupport
