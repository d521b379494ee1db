#pragma once
// Forwarding copies of messages into a conversation: the payload of one forwarded message,
// what cannot be forwarded, the forward screen's titles, and the report of one forward.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/chat/message.h"
#include "platform/async/task.h"
#include "platform/state/provider_container.h"

namespace vantrel {

enum class ForwardBlock {
  none,
  cannotSend,         // nothing of it can be re-sent (a gallery album, a deleted or system message)
  encryptedFileKey,  // its file key would reach a chat without end-to-end encryption
};

// Why a message cannot be forwarded into a chat with (or without) end-to-end encryption.
ForwardBlock forwardBlockFor(const Message& m, bool targetEndToEnd);
// type, text (text and code only), media, location, contact, sticker, emoji, forwarded: true.
nlohmann::json forwardPayload(const Message& m);

// "Forward to..." below two messages, else "Forward N messages".
std::string forwardScreenTitle(std::size_t count);
// Oldest first.
std::vector<Message> forwardOrder(std::vector<Message> messages);

struct ForwardReport {
  int sent = 0;
  int notSent = 0;
  bool fileKeyRefused = false;  // at least one was held back for its file key
  bool failed = false;          // a send failed; the ones after it were not tried
  bool everythingSent() const { return !failed && notSent == 0 && sent > 0; }
};
enum class ForwardToastKind { success, info, error };
struct ForwardToast {
  ForwardToastKind kind;
  std::string text;
};
// "Forwarded to X" only when every message went; otherwise what was not sent, and why.
ForwardToast forwardToast(const ForwardReport& report, const std::string& targetTitle, bool hungarian);

// Sends the copies, oldest first, through the target conversation's chat controller (created
// when it does not exist). Messages that cannot be sent are counted, not sent; a failing send
// ends the forward (report.failed).
platform::Task<ForwardReport> forwardMessages(platform::state::ProviderContainer& container,
                                              std::string targetConversationId, std::vector<Message> messages);

}  // namespace vantrel
