/*
 * Checks a request body read from a byte range of an open file, whose last byte can be withheld
 * until release() is called. Two tests open the body's stream by its id and read it through Drain,
 * with no HTTP involved; the third sends it with Client to BodySink, a server in the same process.
 * Reads and requests finish in main loop callbacks, so the tests pump the loop until a condition
 * holds. Pumping on until the loop is idle then shows that nothing more arrives by itself.
 */
#include "platform/http/held_body.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/async/async.h"
#include "platform/http/client.h"
#include "platform/http/send_progress.h"
#include "platform/http/held_body_stream.h"
#include "support/test_env.h"
#include "tests/platform/socketio/pump.h"

namespace platform::http {
namespace {

namespace fs = std::filesystem;

// Shared by shared_ptr and handed to HeldBody next to the raw number, so the descriptor closes
// when the last holder lets go. Don't copy it: each copy would close the same number.
struct Fd {
  explicit Fd(const fs::path& p) : fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() { ::close(fd); }
  int fd;
};

// Reads a whole stream asynchronously, as libsoup does when it sends a body.
struct Drain {
  // Borrowed: the test drops the reference once the drain is over.
  GInputStream* stream;
  std::string got;
  bool done = false;
  std::string error;
  char buffer[8192];

  // GInputStream allows one pending operation at a time, so the next read starts from the callback
  // of the last one. The callback gets this and fills buffer, so a Drain must stay where it is
  // until done is set.
  void next() {
    g_input_stream_read_async(
        stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer data) {
          auto* d = static_cast<Drain*>(data);
          GError* err = nullptr;
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(src), res, &err);
          // Negative is an error, zero is the end of the stream. Both set done, so a test that
          // waits on done has to look at error as well.
          if (n < 0) {
            d->error = err->message;
            g_error_free(err);
            d->done = true;
          } else if (n == 0) {
            d->done = true;
          } else {
            // Copied out before next(), which reuses the same buffer.
            d->got.append(d->buffer, static_cast<std::size_t>(n));
            d->next();
          }
        },
        this);
  }
};

// The fixed seed gives the same bytes on each run, and the lack of any pattern makes a shifted or
// repeated block show up in the comparison.
std::string noise(std::size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(HeldBody, StreamsItsFileRangeButTheLastByteOnlyAfterRelease) {
  testsupport::TempDir dir;
  const fs::path path = dir.path() / "body.bin";
  const std::string content = noise(600 * 1024 + 5);
  // The temporary stream is destroyed at the end of this statement, which flushes the file before
  // it is opened for reading.
  std::ofstream(path, std::ios::binary) << content;
  auto file = std::make_shared<Fd>(path);
  // Out of the page cache where the kernel allows it: the bytes then come through a worker.
  ::fdatasync(file->fd);
  ::posix_fadvise(file->fd, 0, 0, POSIX_FADV_DONTNEED);

  // The file has 614,405 bytes and the range covers 1,000 up to 613,405, leaving 1,000 bytes on
  // either side. A stream that ignored the start or ran on to the end of the file would fail the
  // comparison.
  const std::size_t start = 1000, size = content.size() - 2000;
  auto body = std::make_unique<HeldBody>(file, file->fd, start, size, true);
  goffset length = 0;
  GInputStream* stream = openHeldBodyStream(body->id(), &length);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(length, static_cast<goffset>(size));
  Drain d{stream, {}, false, {}, {}};
  d.next();
  // All but the held byte, 612,404 bytes, must come without a release. Only after that does an
  // idle loop with done still false prove that the stream is waiting.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return d.got.size() == size - 1; }));
  EXPECT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(d.done) << "the held byte went out before release";
  body->release();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return d.done; }));
  EXPECT_EQ(d.error, "");
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print 600 kB of binary data.
  EXPECT_TRUE(d.got == content.substr(start, size));

  // A second send of the same body starts over, released already.
  GInputStream* again = openHeldBodyStream(body->id(), &length);
  Drain d2{again, {}, false, {}, {}};
  d2.next();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return d2.done; }));
  EXPECT_TRUE(d2.got == d.got);
  g_object_unref(stream);
  g_object_unref(again);

  // Gone with its owner's handle.
  const auto id = body->id();
  body.reset();
  EXPECT_EQ(openHeldBodyStream(id, &length), nullptr);
}

TEST(HeldBody, AFileShorterThanItsRangeFailsTheStream) {
  testsupport::TempDir dir;
  const fs::path path = dir.path() / "short.bin";
  std::ofstream(path, std::ios::binary) << noise(50 * 1024);
  auto file = std::make_shared<Fd>(path);
  // The range promises 81,920 bytes but the file holds 51,200. The stream has to deliver those and
  // then report an error, since a plain end would look like a complete body.
  HeldBody body(file, file->fd, 0, 80 * 1024, false);
  goffset length = 0;
  GInputStream* stream = openHeldBodyStream(body.id(), &length);
  Drain d{stream, {}, false, {}, {}};
  d.next();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return d.done; }));
  EXPECT_EQ(d.error, "The file ended before the request body did");
  EXPECT_EQ(d.got.size(), 50u * 1024);
  g_object_unref(stream);
}

// A loopback server that keeps each request's body; libsoup only hands a request over once its
// whole body is in.
struct BodySink {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  int port = 0;
  std::vector<std::string> bodies;

  BodySink() {
    // A null path catches every request, so the warm-up request lands in bodies too.
    soup_server_add_handler(
        server, nullptr,
        [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
          GBytes* all = soup_message_body_flatten(soup_server_message_get_request_body(msg));
          gsize n = 0;
          const auto* p = static_cast<const char*>(g_bytes_get_data(all, &n));
          // g_bytes_get_data gives null for an empty body, and a string can't be built from a null
          // pointer.
          static_cast<BodySink*>(data)->bodies.emplace_back(p ? p : "", n);
          g_bytes_unref(all);
          soup_server_message_set_status(msg, 200, nullptr);
          soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_STATIC, "{}", 2);
        },
        this, nullptr);
    GSList* uris = nullptr;
    // Port 0 lets the system choose a free one. If listening fails, port stays 0, which the test
    // asserts against.
    if (soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr))
      uris = soup_server_get_uris(server);
    if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~BodySink() {
    // Disconnecting first closes the listener and its connections, so the handler isn't called
    // with a dead this.
    soup_server_disconnect(server);
    g_object_unref(server);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST(HeldBody, TheClientSendsItInLargeWritesAndCompletesItOnlyAfterRelease) {
  using namespace std::chrono_literals;
  BodySink site;
  ASSERT_NE(site.port, 0);
  testsupport::TempDir dir;
  const fs::path path = dir.path() / "upload.bin";
  const std::string content = noise(3 * 1024 * 1024 + 777);
  std::ofstream(path, std::ios::binary) << content;
  auto file = std::make_shared<Fd>(path);
  Client client({site.url()});
  // Any earlier request in the process: the large-write path starts from the second.
  blockOn(client.get("/warm"), 30s);
  // Drops the entry left by the warm-up request, so that the later count of one means the upload
  // alone.
  site.bodies.clear();

  const std::size_t start = 333, size = content.size() - 1000;
  HeldBody body(file, file->fd, static_cast<std::int64_t>(start), size, true);
  int reports = 0;
  std::int64_t sent = 0;
  // The first argument is the running total, so sent is overwritten, not added to. Both counters
  // are declared before the handle and so outlive it.
  SendProgressHandle progress([&](std::int64_t s, std::int64_t) {
    ++reports;
    sent = s;
  });
  RequestOptions o;
  o.headers["Content-Type"] = "application/octet-stream";
  // The request carries only ids. The progress handle and the body stay owned by the test and must
  // live until the request has ended.
  o.extras[kSendProgressExtra] = progress.id();
  o.extras[kHeldBodyExtra] = body.id();
  auto t = client.send(client.makeRequest(Method::put, "/chunk", std::move(o)));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return sent == static_cast<std::int64_t>(size) - 1; }, 30s));
  EXPECT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(site.bodies.empty()) << "the request ended before its held byte went out";

  body.release();
  EXPECT_EQ(blockOn(std::move(t), 30s).status, 200);
  ASSERT_EQ(site.bodies.size(), 1u);
  EXPECT_TRUE(site.bodies[0] == content.substr(start, size));
  EXPECT_EQ(sent, static_cast<std::int64_t>(size));
  // Progress comes once per write to the socket: 8 KiB pieces would report ~390 times.
  EXPECT_LT(reports, static_cast<int>(size / (64 * 1024))) << reports << " writes for " << size << " bytes";
}

}  // namespace
}  // namespace platform::http
