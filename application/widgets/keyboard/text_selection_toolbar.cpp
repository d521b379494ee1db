/*
 * Offers Select all, Copy and Paste on text fields of an Ubuntu Touch session, in a popover that
 * edits the field through a KeyboardTextTarget. attach() hangs one EditableMenu record on the
 * widget and leads the right click, the menu key and a touch long press to the same open step,
 * which builds the adaptor and then the toolbar. Clipboard work runs as coroutines in the task
 * scope, and each looks at shown_ after its wait before it changes anything. Hiding pops the
 * popover down; the closed signal then queues an idle call that frees both.
 */
#include "application/widgets/keyboard/text_selection_toolbar.h"

#include <gtkmm/button.h>
#include <glibmm/main.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/textview.h>

#include <algorithm>

#include "application/core/shell/layout_mode.h"
#include "application/services/clipboard/ubuntu_touch_clipboard.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

// The Lomiri plain-text chain: the display's clipboard, then the command-line tools.
class DisplayClipboard : public TextToolbarClipboard {
 public:
  platform::Task<std::optional<std::string>> readText() override { return UbuntuTouchClipboard::readText(); }
  platform::Task<void> writeText(std::string text) override { return UbuntuTouchClipboard::writeText(std::move(text)); }
};

}  // namespace

TextToolbarClipboard& defaultTextToolbarClipboard() {
  // Built on the first call and kept until the program ends, so a toolbar may hold the reference
  // for its whole life.
  static DisplayClipboard clipboard;
  return clipboard;
}

VantrelInAppTextToolbar::VantrelInAppTextToolbar(Gtk::Widget& relativeTo, KeyboardTextTarget& editable,
                                                 TextToolbarClipboard& clipboard)
    : editable_(editable), clipboard_(clipboard), box_(Gtk::ORIENTATION_HORIZONTAL, 2) {
  set_relative_to(relativeTo);
  // A modal popover would grab the input; this one leaves the keyboard focus with the field being
  // edited.
  set_modal(false);
  set_transitions_enabled(false);
  set_position(Gtk::POS_TOP);
  get_style_context()->add_class("vantrel-text-toolbar");
  // Next to the selection, where the toolkit's own toolbar would stand.
  const auto v = editable_.value();
  // Base and extent may run backwards, so the smaller one is the left edge: base 7 and extent 3
  // point at 3. Without a valid selection the end of the text is used.
  const int at = v.hasValidSelection() ? std::min(v.selectionBase, v.selectionExtent) : static_cast<int>(v.text.size());
  if (const auto rect = editable_.caretRect(at)) set_pointing_to(*rect);
  add(box_);
  rebuildButtons();
  box_.show();
  changed_ = editable_.connectChanged([this] { rebuildButtons(); });
  tasks_.spawn([this]() -> platform::Task<void> { return loadClipboard(); });
}

// The change handler captures this, and the target outlives the toolbar, so the connection has to
// go first.
VantrelInAppTextToolbar::~VantrelInAppTextToolbar() { changed_.disconnect(); }

platform::Task<void> VantrelInAppTextToolbar::loadClipboard() {
  auto text = co_await platform::guarded(tasks_, clipboard_.readText());
  if (!shown_) co_return;
  clipboardText_ = std::move(text);
  // Tells a clipboard that was read and found empty from one not read yet; clipboardText_ is
  // nullopt in both cases.
  clipboardRead_ = true;
  rebuildButtons();
}

std::vector<std::string> VantrelInAppTextToolbar::buttonLabels() const {
  const auto v = editable_.value();
  std::vector<std::string> labels;
  // With "abc" and a bare caret all three labels appear; once a range is selected Select all goes;
  // an empty field offers Paste alone. Paste does not wait for the clipboard read.
  if (!v.text.empty() && (!v.hasValidSelection() || v.isCollapsed())) labels.emplace_back("Select all");
  // A masked field keeps its text to itself, as the toolkit's own menu does.
  if (!v.text.empty() && !editable_.hidesText()) labels.emplace_back("Copy");
  labels.emplace_back("Paste");
  return labels;
}

void VantrelInAppTextToolbar::rebuildButtons() {
  for (auto& b : buttons_) box_.remove(*b);
  buttons_.clear();
  for (const auto& label : buttonLabels()) {
    auto button = std::make_unique<Gtk::Button>(label);
    button->set_relief(Gtk::RELIEF_NONE);
    // A button that took the focus on a click would take it away from the field.
    button->set_can_focus(false);
    if (label == "Select all") {
      button->signal_clicked().connect([this] { selectAll(); });
    } else if (label == "Copy") {
      button->signal_clicked().connect([this] { tasks_.spawn(copy()); });
    } else {
      button->signal_clicked().connect([this] { tasks_.spawn(paste()); });
    }
    box_.pack_start(*button, Gtk::PACK_SHRINK);
    button->show();
    buttons_.push_back(std::move(button));
  }
}

void VantrelInAppTextToolbar::selectAll() {
  auto v = editable_.value();
  if (v.text.empty()) return;
  v.selectionBase = 0;
  // Positions count UTF-16 units, the same units in which copy() and paste() cut the text.
  v.selectionExtent = static_cast<int>(v.text.size());
  editable_.applyUserEdit(v, "toolbar");
  rebuildButtons();
}

platform::Task<void> VantrelInAppTextToolbar::copy() {
  const auto v = editable_.value();
  if (v.text.empty() || editable_.hidesText()) co_return;
  std::u16string text = v.text;
  // Without a selected range the whole text is copied. In "hello", base 4 and extent 1 become
  // start 1 and end 4, which gives "ell". Clamping keeps substr() within the text if the positions
  // lie outside it.
  if (v.hasValidSelection() && !v.isCollapsed()) {
    const int length = static_cast<int>(v.text.size());
    const int start = std::clamp(std::min(v.selectionBase, v.selectionExtent), 0, length);
    const int end = std::clamp(std::max(v.selectionBase, v.selectionExtent), 0, length);
    text = v.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }
  if (text.empty()) co_return;
  const std::string utf8 = keyboardUtf8(text);
  co_await platform::guarded(tasks_, clipboard_.writeText(utf8));
  if (!shown_) co_return;
  // Remembered so that paste() still has this text when a later read gives nothing.
  clipboardText_ = utf8;
  clipboardRead_ = true;
  hideToolbar();
}

platform::Task<void> VantrelInAppTextToolbar::paste() {
  auto read = co_await platform::guarded(tasks_, clipboard_.readText());
  // A fresh read comes first, as another program may have changed the clipboard since the toolbar
  // opened; the remembered text only fills in for a missing one.
  if (!read) read = clipboardText_;
  if (!shown_) co_return;
  if (read && !read->empty()) {
    auto v = editable_.value();
    const int length = static_cast<int>(v.text.size());
    // Without a valid selection the text goes in at the end. Pasting "XY" over positions 1 to 4 of
    // "hello" gives "hXYo", with the caret at 1 + 2 = 3.
    int start = length, end = length;
    if (v.hasValidSelection()) {
      start = std::clamp(std::min(v.selectionBase, v.selectionExtent), 0, length);
      end = std::clamp(std::max(v.selectionBase, v.selectionExtent), 0, length);
    }
    const auto inserted = keyboardUtf16(*read);
    v.text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), inserted);
    editable_.applyUserEdit(KeyboardTextValue::collapsed(v.text, start + static_cast<int>(inserted.size())), "toolbar");
    hideToolbar();
    co_return;
  }
  // Nothing to insert: the toolbar stays open and records the result.
  clipboardText_ = read;
  clipboardRead_ = true;
  rebuildButtons();
}

void VantrelInAppTextToolbar::hideToolbar() {
  // Cleared before the popdown, so isShown() is false at once and a coroutine still waiting stops
  // when it resumes.
  shown_ = false;
  popdown();
}

// Outside Ubuntu Touch the built-in keyboard never serves, so the session alone decides.
std::unique_ptr<VantrelInAppTextToolbar> ubuntuTouchEditableContextMenuBuilder(Gtk::Widget& context,
                                                                               KeyboardTextTarget& editable,
                                                                               TextToolbarClipboard& clipboard) {
  if (!isUbuntuTouchSession()) return nullptr;
  return std::make_unique<VantrelInAppTextToolbar>(context, editable, clipboard);
}

namespace {

constexpr const char* kMenuKey = "vantrel-editable-menu";

// One field's open toolbar and the adaptor it works through.
struct EditableMenu {
  // Declared before the toolbar, which refers to it: members are destroyed in reverse order, so
  // the toolbar goes first, as in close().
  std::unique_ptr<KeyboardTextTarget> target;
  std::unique_ptr<VantrelInAppTextToolbar> toolbar;
  Glib::RefPtr<Gtk::GestureLongPress> longPress;
  sigc::connection closeIdle;
  ~EditableMenu() { closeIdle.disconnect(); }
  void close() {
    closeIdle.disconnect();
    toolbar.reset();
    target.reset();
  }
};

template <class Field, class Target>
void attach(Field& field) {
  auto* menu = new EditableMenu;
  // The widget owns the record through its object data and deletes it when it is finalized, so the
  // handlers below can capture the bare pointer.
  g_object_set_data_full(G_OBJECT(field.gobj()), kMenuKey, menu, [](gpointer p) { delete static_cast<EditableMenu*>(p); });
  auto open = [&field, menu] {
    // Already open: the event counts as handled and no second toolbar is built.
    if (menu->toolbar) return true;
    menu->target = std::make_unique<Target>(field);
    menu->toolbar = ubuntuTouchEditableContextMenuBuilder(field, *menu->target);
    if (!menu->toolbar) {
      menu->target.reset();
      return false;
    }
    // Closed (hidden by an action or dismissed): released once its signal has returned.
    menu->toolbar->signal_closed().connect([menu] {
      menu->closeIdle = Glib::signal_idle().connect([menu] {
        menu->close();
        return false;
      });
    });
    menu->toolbar->popup();
    return true;
  };
  // Connected ahead of the field's default handler. Returning true stops the toolkit's menu; when
  // open() returns false the press goes on and that menu appears.
  field.signal_button_press_event().connect(
      [open](GdkEventButton* e) { return e->type == GDK_BUTTON_PRESS && e->button == 3 && open(); }, false);
  field.signal_popup_menu().connect([open] { return open(); }, false);
  // A finger has no secondary button: holding it on the field opens the same menu. Seen before
  // the field's own gestures, which would otherwise start a selection drag.
  field.add_events(Gdk::TOUCH_MASK);
  menu->longPress = Gtk::GestureLongPress::create(field);
  menu->longPress->set_touch_only(true);
  menu->longPress->set_propagation_phase(Gtk::PHASE_CAPTURE);
  // Captured as a plain pointer: a RefPtr inside the gesture's own handler would keep the gesture
  // alive for good. The touch is claimed only if a toolbar opened.
  menu->longPress->signal_pressed().connect([gesture = menu->longPress.operator->(), open](double, double) {
    if (open()) gesture->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
  });
  field.signal_unmap().connect([menu] { menu->close(); });
}

}  // namespace

void attachUbuntuTouchEditableContextMenu(Gtk::Entry& entry) { attach<Gtk::Entry, EntryTextTarget>(entry); }
void attachUbuntuTouchEditableContextMenu(Gtk::TextView& view) { attach<Gtk::TextView, TextViewTextTarget>(view); }

namespace {
// Number fields keep their own type: the built-in keyboard then opens on its numeric page.
KeyboardType fieldType(KeyboardType type) {
  switch (type) {
    case KeyboardType::phone:
    case KeyboardType::number:
    case KeyboardType::signedNumber:
    case KeyboardType::decimalNumber: return type;
    default: return vantrelKeyboardType(type);
  }
}
}  // namespace

void prepareEditableField(Gtk::Entry& entry, KeyboardType type) {
  applyKeyboardType(GTK_WIDGET(entry.gobj()), fieldType(type));
  attachUbuntuTouchEditableContextMenu(entry);
}

void prepareEditableField(Gtk::TextView& view, KeyboardType type) {
  applyKeyboardType(GTK_WIDGET(view.gobj()), fieldType(type));
  attachUbuntuTouchEditableContextMenu(view);
}

VantrelInAppTextToolbar* shownEditableContextMenu(Gtk::Widget& field) {
  auto* menu = static_cast<EditableMenu*>(g_object_get_data(G_OBJECT(field.gobj()), kMenuKey));
  // A toolbar that is hidden but still waiting for its idle release counts as not shown.
  return menu && menu->toolbar && menu->toolbar->isShown() ? menu->toolbar.get() : nullptr;
}

}  // namespace vantrel
