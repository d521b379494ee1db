// The emoji drawer in a real chat page: packs as titled grids of still thumbnails, a pick writes
// the emoji at the cursor, the send carries animated-emoji tokens, and the recent row moves only
// after the drawer closed.
#include <gtest/gtest.h>

#include <functional>

#include "application/core/chat/composer/composer_emoji.h"
#include "application/core/chat/emoji/emoji_history.h"
#include "application/core/chat/emoji_setup/emoji_feature.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/shell/feature_registry.h"
#include "application/widgets/emoji/emoji_drawer_thumb.h"
#include "application/widgets/emoji/emoji_grid.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "application/widgets/emoji/inline_emoji_preview_text.h"
#include "application/widgets/emoji/once_lottie_emoji.h"
#include "tests/application/widgets/emoji/picker_chat_fixture.h"

namespace vantrel {
namespace {

using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// Whether every drawer thumb under `root` satisfies `ok`.
bool allThumbs(Gtk::Widget& root, const std::function<bool(EmojiDrawerThumb&)>& ok) {
  if (auto* t = dynamic_cast<EmojiDrawerThumb*>(&root); t && !ok(*t)) return false;
  if (auto* c = dynamic_cast<Gtk::Container*>(&root))
    for (auto* child : c->get_children())
      if (!allThumbs(*child, ok)) return false;
  return true;
}

void collectThumbs(Gtk::Widget& root, std::vector<EmojiDrawerThumb*>& out) {
  if (auto* t = dynamic_cast<EmojiDrawerThumb*>(&root)) out.push_back(t);
  if (auto* c = dynamic_cast<Gtk::Container*>(&root))
    for (auto* child : c->get_children()) collectThumbs(*child, out);
}

Gtk::ScrolledWindow* scrollOf(Gtk::Widget& root) {
  if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(&root)) return s;
  if (auto* c = dynamic_cast<Gtk::Container*>(&root))
    for (auto* child : c->get_children())
      if (auto* s = scrollOf(*child)) return s;
  return nullptr;
}

EmojiDrawerThumb* thumbOf(Gtk::Button* cell) {
  return cell ? dynamic_cast<EmojiDrawerThumb*>(cell->get_child()) : nullptr;
}

class EmojiPickerGuiTest : public testsupport::PickerChatTest {
 protected:
  void SetUp() override {
    PickerChatTest::SetUp();
    EmojiCatalog::resetForTesting();
    // The composer's send path upgrades unicode emoji through the installed catalogue.
    FeatureRegistry registry;
    registerEmojiFeature(registry);
  }
  void TearDown() override {
    PickerChatTest::TearDown();
    setComposerEmojiCatalog(nullptr);
    EmojiCatalog::resetForTesting();
  }
  EmojiPickerPanel& openPicker(ChatScreen& screen) {
    screen.composer().emojiButton().clicked();
    EXPECT_NE(screen.composer().emojiPicker(), nullptr);
    auto& picker = *screen.composer().emojiPicker();
    EXPECT_TRUE(pumpUntil([&] { return picker.shownState() == "packs"; }, std::chrono::seconds(30)));
    return picker;
  }
  void type(ChatScreen& screen, const std::string& text) {
    auto buffer = screen.composer().field().textView().get_buffer();
    screen.composer().field().requestFocus();
    buffer->begin_user_action();
    buffer->insert_interactive_at_cursor(text, true);
    buffer->end_user_action();
  }
  nlohmann::json sentText(const std::string& conv, const std::string& text) {
    nlohmann::json found;
    EXPECT_TRUE(pumpUntil([&] {
      for (const auto& m : serverMessages(conv))
        if (m.value("text", "") == text) found = m;
      return found.is_object();
    })) << text;
    return found;
  }
};

TEST_F(EmojiPickerGuiTest, PicksWriteAtTheCursorAndSendAsAnimatedEmojiTokens) {
  const auto conv = newGroup("emoji");
  auto& screen = openScreen(conv);
  auto& picker = openPicker(screen);
  // No history yet: the six packs in table order under their own titles.
  EXPECT_EQ(picker.headings(), (std::vector<std::string>{"Yellow heads", "Hearts & hands", "Animals & nature",
                                                         "Food & drink", "Celebrations", "Flags"}));
  // 1280 px less the margins: the widest grid.
  EXPECT_TRUE(pumpUntil([&] { return picker.columnCount() == 8; })) << picker.columnCount();
  auto* smile = picker.cell("yellow_heads", "smile");
  ASSERT_NE(thumbOf(smile), nullptr);
  // The shipped stills pass the still test, so the grid draws pictures, not animations.
  ASSERT_TRUE(pumpUntil([&] { return thumbOf(smile)->stillTested(); }));
  EXPECT_TRUE(thumbOf(smile)->showsStill());
  EXPECT_TRUE(thumbOf(picker.cell("flags", "flag-hungary")) != nullptr);
  shot("emoji", "emoji_picker_1280x720");

  // A typed emoji goes as the token of its animated one, and one newer than the packs (the
  // phoenix) as typed; the picked one is its character in the field and its token on the wire.
  const std::string party = "\xF0\x9F\x8E\x89", grin = "\xF0\x9F\x98\x81";
  const std::string phoenix = "\xF0\x9F\x90\xA6\xE2\x80\x8D\xF0\x9F\x94\xA5";
  type(screen, "hi " + party + " " + phoenix + " ");
  picker.cell("yellow_heads", "grin")->clicked();
  EXPECT_EQ(screen.composer().field().value().text, "hi " + party + " " + phoenix + " " + grin);
  platform::blockOn(screen.composer().controller().sendText());
  const auto text = sentText(conv, "hi :party-popper: " + phoenix + " :grin:");
  ASSERT_TRUE(text.is_object());
  ASSERT_TRUE(pumpUntil([&] { return rowShown(text["id"].get<std::string>()); }));

  // An emoji alone is an animated-emoji message.
  picker.cell("celebrations", "party-popper")->clicked();
  picker.cell("yellow_heads", "smile")->clicked();
  platform::blockOn(screen.composer().controller().sendText());
  const auto alone = sentText(conv, ":party-popper::smile:");
  ASSERT_TRUE(alone.is_object());
  EXPECT_TRUE(EmojiCatalog::isAnimatedEmojiOnlyText(alone["text"].get<std::string>()));
  ASSERT_TRUE(pumpUntil([&] { return rowShown(alone["id"].get<std::string>()); }));
  // Still open: the recent row has not appeared.
  EXPECT_EQ(picker.headings().front(), "Yellow heads");
  shot("emoji", "emoji_sent_1280x720");

  // Closed and opened again: the picks, newest first.
  screen.composer().closePanel();
  ASSERT_TRUE(pumpUntilIdle());
  auto& again = openPicker(screen);
  EXPECT_EQ(again.headings().front(), "Recently used emojis");
  EXPECT_NE(again.cell("recent", "smile"), nullptr);
  EXPECT_NE(again.cell("recent", "party-popper"), nullptr);
  EXPECT_NE(again.cell("recent", "grin"), nullptr);
  const auto& published = container_->read(emojiHistoryProvider).items;
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[0].id, "smile");
  EXPECT_EQ(published[1].id, "party-popper");
  EXPECT_EQ(published[2].id, "grin");
  shot("emoji", "emoji_picker_recent_1280x720");
}

TEST_F(EmojiPickerGuiTest, ClosingWithoutPicksPublishesNothing) {
  const auto conv = newGroup("emoji quiet");
  auto& screen = openScreen(conv);
  int published = 0;
  platform::state::WatchScope watch(*container_);
  watch.listen(emojiHistoryProvider, [&](const auto*, const auto&) { ++published; });
  openPicker(screen);
  screen.composer().closePanel();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(published, 0);
}

TEST_F(EmojiPickerGuiTest, NarrowPanelsHaveFiveColumnsAndTheLottieFallbackRests) {
  // The drawer alone in a window 244 px wide: 228 px for the grids, floor(230 / 46) = 5 columns.
  const auto conv = newGroup("emoji narrow");
  open(conv);
  std::vector<std::string> picked;
  Gtk::Window narrow;
  narrow.set_default_size(244, 400);
  EmojiPickerPanel panel(*container_, {.pick = [&](const AnimatedEmojiRef& e) { picked.push_back(e.id); }});
  narrow.add(panel);
  narrow.show_all();
  ASSERT_TRUE(pumpUntil([&] { return panel.shownState() == "packs" && panel.columnCount() > 0; }));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(panel.columnCount(), 5);
  panel.cell("flags", "chequered-flag")->clicked();
  EXPECT_EQ(picked, std::vector<std::string>{"chequered-flag"});
  EXPECT_FALSE(panel.showActionBar());  // not a Lomiri session
  narrow.remove();

  // A thumb without a still (no ".json" to derive one from) shows the composition's rest frame.
  EmojiDrawerThumb thumb("assets/emoji/yellow_heads/smile", 44);
  EXPECT_TRUE(thumb.stillTested());
  EXPECT_FALSE(thumb.showsStill());
  // The message emoji plays once when shown and then rests; a click plays it again.
  auto* box = Gtk::make_managed<Gtk::Box>();
  host_->add(*box);
  OnceLottieEmoji once("assets/emoji/yellow_heads/smile.json", 64);
  ASSERT_TRUE(once.loaded());
  box->pack_start(once, Gtk::PACK_SHRINK);
  window_->show_all();
  ASSERT_TRUE(pumpUntil([&] { return once.get_mapped(); }));
  EXPECT_TRUE(once.playing());
  ASSERT_TRUE(pumpUntil([&] { return !once.playing(); }));
  EXPECT_DOUBLE_EQ(once.progress(), once.restProgress());
  once.play();
  EXPECT_TRUE(once.playing());
  EXPECT_DOUBLE_EQ(once.progress(), 0.0);
  box->remove(once);

  // One-line previews: emoji-only texts as a row of thumbs, others as text with thumbs inside.
  InlineEmojiPreviewText only(":smile::grin:");
  EXPECT_TRUE(only.emojiOnly());
  EXPECT_EQ(only.thumbCount(), 2);
  InlineEmojiPreviewText mixed("*Hi* :party-popper: see you :nope:");
  EXPECT_FALSE(mixed.emojiOnly());
  EXPECT_EQ(mixed.thumbCount(), 1);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column->set_margin_start(20);
  column->set_margin_top(20);
  column->pack_start(only, Gtk::PACK_SHRINK);
  column->pack_start(mixed, Gtk::PACK_SHRINK);
  box->pack_start(*column, Gtk::PACK_SHRINK);
  window_->show_all();
  shot("emoji", "inline_emoji_previews");
  column->remove(only);
  column->remove(mixed);
  host_->remove();
  delete box;
}

// The packs hold thousands of emoji: the drawer makes the cells near its view, and a scroll to any
// place (here the end, the last flags and symbols) finds that place filled with pictures.
TEST_F(EmojiPickerGuiTest, WhereverTheDrawerScrollsItsCellsShowTheirEmoji) {
  const auto conv = newGroup("emoji scroll");
  open(conv);
  Gtk::Window window;
  window.set_default_size(420, EmojiPickerPanel::kHeight);
  EmojiPickerPanel panel(*container_, {.pick = [](const AnimatedEmojiRef&) {}});
  window.add(panel);
  window.show_all();
  ASSERT_TRUE(pumpUntil([&] { return panel.shownState() == "packs" && panel.columnCount() > 0; }));
  ASSERT_TRUE(painted(window));
  std::size_t total = 0;
  for (const auto& p : EmojiCatalog::loadedPacks()) total += p.emojis.size();
  std::vector<EmojiDrawerThumb*> made;
  collectThumbs(window, made);
  EXPECT_LT(made.size() * 10, total);  // the first screens, not every emoji
  auto* scroll = scrollOf(panel);
  ASSERT_NE(scroll, nullptr);
  auto adjustment = scroll->get_vadjustment();
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  // The view's rows are made and their thumbs have found their stills (or rest frames).
  auto inView = [&] {
    std::vector<EmojiDrawerThumb*> all;
    collectThumbs(window, all);
    std::vector<EmojiDrawerThumb*> shown;
    for (auto* t : all) {
      int x = 0, y = 0;
      if (t->get_mapped() && t->translate_coordinates(*scroll, 0, 0, x, y) && y >= 0 &&
          y + EmojiGrid::kCell <= scroll->get_allocated_height())
        shown.push_back(t);
    }
    return shown;
  };
  ASSERT_TRUE(pumpUntil([&] {
    const auto shown = inView();
    if (shown.size() < static_cast<std::size_t>(panel.columnCount()) * 4) return false;
    for (auto* t : shown)
      if (!t->stillTested()) return false;
    return painted(window);
  }));
  testsupport::chatpage::screenshot(window, "emoji", "emoji_picker_scrolled_to_the_end");
  window.remove();
}

// The drawer alone at a fixed size, light and dark, against its reference pictures: the packs'
// stills come from the bundled assets and no history is kept, so nothing in it moves.
TEST_F(EmojiPickerGuiTest, TheComposersDrawerTakesAndFollowsTheBuiltInKeyboardsLook) {
  auto& appearance = platform::state::notifierOf(*container_, inAppKeyboardAppearanceProvider);
  auto& size = platform::state::notifierOf(*container_, inAppKeyboardSizeProvider);
  const auto appearanceBefore = appearance.state();
  const auto sizeBefore = size.state();
  appearance.hydrate(InAppKeyboardAppearance::gray);
  size.hydrate(InAppKeyboardSize::mini);
  const auto conv = newGroup("emoji keyboard look");
  auto& screen = openScreen(conv);
  auto& picker = openPicker(screen);
  // Made with the look in force, then each change reaches the open drawer.
  EXPECT_EQ(picker.keyboardAppearance(), InAppKeyboardAppearance::gray);
  EXPECT_EQ(picker.keyboardSize(), InAppKeyboardSize::mini);
  appearance.hydrate(InAppKeyboardAppearance::white);
  size.hydrate(InAppKeyboardSize::normal);
  EXPECT_TRUE(pumpUntil([&] { return picker.keyboardAppearance() == InAppKeyboardAppearance::white; }));
  EXPECT_EQ(picker.keyboardSize(), InAppKeyboardSize::normal);
  shot("emoji", "emoji_drawer_white_keyboard_look");
  appearance.hydrate(appearanceBefore);
  size.hydrate(sizeBefore);
}

TEST_F(EmojiPickerGuiTest, TheDrawerLooksLikeItsReferenceInLightAndDark) {
  const auto conv = newGroup("emoji looks");
  open(conv);
  for (const bool dark : {false, true}) {
    if (dark)
      AppTheme::dark().apply();
    else
      AppTheme::light(false).apply();
    Gtk::Window window;
    window.set_default_size(420, EmojiPickerPanel::kHeight);
    EmojiPickerPanel panel(*container_, {.pick = [](const AnimatedEmojiRef&) {}});
    window.add(panel);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return panel.shownState() == "packs" && panel.columnCount() > 0; }));
    // Every thumb on screen has found its still (or settled on the rest frame).
    ASSERT_TRUE(pumpUntil([&] {
      if (!painted(window)) return false;
      return allThumbs(window, [](EmojiDrawerThumb& t) { return t.stillTested(); });
    }));
    ASSERT_TRUE(painted(window));
    EXPECT_TRUE(testsupport::looksLikeReference(window, "tests/application/widgets/emoji/reference", "emoji",
                                                dark ? "emoji_picker_dark" : "emoji_picker_light"));
    window.remove();
  }
  AppTheme::light(false).apply();
}

}  // namespace
}  // namespace vantrel
