#pragma once
// The chat-text format: a run between two equal markers is bold (*), italic (_), struck (~) or
// monospace (`); different markers nest. The reader splits a text into styled segments, the
// writer toggles a format on the composer's selection or on the word at the caret.
// Offsets are code points (the text buffer's character offsets).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

enum class ChatFormatKind { bold, italic, strike, mono };

char32_t chatFormatMarker(ChatFormatKind kind);

struct FormattedSegment {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool mono = false;
  bool anyFlag() const { return bold || italic || strike || mono; }
  bool operator==(const FormattedSegment&) const = default;
};

std::vector<FormattedSegment> parseChatFormatting(std::string_view text);
bool textHasChatFormatting(std::string_view text);
// The segments as Pango markup (bold 700, italic, strikethrough, monospace), escaped.
std::string formattedChatMarkup(std::string_view text);

// A text with its selection; base or extent below 0 means no valid selection.
struct ComposerTextValue {
  std::string text;
  int base = -1;
  int extent = -1;
  bool operator==(const ComposerTextValue&) const = default;
};

ComposerTextValue applyChatFormatToComposer(const ComposerTextValue& value, ChatFormatKind kind);
bool isWrappedWith(std::u32string_view text, int start, int end, char32_t marker);
std::pair<int, int> wordRangeAtCursor(std::u32string_view text, int cursor);

}  // namespace vantrel
