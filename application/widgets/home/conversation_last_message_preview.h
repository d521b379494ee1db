#pragma once
// A conversation row's last-message line: an override (typing) in its own style, else for an
// encrypted chat whose server preview is blank or a placeholder the newest message this device
// can open (asked of the end-to-end service once per last message), else the server's preview,
// else the fallback. A text of emoji tokens shows as a row of still emoji, any other text as one
// line with the known tokens written as their characters.
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "application/models/social/conversation.h"
#include "platform/async/guarded.h"
#include "platform/state/provider_container.h"

namespace vantrel {

class ConversationLastMessagePreview : public Gtk::Box {
 public:
  explicit ConversationLastMessagePreview(platform::state::ProviderContainer& container);

  // `overrideText` ("typing...") is shown in italics in the theme's primary colour.
  void update(const Conversation& conversation, std::optional<std::string> overrideText, std::string fallback);

  // What is shown: the line's text, or the ids of the emoji row (tests).
  std::string text() const { return label_.get_text(); }
  const std::vector<std::string>& emojiIds() const { return shownIds_; }
  bool emojiRowShown() const { return !shownIds_.empty(); }
  bool italic() const { return italic_; }

 private:
  void render(const std::string& text);
  platform::Task<void> lookUp(std::string key, std::string conversationId);

  platform::state::ProviderContainer& container_;
  Gtk::Label label_;
  Gtk::Box emoji_{Gtk::ORIENTATION_HORIZONTAL, 2};
  std::optional<Conversation> conversation_;
  std::vector<std::string> shownIds_;
  std::string shownPack_;
  bool italic_ = false;
  // The encrypted lookup of the current key: its answer, once it has come.
  std::string key_;
  std::optional<std::string> answer_;
  bool asking_ = false;
  platform::Lifetime life_;
};

}  // namespace vantrel
