#pragma once
// An emoji that should not move: its pack's still picture when one exists and passes the still
// test, else its animation frozen on the rest frame. Nothing is drawn while the still is tested
// (a composition costs far more than the few frames that takes); decoding runs on a worker, and
// the last 256 decoded stills are kept for the next drawer.
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>
#include <string>

#include "application/widgets/emoji/emoji_lottie.h"
#include "platform/async/guarded.h"

namespace vantrel {

class EmojiDrawerThumb : public Gtk::DrawingArea {
 public:
  // Without `stillAssetPath` the still is the one beside the Lottie file
  // (EmojiCatalog::stillAssetFromLottieAsset).
  EmojiDrawerThumb(std::string assetPath, int size, std::optional<std::string> stillAssetPath = std::nullopt);
  ~EmojiDrawerThumb() override;

  bool stillTested() const { return stillTested_; }
  // True while the still picture is what is drawn.
  bool showsStill() const { return stillTested_ && still_ != nullptr; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  platform::Task<void> loadStill(std::string path);

  std::string assetPath_;
  std::string decodedKey_;  // still path and decoded size
  int size_;
  std::unique_ptr<EmojiLottie> lottie_;  // made on the first draw that needs it
  cairo_surface_t* still_ = nullptr;
  bool stillTested_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
