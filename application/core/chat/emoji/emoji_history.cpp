/*
 * Implements both recent lists with one set of templates, while HistoryTraits supplies the storage
 * key, the limit and the codec of each entry type. A pick enters through record, which reorders
 * pending_ with withRecorded and writes it encoded to the preferences; commitPending later
 * publishes that same list. build reads the stored text back and starts pending_ and the published
 * list equal.
 */
#include "application/core/chat/emoji/emoji_history.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "platform/json/bounded_json.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// Left undefined, so an entry type without a specialization fails to compile.
template <class Entry>
struct HistoryTraits;

template <>
struct HistoryTraits<AnimatedEmojiRef> {
  // Changing a key or its encoded form leaves the lists already stored unread.
  static constexpr const char* kKey = "animated_emoji_history";
  // Applied when recording, not when loading: a longer stored list stays whole until the next
  // record trims it.
  static constexpr std::size_t kMax = 20;
  static std::string encode(const std::vector<AnimatedEmojiRef>& l) { return encodeEmojiHistory(l); }
  static std::vector<AnimatedEmojiRef> decode(const std::string& s) { return decodeEmojiHistory(s); }
};

template <>
struct HistoryTraits<StickerRef> {
  static constexpr const char* kKey = "sticker_history";
  static constexpr std::size_t kMax = 48;
  static std::string encode(const std::vector<StickerRef>& l) { return encodeStickerHistory(l); }
  static std::vector<StickerRef> decode(const std::string& s) { return decodeStickerHistory(s); }
};

template <class Entry>
std::vector<Entry> loadHistory() {
  const auto stored = platform::prefs::Preferences::instance().getString(HistoryTraits<Entry>::kKey);
  if (!stored) return {};
  return HistoryTraits<Entry>::decode(*stored);
}

// All or nothing: one element that is not an object, or one that makes `read` throw, discards the
// whole list instead of just that element.
template <class Entry, class Read>
std::vector<Entry> decodeList(const std::string& stored, Read read) {
  try {
    const auto j = platform::json::parseOrThrow(stored);
    if (!j.is_array()) return {};
    std::vector<Entry> out;
    for (const auto& e : j) {
      if (!e.is_object()) return {};
      out.push_back(read(e));
    }
    return out;
  } catch (const std::exception&) {
    return {};  // an unreadable history counts as empty; the next record overwrites it
  }
}

// Order counts, so [a, b] and [b, a] differ, but a change outside the two key fields goes
// unnoticed.
template <class Entry>
bool sameLists(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameHistoryEntry(a[i], b[i])) return false;
  return true;
}

}  // namespace

bool sameHistoryEntry(const AnimatedEmojiRef& a, const AnimatedEmojiRef& b) { return a.packId == b.packId && a.id == b.id; }
// size plays no part, so recording a sticker again with another size replaces the older entry.
bool sameHistoryEntry(const StickerRef& a, const StickerRef& b) { return a.packId == b.packId && a.file == b.file; }

// With max 3, recording c into [a, b, c] gives [c, a, b], and recording d gives [d, a, b]. The
// erase has to come before the insert, or it would remove the new entry too.
template <class Entry>
std::vector<Entry> withRecorded(std::vector<Entry> list, const Entry& entry, std::size_t max) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return sameHistoryEntry(e, entry); }),
             list.end());
  list.insert(list.begin(), entry);
  if (list.size() > max) list.resize(max);
  return list;
}
// The template's body is visible only here, so other sources link against these instantiations; a
// further entry type needs its own line.
template std::vector<AnimatedEmojiRef> withRecorded(std::vector<AnimatedEmojiRef>, const AnimatedEmojiRef&, std::size_t);
template std::vector<StickerRef> withRecorded(std::vector<StickerRef>, const StickerRef&, std::size_t);

std::string encodeEmojiHistory(const std::vector<AnimatedEmojiRef>& list) {
  // Starting from an explicit array makes an empty list encode as "[]"; a default value would dump
  // "null", which decodeList turns away as no array.
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& e : list) a.push_back(e.toJson());
  return a.dump();
}

std::vector<AnimatedEmojiRef> decodeEmojiHistory(const std::string& stored) {
  return decodeList<AnimatedEmojiRef>(stored, [](const nlohmann::json& e) { return AnimatedEmojiRef::fromJson(e); });
}

std::string encodeStickerHistory(const std::vector<StickerRef>& list) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& s : list) {
    nlohmann::ordered_json j = {{"packId", s.packId}, {"file", s.file}};
    // The key is left out when there is no size.
    if (s.size) j["size"] = *s.size;
    a.push_back(std::move(j));
  }
  return a.dump();
}

std::vector<StickerRef> decodeStickerHistory(const std::string& stored) {
  return decodeList<StickerRef>(stored, [](const nlohmann::json& e) { return StickerRef::fromJson(e); });
}

template <class Entry>
RecentHistory<Entry> RecentHistoryNotifier<Entry>::build() {
  pending_ = loadHistory<Entry>();
  return {pending_};
}

// An empty pending_ falls back to the published items, so an entry is added to what is shown
// rather than replacing it.
template <class Entry>
void RecentHistoryNotifier<Entry>::record(const Entry& entry) {
  // The pending list is never older than the stored value: every record starts from the last one.
  pending_ = withRecorded(pending_.empty() ? this->state().items : pending_, entry, HistoryTraits<Entry>::kMax);
  platform::prefs::Preferences::instance().setString(HistoryTraits<Entry>::kKey, HistoryTraits<Entry>::encode(pending_));
}

// Picking the entry that is already in front leaves both lists equal by key, and nothing is
// published.
template <class Entry>
void RecentHistoryNotifier<Entry>::commitPending() {
  if (sameLists(this->state().items, pending_)) return;
  this->setState(RecentHistory<Entry>{pending_});
}

template class RecentHistoryNotifier<AnimatedEmojiRef>;
template class RecentHistoryNotifier<StickerRef>;

const platform::state::NotifierProvider<EmojiHistoryNotifier> emojiHistoryProvider({.name = "emojiHistory"});
const platform::state::NotifierProvider<StickerHistoryNotifier> stickerHistoryProvider({.name = "stickerHistory"});

}  // namespace vantrel
