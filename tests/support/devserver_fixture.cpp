#include "support/devserver_fixture.h"

#include <gio/gio.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <stdexcept>

#include "application/core/transport/api_client.h"
#include "platform/async/task.h"
#include "platform/http/client.h"
#include "support/test_env.h"
#include "support/wait_limit.h"

namespace testsupport {

namespace {

struct LineRead {
  bool done = false;
  std::string line;
  std::string error;
};

}  // namespace

DevServer::~DevServer() { stop(); }

void DevServer::start(const std::map<std::string, std::string>& env) {
  if (process_) throw std::runtime_error("devserver already started");
  const auto dir = sourceDir() / "devserver";
  if (!std::filesystem::exists(dir / "node_modules")) {
    throw std::runtime_error("devserver/node_modules is missing: run scripts/install-deps");
  }
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_set_cwd(launcher, dir.c_str());
  // A test that crashes must not leave the server holding CTest's output pipe open: CTest would
  // wait for it and report a timeout instead of the crash.
  g_subprocess_launcher_set_child_setup(
      launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, nullptr);
  g_subprocess_launcher_setenv(launcher, "PORT", "0", TRUE);
  g_subprocess_launcher_setenv(launcher, "NODE_ENV", "test", TRUE);
  // Every test starts a server and signs in: the full password-hash cost was most of a start.
  g_subprocess_launcher_setenv(launcher, "DEVSERVER_SCRYPT_COST", "1024", TRUE);
  for (const auto& [k, v] : env) g_subprocess_launcher_setenv(launcher, k.c_str(), v.c_str(), TRUE);
  GError* err = nullptr;
  const std::string script = (dir / "server.js").string();
  process_ = g_subprocess_launcher_spawn(launcher, &err, "node", script.c_str(), nullptr);
  g_object_unref(launcher);
  if (!process_) {
    std::string why = err ? err->message : "spawn failed";
    if (err) g_error_free(err);
    throw std::runtime_error("cannot start devserver: " + why);
  }

  GDataInputStream* in = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  LineRead read;
  GCancellable* cancel = g_cancellable_new();
  g_data_input_stream_read_line_async(
      in, G_PRIORITY_DEFAULT, cancel,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<LineRead*>(data);
        GError* e = nullptr;
        char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(src), res, nullptr, &e);
        if (line) r->line = line;
        if (e) {
          r->error = e->message;
          g_error_free(e);
        }
        g_free(line);
        r->done = true;
      },
      &read);
  // Node starts in a second or two alone, but beside a full parallel run of sanitized tests on a
  // machine loaded on every core it has taken over 20 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!read.done && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  // The read writes into this frame when it ends: it ends here, never after the return.
  g_cancellable_cancel(cancel);
  while (!read.done) g_main_context_iteration(nullptr, TRUE);
  g_object_unref(cancel);
  g_object_unref(in);

  const std::string prefix = "devserver listening on ";
  if (!read.done || read.line.rfind(prefix, 0) != 0) {
    stop();
    throw std::runtime_error("devserver did not come up: " + (read.error.empty() ? read.line : read.error));
  }
  url_ = read.line.substr(prefix.size());
  port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
}

void DevServer::attach(const std::string& url) {
  if (process_) throw std::runtime_error("devserver already started");
  url_ = url;
  const auto colon = url.rfind(':');
  port_ = colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

void DevServer::stop() {
  if (!process_) return;
  g_subprocess_send_signal(process_, SIGTERM);
  bool exited = false;
  g_subprocess_wait_async(
      process_, nullptr, [](GObject*, GAsyncResult*, gpointer data) { *static_cast<bool*>(data) = true; }, &exited);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!exited && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  if (!exited) {
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    // The pending wait callback still points at `exited`; let it run now.
    while (!exited) g_main_context_iteration(nullptr, TRUE);
  }
  g_object_unref(process_);
  process_ = nullptr;
}

nlohmann::json DevServer::call(const std::string& method, const std::string& path, const nlohmann::json& body,
                               const std::string& bearer) {
  using platform::http::Method;
  platform::http::Client client({url_});
  platform::http::RequestOptions o;
  if (!bearer.empty()) o.headers["Authorization"] = "Bearer " + bearer;
  const Method m = method == "GET" ? Method::get : method == "PUT" ? Method::put
                   : method == "PATCH" ? Method::patch : method == "DELETE" ? Method::del : Method::post;
  auto request = client.makeRequest(m, path, o);
  if (!body.is_null()) request.jsonBody = body;
  else if (m == Method::post) request.jsonBody = nlohmann::json::object();
  return platform::blockOn(client.send(std::move(request)), testsupport::kWaitLimit).data;
}

nlohmann::json DevServer::login(const std::string& email) {
  return call("POST", "/api/auth/login", {{"email", email}, {"password", "vantrel-demo"}});
}

std::shared_ptr<vantrel::ApiClient> DevServer::signedInClient(const std::string& email) {
  const auto auth = login(email);
  auto api = vantrel::ApiClient::create();
  api->configure(auth["accessToken"].get<std::string>(), auth.value("refreshToken", std::string()));
  return api;
}

RefusingLoopbackPort::RefusingLoopbackPort() {
  socket_ = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* lo = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* addr = g_inet_socket_address_new(lo, 0);
  // No address reuse: a later bind of this port by anyone else fails instead of sharing it.
  if (socket_ && g_socket_bind(socket_, addr, FALSE, nullptr)) {
    if (GSocketAddress* bound = g_socket_get_local_address(socket_, nullptr)) {
      port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
      g_object_unref(bound);
    }
  }
  g_object_unref(addr);
  g_object_unref(lo);
}

RefusingLoopbackPort::~RefusingLoopbackPort() {
  if (!socket_) return;
  g_socket_close(socket_, nullptr);
  g_object_unref(socket_);
}

}  // namespace testsupport
