#pragma once
// The drawer of animated emojis: the recently used ones, then the six packs as titled grids of
// still thumbnails; a click hands the emoji to the pick action. In a Lomiri session with a
// keyboard or backspace action it also carries the key row ("ABC", backspace that repeats while
// held). The recent row keeps its order while the drawer is open: the history's pending picks
// are published right after the drawer goes.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji/emoji_history.h"
#include "application/core/keyboard/keyboard_prefs_types.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

struct EmojiPickerActions {
  std::function<void(const AnimatedEmojiRef&)> pick;  // required
  std::function<void()> keyboard;
  std::function<void()> backspace;
};

class EmojiPickerPanel : public Gtk::Box {
 public:
  static constexpr int kHeight = 300;
  struct Section {
    const char* packId;
    const char* en;
    const char* hu;
  };
  static const std::vector<Section>& sections();

  // `fill`: take all the room offered instead of 300 px.
  EmojiPickerPanel(platform::state::ProviderContainer& container, EmojiPickerActions actions, bool fill = false);
  ~EmojiPickerPanel() override;

  bool showActionBar() const;
  // The built-in keyboard's look, which the drawer takes in the keyboard's place: its tray as the
  // background, its key height and key look for the key row.
  void setKeyboardLook(InAppKeyboardAppearance appearance, InAppKeyboardSize size,
                       const InAppKeyboardBorderSettings& border);
  void startBackspaceRepeat();
  void stopBackspaceRepeat();

  // What the drawer shows, for tests: "loading", "failed" or "packs".
  std::string shownState() const { return stack_.get_visible_child_name(); }
  // The headings in order ("Recently used emojis" first when there are recent emojis).
  std::vector<std::string> headings() const;
  // The cell of an emoji in a section ("recent" or a pack id); null when not shown.
  Gtk::Button* cell(const std::string& section, const std::string& id) const;
  int columnCount() const { return columns_; }
  InAppKeyboardAppearance keyboardAppearance() const { return appearance_; }
  InAppKeyboardSize keyboardSize() const { return size_; }
  bool backspaceRepeating() const { return delay_.isActive() || repeat_.isActive(); }

 private:
  platform::Task<void> load();
  void build(std::vector<EmojiPack> packs);
  void addGrid(const std::string& section, const std::string& title, std::vector<const EmojiEntry*> entries,
               int bottomSpace);
  void applyColumns(int width);
  // Makes the cells near the scrolled view (half a screen above and below it).
  void showVisibleCells();
  void fireBackspace();
  void applyKeyboardLook();
  int actionBarCover() const;

  platform::state::ProviderContainer& container_;
  EmojiPickerActions actions_;
  EmojiHistoryNotifier* history_ = nullptr;
  Gtk::Overlay overlay_;
  Gtk::Stack stack_;
  Gtk::Label failed_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box actionBar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  class VantrelKeyboardKeyHost* keyHost_ = nullptr;
  std::vector<class VantrelKeyboardKey*> keys_;
  InAppKeyboardAppearance appearance_ = InAppKeyboardAppearance::purple;
  InAppKeyboardSize size_ = InAppKeyboardSize::normal;
  InAppKeyboardBorderSettings border_;
  Glib::RefPtr<Gtk::CssProvider> lookCss_;
  class EmojiGrid* coverGrid_ = nullptr;  // the last grid, whose end the key row covers
  double keyHeight_ = 0;
  std::vector<EmojiPack> packs_;  // what the grids' entries point into
  std::vector<Gtk::Label*> headings_;
  std::vector<std::pair<std::string, class EmojiGrid*>> grids_;  // section, grid
  int columns_ = 0;
  sigc::connection visibleIdle_;
  platform::Timer delay_, repeat_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
