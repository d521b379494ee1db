#pragma once
// The desktop's keyboard shortcut cheat sheet: a fixed table in three groups. It reads and
// changes no setting and handles no keys itself; only its title follows the language.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct KeyboardShortcut {
  std::string keys;
  std::string description;
};

struct KeyboardShortcutGroup {
  std::string title;
  std::vector<KeyboardShortcut> shortcuts;
};

// The sheet's table, in its order; English only.
const std::vector<KeyboardShortcutGroup>& keyboardShortcutGroups();

class KeyboardShortcutsScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "KeyboardShortcutsScreen";
  KeyboardShortcutsScreen();

  const std::string& title() const { return title_; }

 private:
  std::string title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 22};
};

}  // namespace vantrel
