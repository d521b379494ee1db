#pragma once
// The chat page's input row: a one-line entry and a send button, with the reply target above it.
// It stands in for the composer, which takes its place behind createChatInput.
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "application/models/chat/message.h"

namespace vantrel {

class ChatInput {
 public:
  virtual ~ChatInput() = default;
  virtual Gtk::Widget& widget() = 0;
  // The message being replied to (none: no reply bar); its cancel clears it through onCancelReply.
  virtual void setReplyTo(const std::optional<Message>& message) = 0;
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual void submit() = 0;
};

struct ChatInputCallbacks {
  std::function<void(const std::string& text)> send;  // trimmed, never empty
  std::function<void()> cancelReply;
};

// A new managed input row.
ChatInput* createChatInput(ChatInputCallbacks callbacks, bool hungarian);

}  // namespace vantrel
