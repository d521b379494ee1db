#pragma once
// The expanded home's left rail: round entries for the media bank, the board and the notes, a
// divider, one avatar per visible conversation (a recycling list, so thousands cost only the
// rows on screen), and a footer with the home, feedback and settings entries.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/box.h>

#include "application/core/data/conversation_list.h"
#include "application/models/social/conversation.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class DesktopLeftRail : public Gtk::Box, private RowFactory {
 public:
  using Select = std::function<void(std::optional<std::string>)>;
  DesktopLeftRail(platform::state::ProviderContainer& container, Select select);

  void setSelection(const std::optional<std::string>& selection);
  RecyclingListView& list() { return *list_; }
  const std::vector<std::string>& keys() const { return keys_; }

 protected:
  // Always 110 wide, whatever its rows would like.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  int kindOf(const std::string& key) const override;
  Gtk::Widget* create(int kind) override;
  void bind(Gtk::Widget& row, const std::string& key) override;
  double estimateHeight(const std::string& key) const override;
  void onConversations();

  platform::state::ProviderContainer& container_;
  Select select_;
  platform::state::WatchScope scope_;
  ListScrollController scroll_;
  RecyclingListView* list_ = nullptr;
  Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 4};
  std::optional<std::string> selection_;
  std::vector<std::string> keys_;
  ConversationList conversations_;
};

}  // namespace vantrel
