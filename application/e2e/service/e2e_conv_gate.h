#pragma once
// One chain of encryption work per conversation: envelope writing, incoming decryption and the
// session sync of one conversation run strictly one after another, in call order; a failed action
// reaches its own caller and does not block the next. Conversations do not wait for each other.
#include <string>

#include "platform/async/serial_queue.h"

namespace vantrel {

class E2eConvGate {
 public:
  // `action` returns a Task; it starts once every earlier action of this gate has finished.
  template <class F>
  auto run(F action) {
    return queue_.run(std::move(action));
  }
  bool busy() const { return queue_.isBusy(); }

 private:
  platform::SerialQueue queue_;
};

// The conversation's gate, created on first use and kept for the process.
E2eConvGate& e2eConvGateFor(const std::string& conversationId);

}  // namespace vantrel
