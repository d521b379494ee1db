#pragma once
// The media bank's items as one row of 96 px thumbnails, newest first: a loader while the bank
// loads, a note when it is empty, "Retry" after a failure. A tap hands the item to the owner.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <vector>

#include "application/models/media/media_bank_item.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class MediaBankRecentStrip : public Gtk::Box {
 public:
  static constexpr int kHeight = 96;

  MediaBankRecentStrip(platform::state::ProviderContainer& container, std::function<void(const MediaBankItem&)> onTap);

  // The item buttons in the order shown (for tests).
  const std::vector<Gtk::Button*>& itemButtons() const { return items_; }
  // What stands in place of items: "loading", "empty", "error" or "" while items show.
  const std::string& stateName() const { return state_; }
  // Item buttons of the current row that show their picture.
  int thumbnailsShown() const { return thumbnailsShown_; }

 private:
  void rebuild();
  platform::Task<void> loadThumb(std::string url, Gtk::Button* button, std::weak_ptr<void> alive);

  platform::state::ProviderContainer& container_;
  std::function<void(const MediaBankItem&)> onTap_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::vector<Gtk::Button*> items_;
  std::string state_;
  int thumbnailsShown_ = 0;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
  platform::state::WatchScope scope_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
