#pragma once
// The sticker labels screen: every pack with one row per sticker; a row opens the meaning dialog
// and a changed meaning is saved to the server (PATCH /api/stickers/packs/<id>/sticker).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/models/chat/sticker_ref.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class BubbleImageStore;

// One sticker: its picture, its meaning (or the hint) and the edit icon.
class StickerRow : public Gtk::Button {
 public:
  using SaveFn = std::function<platform::Task<void>(std::string label)>;
  StickerRow(std::shared_ptr<BubbleImageStore> store, StickerRef sticker, SaveFn save);
  const StickerRef& sticker() const { return sticker_; }
  std::string shownText() const { return text_.get_text(); }
  // The dialog, then the save when the meaning changed.
  platform::Task<void> edit();

 private:
  StickerRef sticker_;
  SaveFn save_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label text_;
  platform::TaskScope tasks_;
};

class StickerLabelsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "StickerLabelsScreen";
  // What the page shows: the loader until the first answer, then the list, or one centred text
  // for a failed load or no packs. A reload after a save keeps the list it has.
  enum class Shown { loading, failed, empty, list };
  StickerLabelsScreen();
  ~StickerLabelsScreen() override;
  Shown shown() const { return shown_; }
  // The centred text of the failed and empty states ("" otherwise).
  std::string stateText() const { return stateText_; }
  std::vector<StickerRow*> rows() const { return rows_; }
  platform::Task<void> saveLabel(std::string packId, std::string file, std::string label);

 private:
  void rebuild();

  platform::state::WatchScope scope_;
  std::shared_ptr<BubbleImageStore> store_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box holder_{Gtk::ORIENTATION_VERTICAL};  // stays in the scroll; the list is replaced inside it
  std::unique_ptr<Gtk::Box> list_;
  std::vector<StickerRow*> rows_;
  Shown shown_ = Shown::loading;
  std::string stateText_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
