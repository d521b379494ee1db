#pragma once
// Turning clipboard content into chat text: HTML becomes the chat-text markers, list lines and
// line breaks; text decoded with the wrong character set is repaired; line ends, bullets and
// blank lines are normalised. Pure; the clipboard reads are in rich_clipboard.h.
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

std::string normalizePastedChatText(std::string_view text);
bool pastedTextLooksCorrupted(std::string_view text);
std::optional<std::string> tryRepairUtf8Mojibake(std::string_view text);
std::string htmlClipboardToChatText(std::string_view html);
std::string clipboardToChatPasteText(const std::optional<std::string>& html, const std::optional<std::string>& plain);

// A line that begins with a bullet-like character and white space (pasted plain lists).
bool startsWithPlainBullet(std::u32string_view line);
// A segment that a paste formatter should normalise: line feeds, bullets or numbered lines.
bool looksLikeStructuredPaste(std::string_view segment);

}  // namespace vantrel
