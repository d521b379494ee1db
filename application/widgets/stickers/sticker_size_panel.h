#pragma once
// The sheet in which a sticker's size is chosen before sending it (`send`) or changed on a sent
// sticker (`apply`): a preview square that follows the slider (80..240) and the two buttons.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scale.h>

#include <memory>
#include <optional>
#include <string>

#include "application/models/chat/sticker_ref.h"
#include "platform/async/task.h"

namespace vantrel {

class BubbleImageStore;
class StickerImageView;

enum class StickerSizePanelMode { send, apply };

class StickerSizePanel : public Gtk::Box {
 public:
  StickerSizePanel(StickerRef sticker, std::optional<double> initialSize, StickerSizePanelMode mode);
  ~StickerSizePanel() override;

  double size() const { return size_; }
  void setSize(double size);
  std::string sizeText() const { return pill_.get_text(); }
  Gtk::Scale& slider() { return slider_; }
  Gtk::Button& mainButton() { return main_; }
  Gtk::Button& cancelButton() { return cancel_; }
  bool imageLoaded() const;
  // The open sheet's panel (tests act on it as a user would).
  static StickerSizePanel* shown();

 private:
  void animateTo(double side);

  StickerRef sticker_;
  double size_;
  double shownSide_;
  std::shared_ptr<BubbleImageStore> store_;
  Gtk::Label title_;
  Gtk::Overlay preview_;
  StickerImageView* image_ = nullptr;
  Gtk::Label pill_;
  Gtk::Box sliderRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Scale slider_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Button cancel_, main_;
  guint tick_ = 0;
};

// The resized sticker (size unrounded), or nothing when the sheet was cancelled or dismissed.
platform::Task<std::optional<StickerRef>> showStickerSizePanel(Gtk::Widget* context, StickerSizePanelMode mode,
                                                               StickerRef sticker,
                                                               std::optional<double> initialSize = std::nullopt);

}  // namespace vantrel
