// The composer on an Ubuntu Touch phone typing with the built-in keyboard, in a real chat page
// against the development server: the keyboard's emoji key and the field's sticker toggle open
// their drawers in the keyboard's room below the input row, filling it; the drawer's keys bring
// the keyboard back or delete; a picked sticker is sent. Screenshots go to
// test-artifacts/composer/.
#include <gtest/gtest.h>

#include <functional>

#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji_setup/emoji_feature.h"
#include "application/core/data/state_inputs.h"
#include "application/core/session/offline_state.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/shell/layout_mode.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "application/widgets/keyboard/keyboard_metrics.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/stickers/sticker_picker_panel.h"
#include "support/pointer_events.h"
#include "tests/application/widgets/emoji/picker_chat_fixture.h"

namespace vantrel {
namespace {

using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// The keyboard key named `name` (its accessible name) under `root`.
VantrelKeyboardKey* keyNamed(Gtk::Widget* root, const std::string& name) {
  if (auto* k = dynamic_cast<VantrelKeyboardKey*>(root); k && k->accessibleName() == name) return k;
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children())
      if (auto* found = keyNamed(child, name)) return found;
  return nullptr;
}

// A phone-sized window in a Lomiri handset session with the built-in keyboard showing.
class ComposerAccessoryZoneGuiTest : public testsupport::PickerChatTest {
 protected:
  void SetUp() override {
    g_setenv("XDG_CURRENT_DESKTOP", "Lomiri", TRUE);
    g_setenv("FORM_FACTOR", "handset", TRUE);
    PickerChatTest::SetUp();
    window_->set_default_size(420, 860);
    EmojiCatalog::resetForTesting();
    FeatureRegistry registry;
    registerEmojiFeature(registry);
  }
  void TearDown() override {
    PickerChatTest::TearDown();
    EmojiCatalog::resetForTesting();
    g_unsetenv("FORM_FACTOR");
    g_unsetenv("XDG_CURRENT_DESKTOP");
  }
  void type(ComposerView& c, const std::string& text) {
    auto buffer = c.field().textView().get_buffer();
    c.field().requestFocus();
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor(text, true);
    buffer->end_user_action();
  }
  // Whether `w` lies wholly below the input row and inside the zone.
  static bool belowTheRow(ComposerView& c, Gtk::Widget& w) {
    int x = 0, y = 0;
    if (!w.translate_coordinates(c, 0, 0, x, y)) return false;
    const auto row = c.field().get_allocation();
    int rx = 0, ry = 0;
    c.field().translate_coordinates(c, 0, 0, rx, ry);
    return y >= ry + row.get_height() && w.get_allocated_height() > 1;
  }
};

TEST_F(ComposerAccessoryZoneGuiTest, TheEmojiDrawerTakesTheKeyboardsPlaceAndItsKeysTypeOrGoBack) {
  ASSERT_TRUE(isUbuntuTouchSession());
  const auto conv = newGroup("phone emoji");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  ASSERT_TRUE(c.usesInAppAccessory());
  // The compact layout has no emoji button; the keyboard's emoji key needs the field's focus.
  EXPECT_FALSE(c.emojiButton().get_visible());
  c.openInAppEmojiAccessory();
  EXPECT_EQ(c.openPanel(), ComposerView::Panel::none);
  type(c, "hi:)");
  ASSERT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); }));
  c.openInAppEmojiAccessory();
  ASSERT_EQ(c.openPanel(), ComposerView::Panel::emoji);
  auto* picker = c.emojiPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->get_parent(), &c.accessoryZone());
  EXPECT_FALSE(c.field().textView().is_focus());  // the keyboard went down with the focus
  ASSERT_TRUE(pumpUntil([&] { return picker->shownState() == "packs"; }, std::chrono::seconds(30)));
  ASSERT_TRUE(painted(*window_));
  EXPECT_TRUE(belowTheRow(c, *picker));
  // It fills the keyboard's room.
  int w = 0, h = 0;
  window_->get_size(w, h);
  const int room = static_cast<int>(resolveComposerAccessoryHeight(h));
  EXPECT_EQ(c.accessoryZone().get_allocated_height(), room);
  EXPECT_EQ(picker->get_allocated_height(), room);
  EXPECT_TRUE(picker->showActionBar());
  shot("composer", "accessory_zone_emoji");

  // Backspace deletes the character before the cursor, then the selection.
  picker->startBackspaceRepeat();
  picker->stopBackspaceRepeat();
  EXPECT_EQ(c.field().value().text, "hi:");
  auto buffer = c.field().textView().get_buffer();
  buffer->select_range(buffer->begin(), buffer->get_iter_at_offset(2));
  picker->startBackspaceRepeat();
  picker->stopBackspaceRepeat();
  EXPECT_EQ(c.field().value().text, ":");

  // The key row has the keyboard's keys; "ABC" closes the drawer and hands the field its focus
  // back, so the keyboard returns.
  auto* abc = keyNamed(picker, "Keyboard");
  ASSERT_NE(abc, nullptr);
  EXPECT_EQ(abc->config().label, "ABC");
  EXPECT_DOUBLE_EQ(abc->config().height, vantrelKeyboardKeyHeight(*picker, InAppKeyboardSize::normal));
  EXPECT_TRUE(keyNamed(picker, "Backspace"));
  // It follows the keyboard's look: the size sets the keys' height.
  picker->setKeyboardLook(InAppKeyboardAppearance::gray, InAppKeyboardSize::compact, {});
  EXPECT_DOUBLE_EQ(abc->config().height, vantrelKeyboardKeyHeight(*picker, InAppKeyboardSize::compact));
  ASSERT_TRUE(painted(*window_));
  GdkWindow* keyWindow = abc->get_window()->gobj();
  testsupport::sendButton(keyWindow, GDK_BUTTON_PRESS, 10, 10);
  testsupport::sendButton(keyWindow, GDK_BUTTON_RELEASE, 10, 10);
  EXPECT_EQ(c.openPanel(), ComposerView::Panel::none);
  EXPECT_EQ(c.emojiPicker(), nullptr);
  EXPECT_FALSE(c.accessoryZone().get_visible());
  ASSERT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); }));
}

TEST_F(ComposerAccessoryZoneGuiTest, TheStickerToggleFillsTheZoneWhileTheFieldIsEmptyAndAPickSends) {
  const auto conv = newGroup("phone stickers");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  ASSERT_TRUE(c.usesInAppAccessory());
  ASSERT_TRUE(c.stickerButton().get_visible());
  EXPECT_EQ(c.stickerButton().get_tooltip_text(), "Stickers");
  // Text in the field takes the toggle away; emptying it brings it back.
  type(c, "x");
  EXPECT_FALSE(c.stickerButton().get_visible());
  c.field().textView().get_buffer()->set_text("");
  EXPECT_TRUE(c.stickerButton().get_visible());

  c.stickerButton().clicked();
  ASSERT_EQ(c.openPanel(), ComposerView::Panel::stickers);
  auto* picker = c.stickerPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->get_parent(), &c.accessoryZone());
  EXPECT_EQ(c.stickerButton().get_tooltip_text(), "Show keyboard");
  // In the keyboard's place the effect toggle is always offered.
  EXPECT_NE(picker->effectToggle(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return !picker->files("all").empty(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(painted(*window_));
  EXPECT_TRUE(belowTheRow(c, *picker));
  int w = 0, h = 0;
  window_->get_size(w, h);
  EXPECT_EQ(picker->get_allocated_height(), static_cast<int>(resolveComposerAccessoryHeight(h)));
  shot("composer", "accessory_zone_stickers");

  const std::string file = picker->files("all").front();
  picker->cell("all", file)->clicked();
  nlohmann::json sent;
  ASSERT_TRUE(pumpUntil([&] { return (sent = newestOfType(conv, "sticker")).is_object(); }));
  EXPECT_NE(sent.dump().find(file), std::string::npos);

  // The toggle again: the keyboard comes back in the drawer's place.
  c.stickerButton().clicked();
  EXPECT_EQ(c.openPanel(), ComposerView::Panel::none);
  EXPECT_EQ(c.stickerPicker(), nullptr);
  EXPECT_FALSE(c.accessoryZone().get_visible());
  ASSERT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); }));
}

// The Send button leaves the typing where it was, so a phone's keyboard never closes at a send:
// its press keeps the field's focus, and an emoji drawer in the keyboard's place or the attach
// panel open at the send closes and the field takes the focus back.
TEST_F(ComposerAccessoryZoneGuiTest, SendKeepsTheFieldsFocusAndClosesTheOpenDrawerOrPanel) {
  const auto conv = newGroup("phone send focus");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  ASSERT_TRUE(c.usesInAppAccessory());
  int focusOuts = 0;
  auto counting = c.field().textView().signal_focus_out_event().connect(
      [&focusOuts](GdkEventFocus*) {
        ++focusOuts;
        return false;
      },
      false);
  auto clickSend = [&] {
    ASSERT_TRUE(pumpUntil([&] { return c.sendButton().get_mapped() && c.sendButton().get_sensitive(); }));
    GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(c.sendButton().gobj()));
    ASSERT_NE(input, nullptr);
    const double x = c.sendButton().get_allocated_width() / 2.0, y = c.sendButton().get_allocated_height() / 2.0;
    testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
  };
  auto arrived = [&](const std::string& text) {
    return pumpUntil([&] {
      const auto m = newestOfType(conv, "text");
      return m.is_object() && m.value("text", "") == text;
    }, std::chrono::seconds(30));
  };

  type(c, "first");
  ASSERT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); }));
  focusOuts = 0;
  clickSend();
  ASSERT_TRUE(arrived("first"));
  EXPECT_EQ(focusOuts, 0) << "the press took the field's focus, and the keyboard with it";
  EXPECT_TRUE(c.field().textView().is_focus());
  EXPECT_EQ(c.field().value().text, "");

  struct Case {
    const char* name;
    std::function<void()> open;
    ComposerView::Panel panel;
  } cases[] = {
      {"emoji drawer",
       [&] {
         c.openInAppEmojiAccessory();
         ASSERT_NE(c.emojiPicker(), nullptr);
         // Its packs load on a worker, which should not outlive the test.
         ASSERT_TRUE(pumpUntil([&] { return c.emojiPicker()->shownState() == "packs"; }, std::chrono::seconds(30)));
       },
       ComposerView::Panel::emoji},
      {"attach panel", [&] { c.attachButton().clicked(); }, ComposerView::Panel::attach},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string text = std::string("with the ") + k.name;
    type(c, text);
    ASSERT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); }));
    k.open();
    ASSERT_EQ(c.openPanel(), k.panel);
    clickSend();
    ASSERT_TRUE(arrived(text));
    EXPECT_EQ(c.openPanel(), ComposerView::Panel::none);
    EXPECT_EQ(c.emojiPicker(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return c.field().textView().is_focus(); })) << "the field never got its focus back";
  }
  counting.disconnect();
}

// In the keyboard's place a sticker picked while the app cannot send still goes to the chat,
// whose outbox sends it once the connection is back.
TEST_F(ComposerAccessoryZoneGuiTest, AStickerPickedInTheKeyboardsPlaceWhileOfflineStillGoesToTheChat) {
  const auto conv = newGroup("phone stickers offline");
  auto& screen = openScreen(conv);
  auto& c = screen.composer();
  ASSERT_TRUE(c.usesInAppAccessory());
  c.stickerButton().clicked();
  auto* picker = c.stickerPicker();
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return !picker->files("all").empty(); }, std::chrono::seconds(30)));
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, true);
  ASSERT_TRUE(pumpUntil([&] { return container_->read(vantrel::cannotSendProvider); }));
  const std::string file = picker->files("all").front();
  picker->cell("all", file)->clicked();
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& m : state(conv).messages)
      if (m.type == "sticker") return true;
    return false;
  }));
  vantrel::setInput(*container_, vantrel::isOfflineInputProvider, false);
  nlohmann::json sent;
  ASSERT_TRUE(pumpUntil([&] { return (sent = newestOfType(conv, "sticker")).is_object(); }, std::chrono::seconds(30)));
  EXPECT_NE(sent.dump().find(file), std::string::npos);
}

}  // namespace
}  // namespace vantrel
