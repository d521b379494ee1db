// Every shortcut of the cheat sheet, as key events the window gets from the keyboard, on a real
// chat page against the development server: the composer's keys, Escape on a reply and an edit,
// the right button on a bubble, "?" outside and inside a text field, and the gallery's keys.
// The sheet itself is saved to test-artifacts/chat/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "application/core/shell/app_navigation.h"
#include "application/features.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/chat/chat_screen.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/screens/settings/keyboard/keyboard_shortcuts_screen.h"
#include "application/widgets/composer/composer_view.h"
#include "application/widgets/shell/modal_layer.h"
#include "support/key_events.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::pressKey;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

// A press and release of the right button at (x, y) of `window`.
void rightClick(GdkWindow* window, double x, double y) {
  // The event gets the seat's pointer as its device, because a bare gdk_event_new carries none and
  // GTK code that asks an event for its device would get null.
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    // The reference belongs to the event: gdk_event_free drops it again, so without the extra ref
    // each click would take one away from the window.
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.button = 3;
    e->button.x = x;
    e->button.y = y;
    e->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_pointer(seat));
    // Dispatches straight away instead of queueing, so the handlers have run when rightClick
    // returns; what they schedule still needs pumping.
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
}

// Searches depth first and stops at the first label whose whole text matches; a longer label that
// merely contains the text does not count.
bool holdsLabel(Gtk::Widget& w, const std::string& text) {
  if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == text) return true;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children())
      if (holdsLabel(*child, text)) return true;
  return false;
}

// Null both when the navigator is empty and when another kind of page is on top, so a test for
// nullptr means "not this page", not "no page".
template <class P>
P* topPage() {
  auto* top = vantrel::appNavigator().top();
  return top ? dynamic_cast<P*>(top->widget) : nullptr;
}

class ChatKeyboardShortcutsGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatKeyboardShortcutsGuiTest() : ChatPageTest(1280, 760) {}

  // The base runs first because the navigator stack is built on its host_; the features are
  // registered before any page is shown.
  void SetUp() override {
    ChatPageTest::SetUp();
    vantrel::ensureFeaturesRegistered();
    pages_ = std::make_unique<testsupport::chatpage::NavigatorStack>(*host_, "ChatShortcutsHome");
  }
  // Also has to clean up after a failed ASSERT, which leaves the test body early with a menu or a
  // page still open. The layer goes first, then the navigator stack, then the chat screen, and the
  // base fixture last.
  void TearDown() override {
    if (vantrel::ModalLayer::top()) vantrel::ModalLayer::closeTop({});
    pages_.reset();
    if (screen_) {
      // The screen may already have lost its parent when the stack went, so it is detached only if
      // it still has one, and then deleted here.
      if (auto* parent = screen_->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*screen_);
      delete screen_;
      screen_ = nullptr;
    }
    ChatPageTest::TearDown();
  }

  // The screen goes into the navigator's stack rather than directly into the host, so that pages
  // such as the cheat sheet and the gallery can open over it and leave it again. It returns once
  // the window has painted, but single rows may still be missing, so callers wait for the bubbles
  // they need.
  vantrel::ChatScreen& showChat(const std::string& conv) {
    open(conv);
    screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
    pages_->stack().add(*screen_, "chat");
    pages_->stack().set_visible_child(*screen_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    return *screen_;
  }

  // A 320 x 240 picture of one colour sent by the peer; the message's id.
  std::string peerSendsPicture(const std::string& conv, guint32 rgba) {
    // Three channels without alpha: of an rgba such as 0xD03020FF the pixels keep D0, 30 and 20,
    // and the last byte has no effect.
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 320, 240);
    pb->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "png", nullptr, nullptr));
    // The PNG holds zero bytes, so its length has to travel with it; the base64 text is an
    // ordinary C string. Both buffers are ours to free, after the call has copied the text.
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    const std::string url =
        server_->call("POST", "/api/dev/media-picture", {{"base64", std::string(b64)}, {"contentType", "image/png"}})["url"];
    g_free(b64);
    g_free(buffer);
    const json media = {{"url", url}, {"mimeType", "image/png"}, {"name", "pic.png"}, {"width", 320}, {"height", 240}};
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", "image"}, {"media", media}}}});
    return ack["message"]["id"].get<std::string>();
  }

  // The point is in the bubble's own coordinates, from the layout at its current width. No value
  // means the row is absent or not yet allocated, as GTK gives a widget a width of 1 before its
  // first layout.
  std::optional<std::array<double, 2>> hitCentre(const std::string& id, vantrel::BubbleHit::Kind kind) {
    auto* b = bubbleOf(id);
    if (!b || b->get_allocated_width() <= 1) return std::nullopt;
    const auto plan = b->layoutAt(b->get_allocated_width());
    for (const auto& h : plan->hits)
      if (h.kind == kind) return std::array<double, 2>{h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2};
    // Without a hit of the wanted kind the middle of the bubble serves, so a plain text row still
    // gives a point to click.
    return std::array<double, 2>{b->get_allocated_width() / 2.0, b->get_allocated_height() / 2.0};
  }

  vantrel::ComposerTextField& field() { return screen_->composer().field(); }
  // Sets the value directly, without key events, and takes the focus so the next key press lands
  // in the text view. Offsets count characters, not bytes: "word" with 0 and 4 is wholly selected,
  // while the default -1 puts the caret at the end, 7 for "ship it".
  void typeInto(const std::string& text, int base = -1, int extent = -1) {
    field().textView().grab_focus();
    const int end = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
    field().setValue({text, base < 0 ? end : base, extent < 0 ? end : extent});
  }
  std::string fieldText() { return field().value().text; }

  std::unique_ptr<testsupport::chatpage::NavigatorStack> pages_;
};

TEST_F(ChatKeyboardShortcutsGuiTest, EveryShortcutOfTheCheatSheetDoesWhatItSays) {
  signIn();
  const auto conv = newGroup("shortcuts");
  const auto theirs = peerSays(conv, "their words");
  peerSendsPicture(conv, 0xD03020FF);
  const auto blue = peerSendsPicture(conv, 0x2050D0FF);
  const auto last = peerSays(conv, "after the pictures");
  auto& screen = showChat(conv);
  // Later steps dereference these rows and the messages behind them, so the test stops here if one
  // never appears.
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(last) && bubbleOf(theirs) && bubbleOf(blue); }));
  std::optional<vantrel::ComposerPreviewRequest> previewed;
  // Stands in for the preview page: it keeps the request for the paste case to inspect and answers
  // with no result, as if the preview had been dismissed.
  screen.composer().setPreviewOpener([&](vantrel::ComposerPreviewRequest r) -> platform::Task<std::optional<vantrel::ComposerPreviewResult>> {
    previewed = std::move(r);
    co_return std::nullopt;
  });
  // Looked up afresh at each use, since the message list changes as messages arrive and a kept
  // pointer could go stale.
  auto byText = [&](const std::string& text) -> const vantrel::Message* {
    for (const auto& m : state(conv).messages)
      if (m.text && *m.text == text) return &m;
    return nullptr;
  };
  auto clipboard = Gtk::Clipboard::get();

  // One row of the table: arrange prepares the composer, the key is pressed, then effect is polled
  // until it holds. As effect can run many times, it must only read.
  struct Case {
    const char* shortcut;
    std::function<void()> arrange;
    guint keyval;
    guint state;
    std::function<bool()> effect;
  };
  // The cases share one chat and run in order: the edit case needs the "ship it" message that the
  // first case sent. With Shift held the keyvals are the capitals X and M, as a keyboard would
  // deliver them.
  const std::vector<Case> cases{
      {"Enter sends", [&] { typeInto("ship it"); }, GDK_KEY_Return, 0,
       [&] { return serverCountWithText(conv, "ship it") == 1 && fieldText().empty() && byText("ship it"); }},
      {"Shift + Enter is a new line", [&] { typeInto("first"); }, GDK_KEY_Return, GDK_SHIFT_MASK,
       [&] { return fieldText() == "first\n" && serverCountWithText(conv, "first") == 0; }},
      {"Ctrl + B", [&] { typeInto("word", 0, 4); }, GDK_KEY_b, GDK_CONTROL_MASK, [&] { return fieldText() == "*word*"; }},
      {"Ctrl + I", [&] { typeInto("word", 0, 4); }, GDK_KEY_i, GDK_CONTROL_MASK, [&] { return fieldText() == "_word_"; }},
      {"Ctrl + Shift + X", [&] { typeInto("word", 0, 4); }, GDK_KEY_X, GDK_CONTROL_MASK | GDK_SHIFT_MASK,
       [&] { return fieldText() == "~word~"; }},
      {"Ctrl + Shift + M", [&] { typeInto("word", 0, 4); }, GDK_KEY_M, GDK_CONTROL_MASK | GDK_SHIFT_MASK,
       [&] { return fieldText() == "`word`"; }},
      {"Ctrl + V pastes text",
       [&] {
         typeInto("");
         clipboard->set_text("pasted words");
       },
       GDK_KEY_v, GDK_CONTROL_MASK, [&] { return fieldText() == "pasted words"; }},
      {"Ctrl + V pastes a picture",
       [&] {
         typeInto("");
         auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
         pb->fill(0x30A050FF);
         // Replaces the text the previous case left on the clipboard, so the same key now has a
         // picture to paste.
         clipboard->set_image(pb);
       },
       GDK_KEY_v, GDK_CONTROL_MASK, [&] { return previewed.has_value() && !previewed->video && fieldText().empty(); }},
      {"Esc cancels a reply",
       [&] {
         typeInto("");
         screen.controller().setReplyTo(*byText("their words"));
       },
       GDK_KEY_Escape, 0, [&] { return !screen.controller().replyTo() && screen.get_mapped(); }},
      {"Esc cancels an edit",
       [&] {
         screen.runMessageAction(vantrel::ChatScreen::MessageAction::edit, byText("ship it")->id);
         // Escape has to reach the composer, so the focus is put there after the edit has begun.
         field().textView().grab_focus();
       },
       GDK_KEY_Escape, 0,
       [&] { return !screen.controller().editing() && fieldText().empty() && screen.get_mapped(); }},
      {"? in the composer is typed", [&] { typeInto("why"); }, GDK_KEY_question, GDK_SHIFT_MASK,
       [&] { return fieldText() == "why?" && topPage<vantrel::KeyboardShortcutsScreen>() == nullptr; }},
      {"? elsewhere shows the cheat sheet",
       [&] {
         typeInto("");
         // With no focused text field the key is left to the window; otherwise "?" would be typed
         // as in the case before.
         window_->unset_focus();
       },
       GDK_KEY_question, GDK_SHIFT_MASK, [&] { return topPage<vantrel::KeyboardShortcutsScreen>() != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortcut);
    // A request left from an earlier paste would satisfy the picture case before its key had any
    // effect.
    previewed.reset();
    c.arrange();
    // Lets the focus and value changes settle first, so the key meets the arranged state.
    ASSERT_TRUE(pumpUntilIdle());
    pressKey(*window_, c.keyval, c.state);
    EXPECT_TRUE(pumpUntilDone(c.effect)) << "field: \"" << fieldText() << "\"";
    // Asks for the page as well as the key, because the "?" typed into the composer opens none.
    // The sheet must be gone before the next step, or it would stay above the chat.
    if (c.keyval == GDK_KEY_question && topPage<vantrel::KeyboardShortcutsScreen>()) {
      testsupport::chatpage::screenshot(*window_, "chat", "keyboard_shortcuts_sheet");
      vantrel::popAppRoute(vantrel::appNavigator());
      ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::KeyboardShortcutsScreen>() == nullptr; }));
    }
    // Text such as "first\n" must not leak into the next case.
    field().setValue({"", 0, 0});
  }

  // Right-click on a bubble: the message's actions.
  {
    SCOPED_TRACE("Right-click");
    const auto at = hitCentre(theirs, vantrel::BubbleHit::link);
    ASSERT_TRUE(at);
    // The event has to name the window that takes this bubble's input, since the click's
    // coordinates are relative to it.
    GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(bubbleOf(theirs)->gobj()));
    ASSERT_TRUE(input);
    rightClick(input, (*at)[0], (*at)[1]);
    EXPECT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() != nullptr; }));
    vantrel::ModalLayer::closeTop({});
    ASSERT_TRUE(pumpUntilDone([] { return vantrel::ModalLayer::top() == nullptr; }));
  }

  // The gallery: Right and Left step, Esc closes.
  {
    SCOPED_TRACE("Media viewer");
    // The two pictures are one mosaic on the newer one's row.
    std::optional<std::array<double, 2>> tile;
    // Accepts a mosaic's first tile or a single picture's media area, and keeps polling until the
    // row is laid out and has one of them.
    ASSERT_TRUE(pumpUntilDone([&] {
      auto* b = bubbleOf(blue);
      if (!b || b->get_allocated_width() <= 1) return false;
      for (const auto& h : b->layoutAt(b->get_allocated_width())->hits)
        if ((h.kind == vantrel::BubbleHit::tile && h.index == 0) || h.kind == vantrel::BubbleHit::media)
          tile = std::array<double, 2>{h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2};
      return tile.has_value();
    }));
    auto* bubble = bubbleOf(blue);
    ASSERT_TRUE(bubble->activateAt((*tile)[0], (*tile)[1]));
    ASSERT_TRUE(pumpUntilDone([] { return topPage<vantrel::MediaGalleryScreen>() != nullptr; }));
    // Valid while the gallery is open. After Escape the page may be destroyed, so the last check
    // asks the navigator instead of this pointer.
    auto* gallery = topPage<vantrel::MediaGalleryScreen>();
    ASSERT_TRUE(pumpUntilPainted(*gallery));
    ASSERT_EQ(gallery->count(), 2u);
    const std::size_t first = gallery->index();
    // Either picture may open first, so the direction follows the index: from 0 Right leads to 1
    // and Left returns, from 1 Left leads to 0 and Right returns.
    const guint forward = first == 0 ? GDK_KEY_Right : GDK_KEY_Left, back = first == 0 ? GDK_KEY_Left : GDK_KEY_Right;
    pressKey(*window_, forward);
    EXPECT_TRUE(pumpUntilDone([&] { return gallery->index() != first; }));
    pressKey(*window_, back);
    EXPECT_TRUE(pumpUntilDone([&] { return gallery->index() == first; }));
    pressKey(*window_, GDK_KEY_Escape);
    EXPECT_TRUE(pumpUntilDone([] { return topPage<vantrel::MediaGalleryScreen>() == nullptr; }));
  }
}

// The sheet's table and title: only the title follows the language.
TEST_F(ChatKeyboardShortcutsGuiTest, TheCheatSheetListsThreeGroupsInEnglishUnderATranslatedTitle) {
  const auto& groups = vantrel::keyboardShortcutGroups();
  // Stops the test before the fixed indexes below could read past the end.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].title, "Composer");
  EXPECT_EQ(groups[0].shortcuts.size(), 7u);
  EXPECT_EQ(groups[1].title, "Chat");
  EXPECT_EQ(groups[1].shortcuts.at(2).keys, "?");
  EXPECT_EQ(groups[1].shortcuts.at(2).description, "Show this cheat sheet");
  EXPECT_EQ(groups[2].title, "Media viewer");
  EXPECT_EQ(groups[2].shortcuts.at(1).keys, "\u2190 / \u2192");
  auto& language = platform::state::notifierOf(*container_, vantrel::appLanguageProvider);
  for (const auto lang : {vantrel::AppLanguage::en, vantrel::AppLanguage::hu}) {
    // Set before the sheet is built, so each pass checks a new sheet made under that language.
    language.hydrate(lang);
    vantrel::KeyboardShortcutsScreen sheet;
    EXPECT_EQ(sheet.title(), lang == vantrel::AppLanguage::hu ? "Billentyűparancsok" : "Keyboard shortcuts");
    EXPECT_TRUE(holdsLabel(sheet, "Composer"));
    EXPECT_TRUE(holdsLabel(sheet, "Ctrl + Shift + M"));
  }
  // The loop ends on Hungarian, so English is put back.
  language.hydrate(vantrel::AppLanguage::en);
}

}  // namespace
