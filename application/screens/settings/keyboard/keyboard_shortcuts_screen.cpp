/*
 * Builds a read-only list of key combinations from a table held in the code. The constructor walks
 * the groups of keyboardShortcutGroups() and turns each into a card of rows under a section
 * heading, then puts the list in a scroller inside the page frame. A new shortcut needs only a new
 * table entry, since rows and dividers come from the loops.
 */
#include "application/screens/settings/keyboard/keyboard_shortcuts_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "application/l10n/app_localizations.h"
#include "application/screens/settings/kit/settings_page_scaffold.h"
#include "application/screens/settings/kit/settings_section.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

// The class names here must match those that shortcutRow() adds to its labels, or the rules no
// longer reach them.
void installShortcutStyles() {
  installStyleSheetOnce(R"css(
    .shortcut-description { font-size: 14px; font-weight: 500; color: #2E2A45; }
    .shortcut-keys {
      font-size: 12px; font-weight: 700; color: #7C6FF0;
      background-color: alpha(#7C6FF0, 0.10);
      border: 1px solid alpha(#7C6FF0, 0.35);
      border-radius: 8px;
      padding: 3px 9px;
    }
  )css");
}

// Description on the left, the key combination in a chip on the right.
Gtk::Widget* shortcutRow(const KeyboardShortcut& s) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_name("ShortcutRow");
  row->set_margin_start(16);
  row->set_margin_end(16);
  row->set_margin_top(12);
  row->set_margin_bottom(12);
  auto* description = Gtk::make_managed<Gtk::Label>(s.description);
  description->get_style_context()->add_class("shortcut-description");
  description->set_xalign(0);
  description->set_line_wrap(true);
  row->pack_start(*description, Gtk::PACK_EXPAND_WIDGET);
  auto* keys = Gtk::make_managed<Gtk::Label>(s.keys);
  keys->set_name("ShortcutKeys");
  keys->get_style_context()->add_class("shortcut-keys");
  keys->set_valign(Gtk::ALIGN_CENTER);
  row->pack_end(*keys, Gtk::PACK_SHRINK);
  return row;
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Each entry gives the keys first and the description second, while the row shows them the other
// way round.
const std::vector<KeyboardShortcutGroup>& keyboardShortcutGroups() {
  static const std::vector<KeyboardShortcutGroup> groups{
      {"Composer",
       {{"Enter", "Send message"},
        {"Shift + Enter", "New line"},
        {"Ctrl + B", "Bold"},
        {"Ctrl + I", "Italic"},
        {"Ctrl + Shift + X", "Strikethrough"},
        {"Ctrl + Shift + M", "Monospace"},
        {"Ctrl + V", "Paste image or text"}}},
      {"Chat", {{"Esc", "Cancel reply / edit"}, {"Right-click", "Message actions"}, {"?", "Show this cheat sheet"}}},
      {"Media viewer", {{"Esc", "Close viewer"}, {"\u2190 / \u2192", "Previous / next item"}}},
  };
  return groups;
}

KeyboardShortcutsScreen::KeyboardShortcutsScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name(std::string(kPageType));
  installShortcutStyles();
  title_ = AppLocalizations::of().isHungarian() ? "Billentyűparancsok" : "Keyboard shortcuts";
  for (const auto& group : keyboardShortcutGroups()) {
    auto* card = Gtk::make_managed<SettingsCard>();
    for (std::size_t i = 0; i < group.shortcuts.size(); ++i) {
      // Dividers go between rows, not before the first: the seven Composer rows get six.
      if (i > 0) card->addDivider();
      card->addRow(*shortcutRow(group.shortcuts[i]));
    }
    list_.pack_start(*Gtk::make_managed<SettingsSection>(group.title, *card), Gtk::PACK_SHRINK);
  }
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_top(8);
  list_.set_margin_bottom(24);
  // No sideways scrolling: a long description wraps within the page width instead.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  pack_start(*Gtk::make_managed<SettingsPageScaffold>(title_, scroller_), Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

}  // namespace vantrel
