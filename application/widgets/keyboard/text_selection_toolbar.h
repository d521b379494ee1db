#pragma once
// The context menu of the application's text fields. Outside Ubuntu Touch (and without the
// built-in keyboard) the field keeps the toolkit's own menu; on Ubuntu Touch an in-app toolbar
// offers Select all, Copy and Paste through a plain-text clipboard.
#include <gtkmm/box.h>
#include <gtkmm/popover.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/widgets/keyboard/keyboard_text_target.h"

namespace Gtk {
class Entry;
class TextView;
}  // namespace Gtk

namespace vantrel {

// Plain text in and out; a read that finds nothing gives nullopt. Never fails towards the caller.
class TextToolbarClipboard {
 public:
  virtual ~TextToolbarClipboard() = default;
  virtual platform::Task<std::optional<std::string>> readText() = 0;
  virtual platform::Task<void> writeText(std::string text) = 0;
};
// The display's clipboard.
TextToolbarClipboard& defaultTextToolbarClipboard();

class VantrelInAppTextToolbar : public Gtk::Popover {
 public:
  VantrelInAppTextToolbar(Gtk::Widget& relativeTo, KeyboardTextTarget& editable, TextToolbarClipboard& clipboard);
  ~VantrelInAppTextToolbar() override;

  // The labels of the buttons offered now, in order.
  std::vector<std::string> buttonLabels() const;
  void selectAll();
  platform::Task<void> copy();
  platform::Task<void> paste();
  // Hides the toolbar (the field's "hide toolbar").
  void hideToolbar();
  bool isShown() const { return shown_; }
  const std::optional<std::string>& clipboardText() const { return clipboardText_; }
  bool clipboardRead() const { return clipboardRead_; }

 private:
  platform::Task<void> loadClipboard();
  void rebuildButtons();

  KeyboardTextTarget& editable_;
  TextToolbarClipboard& clipboard_;
  Gtk::Box box_;
  std::vector<std::unique_ptr<Gtk::Widget>> buttons_;
  std::optional<std::string> clipboardText_;
  bool clipboardRead_ = false;
  bool shown_ = true;
  platform::TaskScope tasks_;
  sigc::connection changed_;
};

// The field's context menu: nullptr where the toolkit's own one serves (not an Ubuntu Touch
// session and the built-in keyboard not in use), else the in-app toolbar for the field.
std::unique_ptr<VantrelInAppTextToolbar> ubuntuTouchEditableContextMenuBuilder(
    Gtk::Widget& context, KeyboardTextTarget& editable, TextToolbarClipboard& clipboard = defaultTextToolbarClipboard());

// Gives a field the builder's menu: a right click (or the menu key) opens the in-app toolbar on
// Ubuntu Touch and the toolkit's own menu elsewhere. The toolbar lives until it closes.
void attachUbuntuTouchEditableContextMenu(Gtk::Entry& entry);
void attachUbuntuTouchEditableContextMenu(Gtk::TextView& view);
// A text field as every screen sets it up: its keyboard type passed through vantrelKeyboardType
// (the system keyboard stays down where the built-in one serves) and the menu above, which also
// opens on a touch long press.
void prepareEditableField(Gtk::Entry& entry, KeyboardType type = KeyboardType::text);
void prepareEditableField(Gtk::TextView& view, KeyboardType type = KeyboardType::multiline);
// The attached toolbar shown for `field` now, or nullptr.
VantrelInAppTextToolbar* shownEditableContextMenu(Gtk::Widget& field);

}  // namespace vantrel
