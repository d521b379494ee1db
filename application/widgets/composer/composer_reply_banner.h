#pragma once
// The banner above the input row while replying: who is answered, a one-line preview of the
// message (its text, still emoji or sticker), a small picture of a replied photo or video and a
// close button.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "application/models/chat/message.h"
#include "platform/state/state.h"

namespace vantrel {

class BubbleImageStore;
class EmojiDrawerThumb;
class InlineEmojiPreviewText;
class ReplyMediaThumb;

class ComposerReplyBanner : public Gtk::Box {
 public:
  ComposerReplyBanner(platform::state::ProviderContainer& container, Message message, std::function<void()> onClose);
  ~ComposerReplyBanner() override;
  std::string title() const { return title_.get_text(); }
  std::string preview() const { return preview_.get_text(); }
  // The preview with its animated emoji drawn, when the text has any.
  InlineEmojiPreviewText* emojiPreview() const { return emojiPreview_; }
  // The replied animated emoji as a still, in place of the preview text.
  EmojiDrawerThumb* emojiStill() const { return emojiStill_; }
  // The replied sticker itself as the preview line.
  ReplyMediaThumb* stickerPreview() const { return stickerPreview_; }
  // The picture of a replied photo or video, beside the texts.
  ReplyMediaThumb* thumbnail() const { return thumbnail_; }
  Gtk::Button& closeButton() { return close_; }

 private:
  void buildPreview(Gtk::Box& texts);

  Message message_;
  std::shared_ptr<BubbleImageStore> images_;
  Gtk::Label title_, preview_;
  Gtk::Button close_;
  InlineEmojiPreviewText* emojiPreview_ = nullptr;
  EmojiDrawerThumb* emojiStill_ = nullptr;
  ReplyMediaThumb* stickerPreview_ = nullptr;
  ReplyMediaThumb* thumbnail_ = nullptr;
  platform::state::WatchScope scope_;
};

}  // namespace vantrel
