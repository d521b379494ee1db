#pragma once
// The storage page's downloaded-wallpapers panel: a strip of the kept wallpapers (or the note
// that none is recorded), then a card with their size on disk and "Clear wallpapers". Absent
// while nothing was ever downloaded and the folder holds no bytes.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class BubbleImageStore;

class StorageWallpapersPanel : public Gtk::Box {
 public:
  StorageWallpapersPanel(platform::state::ProviderContainer& container, bool hungarian, std::function<void()> onClear);
  ~StorageWallpapersPanel() override;
  // Measures the folder again (after a clean-up).
  void remeasure();
  void setBusy(bool busy) { clear_.set_sensitive(!busy); }

  // The ids the strip shows, in order, and the size text ("" while none is shown).
  const std::vector<std::string>& shownIds() const { return shown_; }
  std::string sizeText() const { return size_.get_visible() ? std::string(size_.get_text()) : std::string(); }
  bool showsNoneNote() const { return none_.get_visible(); }
  Gtk::Button& clearButton() { return clear_; }
  std::optional<std::int64_t> measuredBytes() const { return bytes_; }

 private:
  void rebuild();

  bool hu_;
  std::shared_ptr<BubbleImageStore> images_;
  Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Widget* stripScroll_ = nullptr;
  Gtk::Label none_, size_;
  Gtk::Button clear_;
  std::set<std::string> ids_;
  std::vector<std::string> shown_;
  std::optional<std::int64_t> bytes_;
  int measuring_ = 0;
  platform::state::WatchScope scope_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
