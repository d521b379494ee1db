#pragma once
// Test helpers for the realtime tests: the real devserver as a child process, a sign-in through
// its REST API, and a main-loop pump with a real-time limit.
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

typedef struct _GSubprocess GSubprocess;

namespace testsupport {

class SocketTestServer {
 public:
  // Starts `node devserver/server.js` on a free loopback port with the given extra environment.
  explicit SocketTestServer(const std::map<std::string, std::string>& env = {});
  ~SocketTestServer();
  SocketTestServer(const SocketTestServer&) = delete;
  SocketTestServer& operator=(const SocketTestServer&) = delete;

  const std::string& origin() const { return origin_; }
  // Signs in (demo accounts by default) and returns the whole answer (accessToken, user, ...).
  nlohmann::json login(const std::string& email = "demo1@example.com",
                       const std::string& password = "vantrel-demo");
  // A blocking JSON request to the server (tests only).
  nlohmann::json request(const std::string& method, const std::string& path, const nlohmann::json& body,
                         const std::string& token = {}, int* status = nullptr);

 private:
  GSubprocess* process_ = nullptr;
  std::string origin_;
};

// Iterates the default main context until `done` answers true or `limit` passes; returns done().
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Iterates the default main context for `span`.
void pumpFor(std::chrono::milliseconds span);

}  // namespace testsupport
