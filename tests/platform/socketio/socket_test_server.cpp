/*
 * Runs the devserver as a child process for the tests and talks to it over HTTP. The constructor
 * spawns it and blocks until it prints its listening line, which yields the origin that request()
 * puts before each path; login() is a thin layer over request(), and the destructor stops and
 * reaps the child. The pump functions share no state with the class: they drive the default GLib
 * main context until a condition or a time limit ends them.
 */
#include "tests/platform/socketio/socket_test_server.h"

#include <stdexcept>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "support/test_env.h"

namespace testsupport {

SocketTestServer::SocketTestServer(const std::map<std::string, std::string>& env) {
  GSubprocessLauncher* launcher =
      g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE));
  const auto dir = (sourceDir() / "devserver").string();
  g_subprocess_launcher_set_cwd(launcher, dir.c_str());
  g_subprocess_launcher_setenv(launcher, "PORT", "0", TRUE);
  // Set after PORT and with overwrite on, so an entry here replaces an inherited variable, and a
  // PORT entry replaces the 0 above.
  for (const auto& [k, v] : env) g_subprocess_launcher_setenv(launcher, k.c_str(), v.c_str(), TRUE);
  GError* error = nullptr;
  process_ = g_subprocess_launcher_spawn(launcher, &error, "node", "server.js", nullptr);
  g_object_unref(launcher);
  if (!process_) {
    std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the devserver: " + text);
  }
  GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  const std::string prefix = "devserver listening on ";
  // Lines before the announcement are skipped. What follows the 23-character prefix is taken whole
  // as the origin, so nothing may trail it on that line.
  for (;;) {
    gsize len = 0;
    char* line = g_data_input_stream_read_line_utf8(lines, &len, nullptr, &error);
    // A null line means end of stream when error is unset and a failed read when it is set; both
    // end in the same exception.
    if (!line) {
      g_object_unref(lines);
      if (error) g_error_free(error);
      throw std::runtime_error("the devserver exited before it listened");
    }
    std::string s(line, len);
    g_free(line);
    if (s.rfind(prefix, 0) == 0) {
      origin_ = s.substr(prefix.size());
      break;
    }
  }
  // The stream keeps the pipe open; the server's later output is not read.
  g_object_unref(lines);
}

SocketTestServer::~SocketTestServer() {
  if (process_) {
    g_subprocess_send_signal(process_, SIGTERM);
    // Blocks until the child has exited, so a test that ends leaves no server running behind it.
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
  }
}

nlohmann::json SocketTestServer::request(const std::string& method, const std::string& path,
                                         const nlohmann::json& body, const std::string& token, int* status) {
  SoupSession* session = soup_session_new();
  SoupMessage* msg = soup_message_new(method.c_str(), (origin_ + path).c_str());
  // A null body sends no body at all, while an empty JSON object is still sent as {}.
  if (!body.is_null()) {
    const auto text = body.dump();
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    soup_message_set_request_body_from_bytes(msg, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  if (!token.empty()) {
    soup_message_headers_replace(soup_message_get_request_headers(msg), "Authorization",
                                 ("Bearer " + token).c_str());
  }
  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(session, msg, nullptr, &error);
  const int code = static_cast<int>(soup_message_get_status(msg));
  g_object_unref(msg);
  g_object_unref(session);
  if (!answer) {
    std::string text = error ? error->message : "?";
    if (error) g_error_free(error);
    throw std::runtime_error("request failed: " + text);
  }
  // HTTP error codes do not throw, they are reported here. When no answer came, the throw above
  // leaves the caller's status untouched.
  if (status) *status = code;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
  // Parsing runs with exceptions off, so an empty or non-JSON answer comes back as a discarded
  // value that callers can test.
  auto json = nlohmann::json::parse(std::string(data ? data : "", size), nullptr, false);
  g_bytes_unref(answer);
  return json;
}

nlohmann::json SocketTestServer::login(const std::string& email, const std::string& password) {
  int status = 0;
  auto answer = request("POST", "/api/auth/login", {{"email", email}, {"password", password}}, {}, &status);
  // contains() is false for a discarded value, so a 200 without JSON also ends here.
  if (status != 200 || !answer.contains("accessToken")) throw std::runtime_error("login failed");
  return answer;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The condition is asked once more at the deadline, so one that has just come true still
    // counts.
    if (std::chrono::steady_clock::now() >= end) return done();
    // Non-blocking with a short sleep, so the limit holds even when no source is ready.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void pumpFor(std::chrono::milliseconds span) {
  // The condition never holds, so only the time limit ends the loop.
  pumpUntil([] { return false; }, span);
}

}  // namespace testsupport
