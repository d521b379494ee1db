#pragma once
// The home shell's own state and rules, apart from any widget: the current tab, the expanded
// layout's selection, the back rule, the tab limit per layout, and when the bottom bar and the
// desktop rail show.
#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kHomeSelectionNotes = "__notes__";
inline constexpr const char* kHomeSelectionBoard = "__board__";
inline constexpr const char* kHomeSelectionMediaBank = "__mediabank__";

enum class HomePanel { emptyHome, mediaBank, notes, board, chat };
// What the expanded main panel shows for a selection.
HomePanel homePanelFor(const std::optional<std::string>& selection);

class HomeShellModel {
 public:
  // The last tab of a layout: 1 expanded (Home, Server), 2 compact (Home, Media Bank, Notes).
  static int maxTabFor(bool expanded) { return expanded ? 1 : 2; }

  int tab() const { return tab_; }
  bool expanded() const { return expanded_; }
  const std::optional<std::string>& selection() const { return selection_; }

  // A layout change keeps the tab when the new layout has it, else takes its last tab.
  void setExpanded(bool expanded);
  // The tab is limited to the layout's tabs.
  void setTab(int tab);
  // Empty ids clear the selection, as none does.
  void select(std::optional<std::string> id);
  // Back: clears an expanded selection (on either tab), else returns to tab 0; false at the
  // root with nothing to undo.
  bool handleBack();
  // The plain home: tab 0 without an expanded selection (the keyboard is dismissed there).
  bool showingPlainHome() const;
  // Hidden only on the expanded layout's tab 0 with a selection.
  bool bottomBarVisible() const;
  // The desktop rail: expanded layout, tab 0.
  bool railVisible() const { return expanded_ && tab_ == 0; }
  // The conversation the session position records: the expanded selection when it is a chat.
  std::optional<std::string> savedConversation() const;

 private:
  int tab_ = 0;
  bool expanded_ = false;
  std::optional<std::string> selection_;
};

}  // namespace vantrel
