/*
 * Plays each keyed emoji cell once and then holds it on its rest frame. Painting finds the parsed
 * composition in a small most-recent-first cache, looks up or creates the cell, and derives
 * progress from the frame time. Cells copy their duration and rest position, so the queries by key
 * still answer after the composition has been dropped.
 */
#include "application/widgets/bubbles/bubble_emoji_player.h"

#include <algorithm>

#include "application/widgets/emoji/emoji_lottie.h"

namespace vantrel {
namespace {

// Cells are a few dozen bytes; past this many the ones at rest are forgotten (one that comes
// back plays once more, which beats keeping every emoji of a long scroll).
constexpr std::size_t kMaxCells = 4096;

}  // namespace

// At least one slot is kept: compositionFor returns the front entry after trimming the back, which
// needs the list to hold something.
BubbleEmojiPlayer::BubbleEmojiPlayer(std::size_t compositions) : capacity_(std::max<std::size_t>(1, compositions)) {}
BubbleEmojiPlayer::~BubbleEmojiPlayer() = default;

EmojiLottie* BubbleEmojiPlayer::compositionFor(const std::string& asset) {
  for (auto it = compositions_.begin(); it != compositions_.end(); ++it) {
    if (it->first != asset) continue;
    // Splicing moves the node without touching the composition, so its pointer stays valid.
    if (it != compositions_.begin()) compositions_.splice(compositions_.begin(), compositions_, it);
    return compositions_.front().second.get();
  }
  compositions_.emplace_front(asset, std::make_unique<EmojiLottie>(asset));
  if (compositions_.size() > capacity_) compositions_.pop_back();
  return compositions_.front().second.get();
}

bool BubbleEmojiPlayer::paint(cairo_t* cr, const BubblePaintOp& op, gint64 nowUs, int scale) {
  if (op.emojiAsset.empty()) return false;
  EmojiLottie* lottie = compositionFor(op.emojiAsset);
  // Returns before a cell exists, so the single play starts with the first frame that can really
  // be drawn.
  if (!lottie->loaded()) return false;
  const double side = std::min(op.rect.w, op.rect.h);
  const double x = op.rect.x + (op.rect.w - side) / 2, y = op.rect.y + (op.rect.h - side) / 2;
  if (op.emojiStill) {
    lottie->paint(cr, x, y, side, lottie->restProgress(), scale);
    return true;
  }
  auto it = cells_.find(op.emojiKey);
  if (it == cells_.end()) {
    if (cells_.size() >= kMaxCells)
      std::erase_if(cells_, [&](const auto& e) { return static_cast<double>(nowUs - e.second.startUs) >= e.second.durationUs; });
    Cell c;
    c.startUs = nowUs;
    c.durationUs = lottie->timing().durationSeconds() * 1e6;
    c.rest = lottie->restProgress();
    it = cells_.emplace(op.emojiKey, c).first;
  }
  Cell& c = it->second;
  const double t = c.durationUs > 0 ? static_cast<double>(nowUs - c.startUs) / c.durationUs : 1.0;
  // A finished cell, or one with no duration, shows its rest frame. A frame time before the start
  // clamps to 0.
  c.progress = t >= 1.0 ? c.rest : std::max(0.0, t);
  lottie->paint(cr, x, y, side, c.progress, scale);
  return true;
}

bool BubbleEmojiPlayer::playing(const std::string& key, gint64 nowUs) const {
  auto it = cells_.find(key);
  if (it == cells_.end()) return false;
  return it->second.durationUs > 0 && static_cast<double>(nowUs - it->second.startUs) < it->second.durationUs;
}

gint64 BubbleEmojiPlayer::playEndUs(const std::string& key) const {
  auto it = cells_.find(key);
  if (it == cells_.end()) return 0;
  return it->second.startUs + static_cast<gint64>(it->second.durationUs);
}

std::optional<double> BubbleEmojiPlayer::progressOf(const std::string& key) const {
  auto it = cells_.find(key);
  if (it == cells_.end()) return std::nullopt;
  return it->second.progress;
}

}  // namespace vantrel
