#pragma once
// A sticker picture fitted inside a square: fetched with the session's bearer header through the
// shared picture store, an empty square while it loads, a broken-image icon when it fails.
#include <gtkmm/drawingarea.h>

#include <memory>
#include <string>

#include "application/models/chat/sticker_ref.h"
#include "application/widgets/bubbles/bubble_image_store.h"

namespace vantrel {

class StickerImageView : public Gtk::DrawingArea {
 public:
  // `side`: the square in px; `decodeSide`: the decoded width; `iconSize`: the failure icon.
  StickerImageView(std::shared_ptr<BubbleImageStore> store, StickerRef sticker, int side, int iconSize = 28,
                   bool whiteIcon = false);
  ~StickerImageView() override;
  void setSide(double side);
  // A soft tinted rounded backdrop over the whole allocation (the size sheet's preview).
  void setBackdrop(bool on) { backdrop_ = on; }
  bool loaded();
  bool failed() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  BubbleImageRequest request() const;

  std::shared_ptr<BubbleImageStore> store_;
  StickerRef sticker_;
  double side_;
  int iconSize_;
  bool whiteIcon_;
  bool backdrop_ = false;
  sigc::connection changed_;
};

// One store for the sticker pictures of the pickers (the session's API client).
std::shared_ptr<BubbleImageStore> stickerImageStore();

}  // namespace vantrel
