/*
 * Holds the home shell's tab, layout and selection and derives the panel, the back step and the
 * bar's visibility from them. setExpanded and setTab both limit the tab, so it stays within the
 * current layout. A selection survives a switch to compact, where the rules here ignore it until
 * the layout expands again.
 */
#include "application/core/home/home_shell_model.h"

#include <algorithm>

namespace vantrel {

HomePanel homePanelFor(const std::optional<std::string>& s) {
  if (!s || s->empty()) return HomePanel::emptyHome;
  if (*s == kHomeSelectionMediaBank) return HomePanel::mediaBank;
  if (*s == kHomeSelectionNotes) return HomePanel::notes;
  if (*s == kHomeSelectionBoard) return HomePanel::board;
  return HomePanel::chat;
}

void HomeShellModel::setExpanded(bool expanded) {
  expanded_ = expanded;
  // Compact tab 2 becomes tab 1 on expanding; going back to compact does not restore it.
  tab_ = std::min(tab_, maxTabFor(expanded_));
}

void HomeShellModel::setTab(int tab) { tab_ = std::clamp(tab, 0, maxTabFor(expanded_)); }

void HomeShellModel::select(std::optional<std::string> id) {
  // After this a present selection_ is never empty, so the other methods need only test its
  // presence.
  if (id && id->empty()) id.reset();
  selection_ = std::move(id);
}

bool HomeShellModel::handleBack() {
  // The selection goes first: on expanded tab 1 with a selection, one back clears it, the second
  // returns to tab 0 and the third gives false.
  if (expanded_ && selection_) {
    selection_.reset();
    return true;
  }
  if (tab_ != 0) {
    tab_ = 0;
    return true;
  }
  return false;
}

bool HomeShellModel::showingPlainHome() const { return tab_ == 0 && (!expanded_ || !selection_); }

bool HomeShellModel::bottomBarVisible() const { return !(expanded_ && tab_ == 0 && selection_); }

std::optional<std::string> HomeShellModel::savedConversation() const {
  if (!expanded_ || homePanelFor(selection_) != HomePanel::chat) return std::nullopt;
  return selection_;
}

}  // namespace vantrel
