#pragma once
// One line of a message text with its animated emoji as 20 px still thumbs (the reply banner, reply
// quotes): an emoji-only text is a row of thumbs; anything else the preview pieces, cut with an
// ellipsis. A text that cannot be split shows as plain text.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "application/widgets/emoji/inline_emoji_preview.h"

namespace vantrel {

class InlineEmojiPreviewText : public Gtk::Box {
 public:
  explicit InlineEmojiPreviewText(const std::string& text, double fontSizePt = 14, int emojiSize = 20);
  const std::vector<InlinePreviewPiece>& pieces() const { return pieces_; }
  bool emojiOnly() const { return emojiOnly_; }
  int thumbCount() const { return thumbs_; }

 private:
  std::vector<InlinePreviewPiece> pieces_;
  bool emojiOnly_ = false;
  int thumbs_ = 0;
};

}  // namespace vantrel
