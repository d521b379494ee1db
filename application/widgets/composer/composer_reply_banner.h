#pragma once
// The banner above the input row while replying: who is answered, a one-line preview of the
// message and a close button.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>

#include "application/models/chat/message.h"
#include "platform/state/state.h"

namespace vantrel {

class InlineEmojiPreviewText;

class ComposerReplyBanner : public Gtk::Box {
 public:
  ComposerReplyBanner(platform::state::ProviderContainer& container, Message message, std::function<void()> onClose);
  std::string title() const { return title_.get_text(); }
  std::string preview() const { return preview_.get_text(); }
  // The preview with its animated emoji drawn, when the text has any.
  InlineEmojiPreviewText* emojiPreview() const { return emojiPreview_; }
  Gtk::Button& closeButton() { return close_; }

 private:
  Message message_;
  Gtk::Label title_, preview_;
  Gtk::Button close_;
  InlineEmojiPreviewText* emojiPreview_ = nullptr;
  platform::state::WatchScope scope_;
};

}  // namespace vantrel
