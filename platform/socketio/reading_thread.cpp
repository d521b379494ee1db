/*
 * Blocks in poll on the socket and an eventfd; a ready socket is read in chunks into one buffer,
 * and after each chunk the framer cuts out the whole messages, which are queued under a mutex.
 * Once the thread runs, the buffer, framer and decoder are its own, while the inbox, its flag and
 * the eventfd are shared with the owner. A step that returns false has already queued the last
 * arrival, and that ends the thread. The destructor signals the eventfd and joins before it lets
 * go of the descriptors.
 */
#include "platform/socketio/reading_thread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::socketio {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// An emptied input buffer larger than this is given back (after an unusually large message).
constexpr std::size_t kKeepInputCapacity = 1024 * 1024;

}  // namespace

std::string takeMessage(GError* error, const char* fallback) {
  std::string text = error ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

// May move or replace the storage, so earlier views into it are void afterwards. The caller adds
// what it wrote to end itself.
char* InputBuffer::reserve(std::size_t n) {
  if (begin == end) {
    begin = end = 0;
    if (capacity > kKeepInputCapacity) {
      data.reset();
      capacity = 0;
    }
  }
  if (capacity - end >= n) return data.get() + end;
  const std::size_t used = end - begin;
  if (capacity - used >= n) {
    std::memmove(data.get(), data.get() + begin, used);
  } else {
    // Doubling keeps repeated growth cheap: 100 unread bytes in a buffer of 65536 leave too little
    // for another 65536, so it grows to max(131072, 65636) = 131072.
    const std::size_t grown = std::max(capacity * 2, used + n);
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    if (used > 0) std::memcpy(bigger.get(), data.get() + begin, used);
    data = std::move(bigger);
    capacity = grown;
  }
  begin = 0;
  end = used;
  return data.get() + end;
}

ReadingThread::ReadingThread(GSocketConnection* connection, bool tls, InputBuffer input, WebSocketReader framer,
                             TextDecoder decoder)
    : connection_(G_SOCKET_CONNECTION(g_object_ref(connection))),
      fd_(g_socket_get_fd(g_socket_connection_get_socket(connection))),
      tlsIn_(tls ? G_POLLABLE_INPUT_STREAM(g_io_stream_get_input_stream(G_IO_STREAM(connection))) : nullptr),
      stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      input_(std::move(input)),
      framer_(std::move(framer)),
      decoder_(std::move(decoder)) {
  if (stopFd_ < 0) g_error("eventfd failed: %s", g_strerror(errno));
  thread_ = std::thread([this] { run(); });
}

ReadingThread::~ReadingThread() {
  const std::uint64_t one = 1;
  while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  // The thread polls both descriptors and reads the stream, so closing and unreferencing wait
  // until it is gone.
  thread_.join();
  ::close(stopFd_);
  g_object_unref(connection_);
}

std::optional<Arrival> ReadingThread::next() {
  std::lock_guard lock(mutex_);
  if (inbox_.empty()) return std::nullopt;
  Arrival a = std::move(inbox_.front());
  inbox_.pop_front();
  // Cleared under the lock hand() pushes under, so a message arriving meanwhile cannot have its
  // flag wiped.
  if (inbox_.empty()) pending_.store(false, std::memory_order_release);
  return a;
}

void ReadingThread::hand(Arrival a) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    // Only a push into an empty inbox wakes the loop: of three messages cut from one read with
    // none taken yet, the first wakes it and the others ride along.
    first = inbox_.empty();
    inbox_.push_back(std::move(a));
    pending_.store(true, std::memory_order_release);
  }
  // A context busy dispatching sees the flag before it polls again; one that polls needs waking.
  if (first) g_main_context_wakeup(g_main_context_default());
}

void ReadingThread::run() {
  pthread_setname_np(pthread_self(), "socket reader");
  // Frames that came with the handshake's answer already sit in the buffer, where poll would not
  // see them.
  if (!cutMessages()) return;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      hand({Arrival::Kind::Ended, std::string("transport error: ") + g_strerror(errno)});
      return;
    }
    // Stopping queues no arrival, as the owner is going away. Otherwise the socket is readable,
    // hung up or in error, and the read finds out which.
    if (fds[1].revents != 0) return;
    if (!readUntilDrained()) return;
  }
}

bool ReadingThread::readUntilDrained() {
  for (;;) {
    char* at = input_.reserve(kReadChunk);
    gssize n = 0;
    if (tlsIn_ == nullptr) {
      do {
        n = ::recv(fd_, at, kReadChunk, MSG_DONTWAIT);
      } while (n < 0 && errno == EINTR);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n < 0) {
        hand({Arrival::Kind::Ended, std::string("transport error: Error receiving data: ") + g_strerror(errno)});
        return false;
      }
    } else {
      // TLS may hold decrypted bytes the socket no longer shows: read until it would block.
      GError* error = nullptr;
      n = g_pollable_input_stream_read_nonblocking(tlsIn_, at, kReadChunk, nullptr, &error);
      if (n < 0) {
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
          g_error_free(error);
          return true;
        }
        hand({Arrival::Kind::Ended, "transport error: " + takeMessage(error, "read failed")});
        return false;
      }
    }
    if (n == 0) {
      hand({Arrival::Kind::Ended, "transport close"});
      return false;
    }
    input_.end += static_cast<std::size_t>(n);
    if (!cutMessages()) return false;
    // A plain socket hands over all it holds: a short read means it is drained.
    if (tlsIn_ == nullptr && static_cast<std::size_t>(n) < kReadChunk) return true;
  }
}

bool ReadingThread::cutMessages() {
  for (;;) {
    std::size_t used = 0;
    std::optional<WebSocketMessage> m;
    try {
      m = framer_.next(input_.view(), used);
    } catch (const WebSocketError& e) {
      hand({Arrival::Kind::Failed, std::string("transport error: ") + e.what(), {}, e.closeCode});
      return false;
    }
    // Counts even without a message, as the framer may have stored fragments. Only the offset
    // moves, so the payload's bytes stay readable below.
    input_.begin += used;
    if (!m) return true;
    switch (m->opcode) {
      case WebSocketOpcode::Text: {
        // The payload is a view that the next cut or read may overwrite, so the arrival owns a
        // copy.
        Arrival a{Arrival::Kind::Text, std::string(m->payload)};
        if (decoder_) {
          try {
            a.decoded = decoder_(a.payload);
          } catch (...) {
            // Left to the listener, which meets the same fault and reports it.
          }
        }
        hand(std::move(a));
        break;
      }
      case WebSocketOpcode::Binary:
        hand({Arrival::Kind::Binary});
        break;
      case WebSocketOpcode::Ping:
        hand({Arrival::Kind::Ping, std::string(m->payload)});
        break;
      case WebSocketOpcode::Close:
        hand({Arrival::Kind::Close, {}, {}, m->closeCode});
        return false;
      default:
        break;
    }
  }
}

}  // namespace platform::socketio
