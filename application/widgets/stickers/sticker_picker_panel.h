#pragma once
// The composer's sticker panel: "Recently used" (kept in its order while the panel is open),
// then every pack's stickers in natural order. A click picks at 150 px; a long press chooses the
// size first (the size sheet on a desktop, a sideways drag with a full-window preview on a
// touch session). With a pick-with-effect action a toggle routes the next click there.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/emoji/emoji_history.h"
#include "application/models/chat/sticker_ref.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class BubbleImageStore;
class StickerResizeDragOverlay;

struct StickerPickerActions {
  std::function<void(const StickerRef&)> pick;  // required
  std::function<void(const StickerRef&)> pickWithEffect;
};

// True outside a touch (Lomiri) session: a long press opens the size sheet.
bool stickerResizeUsesDesktopSlider();

class StickerPickerPanel : public Gtk::Box {
 public:
  static constexpr int kHeight = 300;
  StickerPickerPanel(platform::state::ProviderContainer& container, StickerPickerActions actions, bool fill = false);
  ~StickerPickerPanel() override;

  void pickSticker(const StickerRef& sticker);
  platform::Task<void> resizeStickerDesktop(StickerRef sticker);
  // The touch resize, in window coordinates.
  void onMobileResizeStart(const StickerRef& sticker, double x, double y);
  void onMobileResizeUpdate(double x, double y);
  void onMobileResizeEnd();
  void onMobileResizeCancel();
  bool resizeOverlayShown() const { return overlay_ != nullptr; }
  double resizeSize() const { return resizeSize_; }

  // What the panel shows, for tests.
  std::vector<std::string> headings() const;
  std::string message() const;  // the grey message, "" when none
  // Cells of a section ("recent" or "all") in order, and one by file.
  std::vector<std::string> files(const std::string& section) const;
  Gtk::Button* cell(const std::string& section, const std::string& file) const;
  Gtk::Button* effectToggle() { return effect_ ? &*effect_ : nullptr; }
  bool effectOn() const { return effectOn_; }
  int columnCount() const { return columns_; }

 private:
  void rebuild();
  void showEmpty(const std::string& message);
  void buildScroll(const std::vector<StickerRef>& all, const std::vector<StickerRef>& recent,
                   const std::optional<std::string>& emptyAllMessage);
  void addGrid(const std::string& section, const std::vector<StickerRef>& stickers);
  void applyColumns();
  void removeResizeOverlay();
  void dismissResizeOverlayKeepSession();
  void refreshEffectToggle();

  platform::state::ProviderContainer& container_;
  StickerPickerActions actions_;
  bool fill_;
  StickerHistoryNotifier* history_ = nullptr;
  std::shared_ptr<BubbleImageStore> store_;
  platform::state::WatchScope scope_;
  Gtk::Overlay root_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Widget* bodyChild_ = nullptr;  // owned: deleted on rebuild
  Gtk::Image effectIcon_;
  std::optional<Gtk::Button> effect_;
  bool effectOn_ = false;
  std::vector<std::string> headings_;
  std::string message_;
  std::map<std::string, std::vector<std::pair<std::string, Gtk::Button*>>> cells_;
  std::vector<Gtk::FlowBox*> grids_;
  std::vector<Glib::RefPtr<Gtk::GestureLongPress>> presses_;
  int columns_ = 0;
  // The touch resize.
  std::unique_ptr<StickerResizeDragOverlay> overlay_;
  std::optional<StickerRef> resizing_;
  std::optional<std::pair<double, double>> resizeStart_;
  double resizeSize_ = 150;
  bool resizeCancelled_ = false;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
