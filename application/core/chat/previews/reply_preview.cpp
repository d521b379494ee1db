/*
 * Makes the one-line text kept in a reply reference, judges whether such a text is weak, and uses
 * that judgement to pick between two copies of a reference or to rebuild one.
 * replyPreviewFromMessage writes the text, and the placeholder and weak checks read it back after
 * trimming, so both sides must agree on the exact wording. Nothing here keeps state.
 * canRebuildReplyFrom has to accept a source before rebuildReplyFrom is called with it.
 */
#include "application/core/chat/previews/reply_preview.h"

#include "application/core/chat/previews/preview_text.h"
#include "application/core/chat/previews/reply_thumb.h"

namespace vantrel {

namespace {

constexpr std::string_view kAlbumPrefix = "\U0001F5BC\uFE0F ";

// "0", at least one white space, "photo" in any letter case, anywhere in the text. The optional
// album emoji that may stand before it cannot change whether the text contains a match.
bool containsZeroAlbumPhotos(std::string_view s) {
  // Tries each '0' in turn, as an early one may lead nowhere: in "10 of 20 photos" the first is
  // followed by "of 20", the second by "photo".
  for (std::size_t i = s.find('0'); i != std::string_view::npos; i = s.find('0', i + 1)) {
    std::string_view rest = s.substr(i + 1);
    std::size_t lead = leadingPreviewSpaceBytes(rest);
    // The slice is exactly five bytes, so the suffix test compares all of it. "0photos" fails
    // because lead is 0.
    if (lead > 0 && rest.size() - lead >= 5 && endsWithNoCase(rest.substr(lead, 5), "photo")) return true;
  }
  return false;
}

}  // namespace

bool isEncryptedReplyPreviewPlaceholder(std::string_view text) {
  std::string t = previewTrim(text);
  // Blank text is not a placeholder, so callers that also refuse blank text test for it
  // themselves.
  if (t.empty()) return false;
  return t == kEncryptedMessagePlaceholder || t == "Encrypted message";
}

bool isWeakGalleryAlbumReplyPreview(const ReplyRef& ref) {
  std::string t = previewTrim(ref.preview);
  return t.empty() || isEncryptedReplyPreviewPlaceholder(t) || containsZeroAlbumPhotos(t);
}

std::optional<ReplyRef> preferReplyRef(const std::optional<ReplyRef>& incoming,
                                       const std::optional<ReplyRef>& existing) {
  if (!incoming) return existing;
  if (!existing) return incoming;
  if (isWeakGalleryAlbumReplyPreview(*incoming) && !isWeakGalleryAlbumReplyPreview(*existing)) return existing;
  // From here on, an incoming placeholder means that both copies are weak. The existing one then
  // stays only if it has some other text: incoming "Encrypted message" against existing "0 Photos"
  // keeps "0 Photos".
  if (!isEncryptedReplyPreviewPlaceholder(incoming->preview)) return incoming;
  std::string kept = previewTrim(existing->preview);
  if (!kept.empty() && !isEncryptedReplyPreviewPlaceholder(kept)) return existing;
  return incoming;
}

std::string replyPreviewFromMessage(const Message& m) {
  const std::string& t = m.type;
  if (t == "text" || t == "code") {
    std::string_view raw = m.text ? std::string_view(*m.text) : std::string_view();
    // Trimming comes before the cut so that leading white space uses up none of the 120 units.
    // Only code has its inner white space collapsed.
    std::string s = cutToUtf16Units(previewTrim(t == "code" ? collapsePreviewSpace(raw) : std::string(raw)));
    if (s.empty() && m.encrypted) return std::string(kEncryptedMessagePlaceholder);
    return s;
  }
  if (t == "image") return "\U0001F4F7 Photo";
  if (t == "video") return "\U0001F3A5 Video";
  if (t == "audio") return "\U0001F3A4 Voice message";
  if (t == "file") {
    std::string name = m.media && m.media->name ? previewTrim(*m.media->name) : std::string();
    return "\U0001F4CE " + (name.empty() ? std::string("File") : name);
  }
  if (t == "location") return "\U0001F4CD Location";
  if (t == "galleryAlbum") {
    // An empty result makes canRebuildReplyFrom refuse this album as a source.
    if (!m.galleryAlbum || m.galleryAlbum->isEmptyPack() || m.galleryAlbum->count <= 0) return {};
    if (m.galleryAlbum->count == 1) return std::string(kAlbumPrefix) + "1 Photo";
    return std::string(kAlbumPrefix) + std::to_string(m.galleryAlbum->count) + " Photos";
  }
  if (t == "contact") return "\U0001F464 Contact";
  if (t == "sticker") return "Sticker";
  if (t == "emoji") return m.emoji ? ":" + m.emoji->id + ":" : std::string("Emoji");
  return {};
}

std::optional<std::string> replyThumbFromMessage(const Message& m) { return replyThumbUrlForMessage(m); }

bool canRebuildReplyFrom(const ReplyRef& ref, const Message& source) {
  if (source.id != ref.messageId) return false;
  std::string preview = replyPreviewFromMessage(source);
  return !preview.empty() && !isEncryptedReplyPreviewPlaceholder(preview);
}

Message rebuildReplyFrom(const Message& m, const Message& source) {
  // Requires m.replyTo to be set; enrichReplyPreview checks that first.
  const ReplyRef& old = *m.replyTo;
  ReplyRef ref;
  ref.messageId = old.messageId;
  ref.senderId = old.senderId ? old.senderId : std::optional<std::string>(source.senderId);
  ref.preview = replyPreviewFromMessage(source);
  ref.type = old.type.empty() ? source.type : old.type;
  ref.thumbUrl = old.thumbUrl ? old.thumbUrl : replyThumbFromMessage(source);
  return m.copyWith({.replyTo = std::move(ref)});
}

}  // namespace vantrel
