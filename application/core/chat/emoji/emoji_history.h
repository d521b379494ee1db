#pragma once
// The recently used animated emoji (20) and stickers (48), newest first, kept in the preferences
// store. `record` changes the pending list and the stored value at once (synchronously, so two
// records in a row both survive); the published list changes only at build and `commitPending`,
// which the pickers call when they close, so an open picker's recent row stays put.
#include <cstddef>
#include <string>
#include <vector>

#include "application/models/chat/animated_emoji_ref.h"
#include "application/models/chat/sticker_ref.h"
#include "platform/state/state.h"

namespace vantrel {

// The published list (no ==: commitPending decides by the two keys of an entry).
template <class Entry>
struct RecentHistory {
  std::vector<Entry> items;
};

template <class Entry>
class RecentHistoryNotifier : public platform::state::Notifier<RecentHistory<Entry>> {
 public:
  RecentHistory<Entry> build() override;
  void record(const Entry& entry);
  void commitPending();
  const std::vector<Entry>& pending() const { return pending_; }

 private:
  std::vector<Entry> pending_;
};

using EmojiHistoryNotifier = RecentHistoryNotifier<AnimatedEmojiRef>;
using StickerHistoryNotifier = RecentHistoryNotifier<StickerRef>;

extern const platform::state::NotifierProvider<EmojiHistoryNotifier> emojiHistoryProvider;
extern const platform::state::NotifierProvider<StickerHistoryNotifier> stickerHistoryProvider;

// The stored forms: AnimatedEmojiRef's JSON; a sticker as packId, file and size (no url, no label).
std::string encodeEmojiHistory(const std::vector<AnimatedEmojiRef>& list);
std::vector<AnimatedEmojiRef> decodeEmojiHistory(const std::string& stored);
std::string encodeStickerHistory(const std::vector<StickerRef>& list);
std::vector<StickerRef> decodeStickerHistory(const std::string& stored);

// Removes the same entry, puts the new one first and keeps at most `max`.
bool sameHistoryEntry(const AnimatedEmojiRef& a, const AnimatedEmojiRef& b);
bool sameHistoryEntry(const StickerRef& a, const StickerRef& b);
template <class Entry>
std::vector<Entry> withRecorded(std::vector<Entry> list, const Entry& entry, std::size_t max);

}  // namespace vantrel
