#pragma once
// The animated emoji of one chat list's bubbles. A cell (by its key) plays once from the first
// frame that draws it and then rests on its composition's rest frame; because cells are kept by
// key, a plan rebuilt or a row recycled does not start them again. Main thread.
#include <cairo.h>
#include <glib.h>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "application/widgets/bubbles/bubble_layout.h"

namespace vantrel {

class EmojiLottie;

class BubbleEmojiPlayer {
 public:
  // At most `compositions` parsed animations are kept, the least recently drawn dropped first.
  explicit BubbleEmojiPlayer(std::size_t compositions = 48);
  ~BubbleEmojiPlayer();
  BubbleEmojiPlayer(const BubbleEmojiPlayer&) = delete;
  BubbleEmojiPlayer& operator=(const BubbleEmojiPlayer&) = delete;

  // Paints an emoji op at the frame time `nowUs`; false when its animation cannot be drawn.
  bool paint(cairo_t* cr, const BubblePaintOp& op, gint64 nowUs, int scale = 1);
  // Whether the cell still moves at `nowUs` (its row keeps asking for frames).
  bool playing(const std::string& key, gint64 nowUs) const;
  // When the cell's single play ends (its start plus its duration); 0 for a cell never drawn.
  gint64 playEndUs(const std::string& key) const;
  // The progress (0..1) the cell showed last, or nothing for a cell never drawn.
  std::optional<double> progressOf(const std::string& key) const;
  std::size_t compositionCount() const { return compositions_.size(); }

 private:
  struct Cell {
    gint64 startUs = -1;
    double durationUs = 0;
    double rest = 1;
    double progress = 0;
  };
  EmojiLottie* compositionFor(const std::string& asset);

  std::size_t capacity_;
  std::list<std::pair<std::string, std::unique_ptr<EmojiLottie>>> compositions_;  // most recent first
  std::unordered_map<std::string, Cell> cells_;
};

}  // namespace vantrel
