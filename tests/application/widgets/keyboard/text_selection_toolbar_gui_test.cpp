// The text toolbar of Ubuntu Touch fields against the display's real clipboard (the suite's
// name makes it take turns with the other clipboard tests).
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>

#include <memory>

#include "application/widgets/composer/composer_text_field.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

// Exercises the text toolbar on a real Gtk::Entry and, in one test, on the composer's field. Tests
// that build the toolbar directly seed the clipboard with setClipboard(), pass a text value to
// open(), press buttons by label with click(), then read back the field, the selection and the
// clipboard. The later ones leave toolbar_ empty, send raw GDK press or touch events and find the
// toolbar through shownEditableContextMenu(). Clipboard reads and hiding finish on the main loop,
// so the tests pump before they check such results.
class TextToolbarClipboardGuiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    entry_ = Gtk::make_managed<Gtk::Entry>();
    window_->add(*entry_);
    window_->show_all();
    ASSERT_TRUE(testsupport::pumpUntilPainted(*entry_));
    target_ = std::make_unique<EntryTextTarget>(*entry_);
  }
  // The toolbar was built from both the entry and the target, and the target from the entry, so
  // they go in that order before the base class tears down.
  void TearDown() override {
    toolbar_.reset();
    target_.reset();
    GuiTest::TearDown();
  }
  void setClipboard(const std::string& text) {
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(text);
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }
  // wait_for_text() runs the main loop until the text arrives, so other pending handlers may run
  // inside this call.
  std::string clipboard() { return Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text(); }
  // Opens the toolbar for the field's value and waits for its first clipboard read.
  VantrelInAppTextToolbar& open(const KeyboardTextValue& value) {
    target_->setValue(value);
    // The new toolbar is built before the assignment destroys the old one; a reference returned by
    // an earlier open() ends here.
    toolbar_ = ubuntuTouchEditableContextMenuBuilder(*entry_, *target_);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(toolbar_);
    toolbar_->popup();
    EXPECT_TRUE(pumpUntilDone([&] { return toolbar_->clipboardRead(); }));
    return *toolbar_;
  }
  // Looks the button up afresh for each press, since the set of buttons changes with the
  // selection.
  void click(const std::string& label) {
    auto* button = testsupport::buttonLabelled(toolbar_.get(), label);
    ASSERT_TRUE(button) << label;
    button->clicked();
  }
  std::string text() { return entry_->get_text(); }

  // Set as a member, the environment is in place before SetUp() runs; declared first, it also
  // outlasts the toolbar and the target.
  testsupport::ScopedEnvironment session_{testsupport::ubuntuTouchSessionVariables(), {{"FORM_FACTOR", "handset"}}};
  // Managed, so the window it was added to owns it.
  Gtk::Entry* entry_ = nullptr;
  std::unique_ptr<EntryTextTarget> target_;
  std::unique_ptr<VantrelInAppTextToolbar> toolbar_;
};

}  // namespace

TEST_F(TextToolbarClipboardGuiTest, ButtonsFollowTheFieldsValue) {
  setClipboard("x");
  EXPECT_EQ(open({}).buttonLabels(), (std::vector<std::string>{"Paste"})) << "an empty field";
  // Dropped here so that the second toolbar is built with no earlier one still alive.
  toolbar_.reset();
  auto& toolbar = open(KeyboardTextValue::collapsed(u"hello", 2));
  EXPECT_EQ(toolbar.buttonLabels(), (std::vector<std::string>{"Select all", "Copy", "Paste"}));
  click("Select all");
  EXPECT_TRUE(toolbar.isShown()) << "the toolbar stays open";
  const auto v = target_->value();
  // The caret at 2 became a selection from 0 to 5, the length of "hello".
  EXPECT_EQ(std::pair(v.selectionBase, v.selectionExtent), std::pair(0, 5));
  EXPECT_EQ(toolbar.buttonLabels(), (std::vector<std::string>{"Copy", "Paste"}));
  EXPECT_TRUE(testsupport::buttonLabelled(&toolbar, "Copy"));
  EXPECT_FALSE(testsupport::buttonLabelled(&toolbar, "Select all"));
}

// A caret at 2 in "hello" selects nothing, so the whole text is copied. In "hello world" the base
// 11 lies after the extent 6, a selection made backwards, and the copy still takes characters 6 to
// 11, "world".
TEST_F(TextToolbarClipboardGuiTest, CopyTakesTheSelectionOrTheWholeText) {
  struct Case {
    KeyboardTextValue value;
    std::string copied;
  } cases[] = {{KeyboardTextValue::collapsed(u"hello", 2), "hello"},
               {{.text = u"hello world", .selectionBase = 11, .selectionExtent = 6}, "world"}};
  for (const auto& c : cases) {
    // A known other text, so the clipboard of the case before cannot pass for this one's copy.
    setClipboard("old");
    auto& toolbar = open(c.value);
    click("Copy");
    // Copying hides the toolbar, so the hiding is the sign that the clipboard can be checked. The
    // object itself lives on in toolbar_ and can still be asked for its text.
    ASSERT_TRUE(pumpUntilDone([&] { return !toolbar.isShown(); }));
    EXPECT_EQ(clipboard(), c.copied);
    EXPECT_EQ(toolbar.clipboardText(), c.copied);
  }
}

TEST_F(TextToolbarClipboardGuiTest, APasswordIsNeverCopied) {
  setClipboard("old");
  entry_->set_visibility(false);
  auto& toolbar = open(KeyboardTextValue::collapsed(u"secret", 6));
  EXPECT_EQ(toolbar.buttonLabels(), (std::vector<std::string>{"Select all", "Paste"}));
  // With no Copy button to press, copy() is called directly and run to its end: the refusal must
  // sit in the action too, not just in the list of buttons.
  platform::blockOn(toolbar.copy());
  EXPECT_EQ(clipboard(), "old");
  EXPECT_TRUE(toolbar.isShown());
}

TEST_F(TextToolbarClipboardGuiTest, PasteReplacesTheSelectionAndPutsTheCaretAfterIt) {
  setClipboard("big");
  // Characters 2 to 7 are "small". Pasting the three letters of "big" there puts the caret at 2 +
  // 3 = 5, with base and extent equal.
  auto& toolbar = open({.text = u"a small cat", .selectionBase = 2, .selectionExtent = 7});
  click("Paste");
  ASSERT_TRUE(pumpUntilDone([&] { return !toolbar.isShown(); }));
  EXPECT_EQ(text(), "a big cat");
  const auto v = target_->value();
  EXPECT_EQ(std::pair(v.selectionBase, v.selectionExtent), std::pair(5, 5));
}

TEST_F(TextToolbarClipboardGuiTest, PasteOfAnEmptyClipboardKeepsTheFieldAndTheToolbar) {
  setClipboard("");
  auto& toolbar = open(KeyboardTextValue::collapsed(u"keep", 4));
  click("Paste");
  // open() has already waited for one clipboard read, so the condition below could hold before the
  // click had any effect; this pump lets the click's work run first.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  ASSERT_TRUE(pumpUntilDone([&] { return toolbar.clipboardRead() && !toolbar.clipboardText(); }));
  EXPECT_EQ(text(), "keep");
  // Only a paste that inserted something hides the toolbar.
  EXPECT_TRUE(toolbar.isShown());
}

TEST_F(TextToolbarClipboardGuiTest, OutsideUbuntuTouchTheFieldKeepsItsOwnMenu) {
  // Overrides the fixture's handset session for this test; the builder then answers with null,
  // which its callers must expect.
  testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
  EXPECT_EQ(ubuntuTouchEditableContextMenuBuilder(*entry_, *target_), nullptr);
}

// A field given the builder opens the toolbar on a right click on Ubuntu Touch, and it goes
// away once an action hid it; on a desktop the click is left to the toolkit's own menu.
TEST_F(TextToolbarClipboardGuiTest, RightClickOpensTheAttachedToolbar) {
  attachUbuntuTouchEditableContextMenu(*entry_);
  entry_->set_text("hello");
  // An entry takes its input on a GdkWindow of its own, so the event has to name that one and not
  // the toplevel's.
  GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(entry_->gobj()));
  ASSERT_TRUE(input);
  auto rightClick = [&] {
    auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* e = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free() drops a reference to the window, so the event must be given its own.
    e->button.window = GDK_WINDOW(g_object_ref(input));
    e->button.button = 3;
    e->button.x = 10, e->button.y = 10, e->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_pointer(seat));
    // Handlers run inside this call, which is why the toolbar can be looked up right after the
    // click; only its showing and painting need pumping.
    gtk_main_do_event(e);
    gdk_event_free(e);
  };
  rightClick();
  auto* toolbar = shownEditableContextMenu(*entry_);
  ASSERT_TRUE(toolbar);
  ASSERT_TRUE(pumpUntilDone([&] { return toolbar->get_visible(); }));
  ASSERT_TRUE(testsupport::pumpUntilPainted(*toolbar));
  EXPECT_TRUE(testsupport::saveDrawing(*toolbar, testsupport::artifactDir("keyboard"), "text_toolbar"));
  auto* copy = testsupport::buttonLabelled(toolbar, "Copy");
  ASSERT_TRUE(copy);
  copy->clicked();
  // The field lets go of its toolbar after the hiding, so the toolbar and copy pointers are not
  // used past this wait.
  ASSERT_TRUE(pumpUntilDone([&] { return shownEditableContextMenu(*entry_) == nullptr; }));
  EXPECT_EQ(clipboard(), "hello");
  {
    // The field stays attached while the session changes, which shows that the choice of menu is
    // made at each click and not when attaching.
    testsupport::ScopedEnvironment desktop(testsupport::ubuntuTouchSessionVariables(), {});
    rightClick();
    EXPECT_EQ(shownEditableContextMenu(*entry_), nullptr);
    ASSERT_TRUE(testsupport::pumpUntilIdle());
  }
}

// The composer's field carries the same menu.
TEST_F(TextToolbarClipboardGuiTest, TheComposerFieldOpensTheToolbar) {
  // A window holds a single child, so the fixture's entry must leave before the composer's field
  // goes in.
  window_->remove();
  auto* field = Gtk::make_managed<ComposerTextField>();
  window_->add(*field);
  window_->show_all();
  ASSERT_TRUE(testsupport::pumpUntilPainted(field->textView()));
  field->textView().get_buffer()->set_text("draft");
  // A text view receives presses on its text window, which exists only once the view is realized,
  // hence the wait for painting above.
  GdkWindow* input = field->textView().get_window(Gtk::TEXT_WINDOW_TEXT)->gobj();
  GdkEvent* e = gdk_event_new(GDK_BUTTON_PRESS);
  e->button.window = GDK_WINDOW(g_object_ref(input));
  e->button.button = 3;
  e->button.x = 5, e->button.y = 5, e->button.time = GDK_CURRENT_TIME;
  gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(e);
  gdk_event_free(e);
  // Nothing is attached in this test: the field brought the menu itself.
  auto* toolbar = shownEditableContextMenu(field->textView());
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->buttonLabels(), (std::vector<std::string>{"Select all", "Copy", "Paste"}));
}

// Every screen's field is set up the same way: its type through the keyboard rule, and the menu,
// which a finger opens by holding it on the field.
TEST_F(TextToolbarClipboardGuiTest, APreparedFieldKeepsTheSystemKeyboardAwayAndOpensOnATouchLongPress) {
  prepareEditableField(*entry_, KeyboardType::email);
  // Not armed: the built-in keyboard serves, so the field asks for no system keyboard.
  EXPECT_EQ(keyboardTypeOf(GTK_WIDGET(entry_->gobj())), KeyboardType::none);
  auto* number = Gtk::make_managed<Gtk::Entry>();
  prepareEditableField(*number, KeyboardType::number);
  EXPECT_EQ(keyboardTypeOf(GTK_WIDGET(number->gobj())), KeyboardType::number) << "a number field keeps its page";
  entry_->set_text("hello");
  GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(entry_->gobj()));
  ASSERT_TRUE(input);
  auto touch = [&](GdkEventType type) {
    auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* e = gdk_event_new(type);
    e->touch.window = GDK_WINDOW(g_object_ref(input));
    // GTK tells touches apart by this pointer, so the begin and the end must carry the same one.
    e->touch.sequence = reinterpret_cast<GdkEventSequence*>(GINT_TO_POINTER(7));
    e->touch.x = 10, e->touch.y = 10, e->touch.time = GDK_CURRENT_TIME;
    e->touch.emulating_pointer = TRUE;
    gdk_event_set_device(e, gdk_seat_get_pointer(seat));
    gdk_event_set_source_device(e, gdk_seat_get_pointer(seat));
    gtk_main_do_event(e);
    gdk_event_free(e);
  };
  touch(GDK_TOUCH_BEGIN);
  EXPECT_EQ(shownEditableContextMenu(*entry_), nullptr) << "a touch opens nothing before it is held";
  // The long press fires from a timer on the main loop while the touch is still down, so the end
  // may only be sent after this wait.
  ASSERT_TRUE(pumpUntilDone([&] { return shownEditableContextMenu(*entry_) != nullptr; })) << "the long press opened nothing";
  touch(GDK_TOUCH_END);
  // Looked up again, since the toolbar must survive the lifting of the finger.
  auto* toolbar = shownEditableContextMenu(*entry_);
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->buttonLabels(), (std::vector<std::string>{"Select all", "Copy", "Paste"}));
  // Hiding without any action must also make the field drop its toolbar.
  toolbar->hideToolbar();
  ASSERT_TRUE(pumpUntilDone([&] { return shownEditableContextMenu(*entry_) == nullptr; }));
}
