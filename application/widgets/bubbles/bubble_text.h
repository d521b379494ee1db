#pragma once
// Pango text of bubbles: the bubble font, the chat-text markers (*bold*, _italic_, ~strike~,
// `mono`), links drawn as underlined spans, and measured lines.
#include <pango/pango.h>

#include <string>
#include <vector>

#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

struct TextSpec {
  double size = 15;
  int weight = 500;
  bool italic = false;
  bool monospace = false;
  double lineHeight = 1.2;
  double maxWidth = -1;  // -1: one unbounded line per paragraph
  int maxLines = 0;      // 0: no limit; else ellipsised
};

struct TextLink {
  std::string url;
  int start = 0, end = 0;  // byte range in the layout's text
};

// An animated emoji inside a text: a box of kInlineEmojiBox the layout keeps free for it.
struct InlineEmoji {
  std::string id;
  std::string key;  // "inline-" + id + "-" + hash of the text + "-" + the token's position
  int index = 0;    // byte index of its placeholder in the layout's text
  bool still = false;  // drawn at rest, never played (previews)
};
inline constexpr double kInlineEmojiSize = 20;
inline constexpr double kInlineEmojiBox = kInlineEmojiSize + 2;  // 1 px either side

struct BuiltText {
  PangoLayoutRef layout;
  double width = 0, height = 0;
  double lastLineWidth = 0;
  std::vector<TextLink> links;
  std::vector<InlineEmoji> emojis;
};

// Plain text in one style.
BuiltText buildPlainText(const std::string& text, const TextSpec& spec);
// A message text: chat-text markers, links (coloured, underlined, shortened) and emoji tokens.
BuiltText buildMessageText(const std::string& text, const TextSpec& spec, Argb linkColour);
// A short preview of a message (a reply quote): emoji tokens and the composer's placeholder
// characters as still emoji, chat-text markers, links as plain text.
BuiltText buildPreviewText(const std::string& text, const TextSpec& spec);
// Spans with their own colours (the code highlighter).
struct ColouredSpan {
  std::string text;
  Argb colour;
  bool italic = false;
  int weight = 700;
};
BuiltText buildColouredText(const std::vector<ColouredSpan>& spans, const TextSpec& spec);

// The rectangles of a byte range of a layout at (x, y).
std::vector<BubbleRect> textRangeRects(PangoLayout* layout, int start, int end, double x, double y);

}  // namespace vantrel
