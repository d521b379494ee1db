// Acknowledged emits of platform::socketio::Client against a running devserver, printed as one
// JSON line for run.sh (which runs the JavaScript client the same way and compares):
//   sequential round trips, the next emit made from the previous acknowledgement's callback
//     ("callbacks"), and awaited as the app awaits them, through a Completer and withTimeout
//     ("tasks"): median and p99 of every round trip;
//   with them the client's CPU time and its sleeps (voluntary context switches) per round trip;
//   throughput with 500 and 20,000 emits in flight: batches of that many, each waited for.
// VANTREL_BENCH_ORIGIN and VANTREL_BENCH_TOKEN name the server and an access token.
// `--count N callbacks|tasks` makes N sequential round trips and nothing else, for counting the
// system calls from outside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glib.h>
#include <sys/resource.h>

#include "platform/async/async.h"
#include "platform/socketio/client.h"

using nlohmann::json;
using nlohmann::ordered_json;
using platform::socketio::Client;

namespace {

// The request both clients send: a message-sized payload the server acknowledges as it is.
ordered_json args() {
  return ordered_json::array({{{"reply", {{"ok", true}}},
                               {"conversationId", "c_bench"},
                               {"text", "The quick brown fox jumps over the lazy dog, twice over for good measure."},
                               {"clientSendId", "bench-00000000-0000-0000-0000-000000000000"}}});
}

double nowUs() { return static_cast<double>(g_get_monotonic_time()); }

// Inside a callback run by the main loop an exception could not unwind through GLib.
[[noreturn]] void connectionLost() {
  std::fprintf(stderr, "socketio_bench: the connection was lost\n");
  std::exit(1);
}

void iterateUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

std::unique_ptr<Client> connectClient() {
  const char* origin = std::getenv("VANTREL_BENCH_ORIGIN");
  const char* token = std::getenv("VANTREL_BENCH_TOKEN");
  if (!origin || !token) throw std::runtime_error("VANTREL_BENCH_ORIGIN and VANTREL_BENCH_TOKEN must be set");
  auto c = std::make_unique<Client>(platform::socketio::ClientOptions{
      .origin = origin, .auth = {{"token", token}, {"clientLabel", "bench"}}});
  bool failed = false;
  c->onConnectError([&](const platform::socketio::ConnectError&) { failed = true; });
  c->connect();
  const double limit = nowUs() + 10e6;
  iterateUntil([&] { return c->connected() || failed || nowUs() > limit; });
  if (!c->connected()) throw std::runtime_error("cannot connect to the devserver");
  return c;
}

// n round trips, each emit made inside the previous acknowledgement's callback.
std::vector<double> sequentialCallbacks(Client& c, int n) {
  const ordered_json a = args();
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(n));
  double start = 0;
  std::function<void()> next = [&] {
    start = nowUs();
    c.emitWithAck("dev:ack", a, [&](std::optional<json> answer) {
      if (!answer) connectionLost();
      samples.push_back(nowUs() - start);
      if (static_cast<int>(samples.size()) < n) next();
    });
  };
  next();
  iterateUntil([&] { return static_cast<int>(samples.size()) == n; });
  return samples;
}

// One acknowledgement awaited the way the app awaits one.
platform::Task<json> awaitAck(Client& c, const ordered_json& a) {
  auto answer = std::make_shared<platform::Completer<std::optional<json>>>();
  auto task = answer->task();
  c.emitWithAck("dev:ack", a, [answer](std::optional<json> got) { answer->complete(std::move(got)); });
  std::optional<json> got = co_await platform::withTimeout(std::move(task), std::chrono::seconds(30), "ack");
  if (!got) connectionLost();
  co_return std::move(*got);
}

platform::Task<std::vector<double>> sequentialTasks(Client& c, int n) {
  const ordered_json a = args();
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double start = nowUs();
    json answer = co_await awaitAck(c, a);
    samples.push_back(nowUs() - start);
  }
  co_return samples;
}

// Acknowledgements per second with `inFlight` emits sent together and all awaited, repeated
// for at least `minSeconds` and three batches.
double throughput(Client& c, int inFlight, double minSeconds) {
  const ordered_json a = args();
  auto batch = [&] {
    int answered = 0;
    for (int i = 0; i < inFlight; ++i) {
      c.emitWithAck("dev:ack", a, [&](std::optional<json> answer) {
        if (!answer) connectionLost();
        ++answered;
      });
    }
    iterateUntil([&] { return answered == inFlight; });
  };
  batch();  // warm-up
  long acks = 0;
  int batches = 0;
  const double start = nowUs();
  while (batches < 3 || nowUs() - start < minSeconds * 1e6) {
    batch();
    acks += inFlight;
    ++batches;
  }
  return static_cast<double>(acks) / ((nowUs() - start) / 1e6);
}

// The process's CPU time and its voluntary context switches (each a sleep in poll that
// something had to wake), to divide by the round trips between two readings.
struct Usage {
  double cpuUs = 0;
  long sleeps = 0;
  static Usage now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
    return {us(u.ru_utime) + us(u.ru_stime), u.ru_nvcsw};
  }
};

std::string summary(std::vector<double> s, const Usage& before, const Usage& after) {
  std::sort(s.begin(), s.end());
  const auto at = [&](double q) { return s[std::min(s.size() - 1, static_cast<std::size_t>(q * s.size()))]; };
  const double n = static_cast<double>(s.size());
  char buf[160];
  std::snprintf(buf, sizeof buf, "{\"medianUs\":%.1f,\"p99Us\":%.1f,\"n\":%zu,\"cpuUs\":%.2f,\"sleeps\":%.2f}",
                at(0.5), at(0.99), s.size(), (after.cpuUs - before.cpuUs) / n,
                static_cast<double>(after.sleeps - before.sleeps) / n);
  return buf;
}

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    auto c = connectClient();
    if (argc == 4 && std::string(argv[1]) == "--count") {
      const int n = std::atoi(argv[2]);
      if (std::string(argv[3]) == "tasks") {
        platform::blockOn(sequentialTasks(*c, n));
      } else {
        sequentialCallbacks(*c, n);
      }
      c->disconnect();
      return 0;
    }
    const int roundTrips = envInt("VANTREL_BENCH_ROUND_TRIPS", 20000);
    sequentialCallbacks(*c, roundTrips / 10);  // warm-up
    const Usage u0 = Usage::now();
    const auto callbacks = sequentialCallbacks(*c, roundTrips);
    const Usage u1 = Usage::now();
    platform::blockOn(sequentialTasks(*c, roundTrips / 10));
    const Usage u2 = Usage::now();
    const auto tasks = platform::blockOn(sequentialTasks(*c, roundTrips));
    const Usage u3 = Usage::now();
    const double t500 = throughput(*c, 500, 1.5);
    const double t20000 = throughput(*c, 20000, 1.5);
    std::printf("{\"callbacks\":%s,\"tasks\":%s,\"throughput\":{\"500\":%.0f,\"20000\":%.0f}}\n",
                summary(callbacks, u0, u1).c_str(), summary(tasks, u2, u3).c_str(), t500, t20000);
    c->disconnect();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "socketio_bench: %s\n", e.what());
    return 1;
  }
}
