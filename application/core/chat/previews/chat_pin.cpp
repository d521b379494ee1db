/*
 * Turns a message into the short text and the snapshot shown for a pin. The text is chosen by
 * message type, with a fixed word wherever the message's own text, name or label is blank; the
 * snapshot adds the type and the reply thumbnail address.
 */
#include "application/core/chat/previews/chat_pin.h"

#include "application/core/chat/previews/preview_text.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/previews/reply_thumb.h"

namespace vantrel {

namespace {

std::string orDefault(std::string s, const char* fallback) { return s.empty() ? std::string(fallback) : s; }

}  // namespace

nlohmann::json PinSnapshot::toJson() const {
  // The explicit json in both arms gives the conditional one type and keeps the key present
  // without a thumbnail.
  return {{"preview", preview},
          {"messageType", messageType},
          {"thumbUrl", thumbUrl ? nlohmann::json(*thumbUrl) : nlohmann::json(nullptr)}};
}

std::string pinnedPreviewForMessage(const Message& m) {
  std::string text = m.text ? previewTrim(*m.text) : std::string();
  // Stands before the type checks, so an encrypted photo without text shows the placeholder rather
  // than "Photo".
  if (m.encrypted && text.empty()) return std::string(kEncryptedMessagePlaceholder);
  const std::string& t = m.type;
  if (t == "text") return cutToUtf16Units(orDefault(text, "Message"));
  if (t == "code") {
    // Line breaks and indentation become single spaces, so code reads as one line; plain text
    // above is only trimmed.
    std::string code = m.text ? previewTrim(collapsePreviewSpace(*m.text)) : std::string();
    return cutToUtf16Units(orDefault(code, "Code"));
  }
  if (t == "image") return "\U0001F4F7 Photo";
  if (t == "video") return "\U0001F3A5 Video";
  if (t == "audio") return "\U0001F3A4 Voice message";
  if (t == "file") {
    std::string name = m.media && m.media->name ? previewTrim(*m.media->name) : std::string();
    return "\U0001F4CE " + orDefault(name, "File");
  }
  if (t == "location") {
    std::string label = m.location && m.location->label ? previewTrim(*m.location->label) : std::string();
    return "\U0001F4CD " + orDefault(label, "Location");
  }
  if (t == "contact") return "\U0001F464 Contact";
  if (t == "sticker") return "Sticker";
  if (t == "emoji") return orDefault(text, "Emoji");
  return orDefault(text, "Message");
}

PinSnapshot pinSnapshotForMessage(const Message& m) {
  return {pinnedPreviewForMessage(m), m.type, replyThumbUrlForMessage(m)};
}

}  // namespace vantrel
