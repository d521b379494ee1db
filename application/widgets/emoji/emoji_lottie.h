#pragma once
// One Lottie composition of an emoji, drawn by rlottie at a progress 0..1 into a square. The
// player never animates by itself: its owner drives the progress.
#include <cairo.h>

#include <memory>
#include <string>

#include "application/core/chat/emoji/emoji_stills.h"

struct Lottie_Animation_S;

namespace vantrel {

class EmojiLottie {
 public:
  // `assetPath` is "assets/emoji/..."; a missing or broken file gives a player that is not loaded.
  explicit EmojiLottie(const std::string& assetPath);
  ~EmojiLottie();
  EmojiLottie(const EmojiLottie&) = delete;
  EmojiLottie& operator=(const EmojiLottie&) = delete;

  bool loaded() const { return anim_ != nullptr; }
  const LottieTiming& timing() const { return timing_; }
  double restProgress() const { return emojiLottieRestProgress(timing_); }
  // Paints the frame at `progress` centred in the square (x, y, side) at `scale` device pixels
  // per point.
  void paint(cairo_t* cr, double x, double y, double side, double progress, int scale = 1);

 private:
  Lottie_Animation_S* anim_ = nullptr;
  LottieTiming timing_;
  std::size_t frames_ = 0;
  int nativeSide_ = 0;  // the composition's own size
  // The last frame drawn, reused while neither frame nor size change.
  cairo_surface_t* cached_ = nullptr;
  std::size_t cachedFrame_ = 0;
  int cachedSide_ = 0;
};

}  // namespace vantrel
