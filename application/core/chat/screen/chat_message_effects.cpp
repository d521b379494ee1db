/*
 * Decides when a message or a new reaction sets off confetti or hearts. The free functions
 * recognise trigger words, emoji and reactions; ChatEffectsTracker adds the memory that stops
 * repeats. forMessage remembers message ids per effect, while forReactions compares two versions
 * of the list and remembers reactions, so the two paths do not block each other.
 */
#include "application/core/chat/screen/chat_message_effects.h"

#include <regex>
#include <unordered_map>
#include <unordered_set>

#include "application/core/common/text_trim.h"

namespace vantrel {

namespace {

const std::string kRedHeart = "\u2764";
const std::string kVariation = "\uFE0F";

bool contains(const std::optional<std::string>& text, const std::string& needle) {
  return text && text->find(needle) != std::string::npos;
}

}  // namespace

bool isPartyConfettiTriggerWord(const std::string& text) {
  // Compiled on the first call and then reused. The whole trimmed text has to match: "Yaay"
  // triggers, "yay!" does not.
  static const std::regex word("^(?:zsir|ya{1,3}y)$", std::regex::icase);
  return std::regex_match(trimmedText(text), word);
}

bool isHeartConfettiTriggerWord(const std::string& text) {
  static const std::regex word("^hearth?$", std::regex::icase);
  return std::regex_match(trimmedText(text), word);
}

bool messageHasPartyFace(const Message& m) {
  if (contains(m.text, "\U0001F973") || contains(m.text, ":partying-face:")) return true;
  return m.emoji && m.emoji->id == "partying-face";
}

bool messageHasHeart(const Message& m) {
  if (m.emoji && (m.emoji->id == "red-heart" || m.emoji->id == "heart" || m.emoji->id == "fire-heart")) return true;
  // The heart is searched without U+FE0F, which also finds the form that has it, as the selector
  // only follows.
  return contains(m.text, ":red-heart:") || contains(m.text, ":heart:") || contains(m.text, kRedHeart);
}

bool isHeartReaction(const std::string& emoji) {
  if (emoji == kRedHeart + kVariation) return true;
  std::string bare = emoji;
  // Each pass removes one selector, so the loop ends once none is left.
  for (auto at = bare.find(kVariation); at != std::string::npos; at = bare.find(kVariation)) bare.erase(at, kVariation.size());
  return bare == kRedHeart;
}

ChatEffectsToPlay ChatEffectsTracker::forMessage(const Message& m) {
  ChatEffectsToPlay play;
  const std::string text = m.text.value_or("");
  // insert reports true only for an id not yet in the set. Party face and trigger word share one
  // set, so a later edit from one to the other does not play again.
  if (messageHasPartyFace(m) || isPartyConfettiTriggerWord(text)) play.confetti = confettiPlayed_.insert(m.id).second;
  if (messageHasHeart(m) || isHeartConfettiTriggerWord(text)) play.hearts = heartsPlayed_.insert(m.id).second;
  return play;
}

ChatEffectsToPlay ChatEffectsTracker::forReactions(const MessageList& prev, const MessageList& next) {
  ChatEffectsToPlay play;
  // A chunk both lists share holds the same entries in both, and its ids are in no other chunk:
  // only the chunks that differ are looked at, so a publish costs its change, not the chat's
  // length.
  std::unordered_set<const MessagePtr*> prevChunks, nextChunks;
  // The address of a chunk's data serves as its identity; this holds because both lists stay alive
  // during the call.
  for (std::size_t c = 0; c < prev.chunkCount(); ++c) prevChunks.insert(prev.chunk(c).data());
  for (std::size_t c = 0; c < next.chunkCount(); ++c) nextChunks.insert(next.chunk(c).data());
  // The keys are views into ids owned by prev's messages, so the map must not outlive prev.
  std::unordered_map<std::string_view, const Message*> before;
  for (std::size_t c = 0; c < prev.chunkCount(); ++c) {
    if (nextChunks.contains(prev.chunk(c).data())) continue;
    for (const auto& p : prev.chunk(c)) before.emplace(p->id, p.get());
  }
  for (std::size_t c = 0; c < next.chunkCount(); ++c) {
    if (prevChunks.contains(next.chunk(c).data())) continue;
    for (const auto& p : next.chunk(c)) {
      const Message& m = *p;
      auto it = before.find(m.id);
      // A message that was not in the compared old chunks is newly listed, and its reactions start
      // nothing; the same pointer means the message did not change.
      if (it == before.end() || it->second == &m) continue;
      noteNewReactions(*it->second, m, play);
    }
  }
  return play;
}

void ChatEffectsTracker::noteNewReactions(const Message& was, const Message& m, ChatEffectsToPlay& play) {
  std::set<std::string> old;
  for (const auto& r : was.reactions) old.insert(r.userId + ":" + r.emoji);
  for (const auto& r : m.reactions) {
    if (old.contains(r.userId + ":" + r.emoji)) continue;
    // Taking a reaction back and adding it again does not replay it, as its key stays in the set.
    if (!reactionKeys_.insert(m.id + ":" + r.userId + ":" + r.emoji).second) continue;
    // Flags are only ever set here, so one play object gathers the effects of several messages.
    if (r.emoji == "\U0001F973") play.confetti = true;
    else if (isHeartReaction(r.emoji)) play.hearts = true;
  }
}

}  // namespace vantrel
