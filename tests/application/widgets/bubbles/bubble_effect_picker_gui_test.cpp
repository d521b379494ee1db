// The bubble-effect sheet and the three ways into it on a real chat page against the devserver:
// a sent message's "Add animation", Control+Enter and a long press on Send in the composer, and
// the sticker panel's effect toggle. The chosen effect must reach the server's message.
#include <gtest/gtest.h>

#include <glib-object.h>

#include "application/screens/chat/chat_message_rows.h"
#include "application/widgets/bubbles/bubble_effect_picker.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/stickers/sticker_picker_panel.h"
#include "tests/application/widgets/emoji/picker_chat_fixture.h"

namespace vantrel {
namespace {

using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// Each preview waits out its stagger, climbs evenly from 0 to 1, holds 1 for the rest and starts
// again. Shake's period is 2180 + 700 = 2880 ms, so at 2879 ms it still holds 1, at 2880 ms it is
// back at 0, and 3425 ms lies 545 ms into the second loop: 545 / 2180 = 0.25.
TEST(BubbleEffectPreview, LoopsWithStaggerAndRest) {
  struct Case {
    BubbleEffect effect;
    // Counted from the common start, stagger included. Sight at 179 ms is therefore still 0, and
    // slap at 360 + 2720 + 1010 ms stands 1010 / 2020 into its second loop.
    std::int64_t elapsedMs;
    double value;
  };
  // shake 2180 ms, sight 2360 ms from 180 ms, slap 2020 ms from 360 ms; 700 ms rest each.
  const std::vector<Case> cases = {
      {BubbleEffect::shake, 0, 0},           {BubbleEffect::shake, 1090, 0.5},
      {BubbleEffect::shake, 2180, 1},        {BubbleEffect::shake, 2879, 1},
      {BubbleEffect::shake, 2880, 0},        {BubbleEffect::shake, 2880 + 545, 0.25},
      {BubbleEffect::sight, 179, 0},         {BubbleEffect::sight, 180 + 1180, 0.5},
      {BubbleEffect::sight, 180 + 3060, 0},  {BubbleEffect::slap, 360, 0},
      {BubbleEffect::slap, 360 + 2720 + 1010, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(bubbleEffectPreviewValue(c.effect, c.elapsedMs), c.value)
        << bubbleEffectWireName(c.effect) << " at " << c.elapsedMs << " ms";
  }
}

class BubbleEffectPickerGuiTest : public testsupport::PickerChatTest {
 protected:
  // A timeout is recorded as a non-fatal failure and the result is then null, so callers assert on
  // the pointer before they use it.
  BubbleEffectPickerPanel* waitForSheet() {
    EXPECT_TRUE(pumpUntil([] { return BubbleEffectPickerPanel::shown() != nullptr; }));
    return BubbleEffectPickerPanel::shown();
  }
  // The idle pump runs only after the panel is gone, so follow-up work of the closing is done
  // before the caller looks at the server or the bubble.
  bool sheetGone() {
    return pumpUntil([] { return BubbleEffectPickerPanel::shown() == nullptr; }) && pumpUntilIdle();
  }
  // Walks the card's widget tree depth first and keeps the first label whose text is not empty;
  // later labels leave it alone. A card without such a label gives an empty string.
  std::string labelOf(Gtk::Button& card) {
    std::string out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
      if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && out.empty()) out = l->get_text();
      if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : c->get_children()) walk(*child);
    };
    walk(card);
    return out;
  }
  // Looks the row up again on every poll, because the list may not have built it yet. The pointer
  // is reset on each try, so a timeout returns null and not a stale bubble.
  MessageBubbleRow* bubbleOf(ChatScreen& screen, const std::string& id) {
    MessageBubbleRow* bubble = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      auto* w = screen.list().rowOf(id);
      auto* row = w ? chatMessageRowOf(*w) : nullptr;
      bubble = row ? &row->bubble() : nullptr;
      return bubble != nullptr;
    }));
    return bubble;
  }
};

TEST_F(BubbleEffectPickerGuiTest, AddAnimationSetsTheChosenEffectAndDismissingChangesNothing) {
  const auto conv = newGroup("effects");
  auto& screen = openScreen(conv);
  screen.composer().field().setValue({"watch this", 0, 0});
  screen.composer().controller().onEnter(ComposerController::EnterKind::plain);
  ASSERT_TRUE(pumpUntil([&] { return !newestOfType(conv, "text").is_null(); }));
  const std::string id = newestOfType(conv, "text")["id"];
  EXPECT_TRUE(newestOfType(conv, "text")["bubbleEffect"].is_null());
  auto* bubble = bubbleOf(screen, id);
  ASSERT_NE(bubble, nullptr);

  // Goes through the bubble's own menu, so it also checks that the entry is offered. The message
  // is copied first, which keeps it valid for choose() even if the row is bound again. Without the
  // entry it returns false.
  auto addAnimation = [&] {
    const Message m = *bubble->input().message;
    for (const auto& e : bubble->menuFor(m, false))
      if (e.action == MessageAction::addAnimation) return bubble->choose(e, m), true;
    return false;
  };
  ASSERT_TRUE(addAnimation());
  auto* sheet = waitForSheet();
  ASSERT_NE(sheet, nullptr);
  // Title, hint and the cards in their order.
  EXPECT_EQ(labelOf(sheet->card(BubbleEffect::shake)), "Shake");
  EXPECT_EQ(labelOf(sheet->card(BubbleEffect::sight)), "Sight");
  EXPECT_EQ(labelOf(sheet->card(BubbleEffect::slap)), "Slap");
  // The previews play: the shake tile moves while the slap tile still waits its stagger.
  ASSERT_TRUE(pumpUntil([&] { return sheet->tile(BubbleEffect::shake).value() > 0.02; }));
  shot("bubbles", "bubble_effect_picker");
  closeAppBottomSheet();
  ASSERT_TRUE(sheetGone());
  ASSERT_TRUE(pumpUntilIdle());
  // Checked after the loop has gone idle, so an effect sent by the dismissal would have had its
  // chance to arrive.
  EXPECT_TRUE(newestOfType(conv, "text")["bubbleEffect"].is_null());

  ASSERT_TRUE(addAnimation());
  // The first panel went away with its sheet, so the pointer has to be fetched again.
  sheet = waitForSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->card(BubbleEffect::slap).clicked();
  ASSERT_TRUE(sheetGone());
  // value() gives null while the field is absent, so the poll goes on comparing until the effect
  // is there.
  ASSERT_TRUE(pumpUntil([&] { return newestOfType(conv, "text").value("bubbleEffect", nlohmann::json()) == "slap"; }));
  // The server's copy and the bubble's copy change separately, so the row's own message is waited
  // for as well.
  ASSERT_TRUE(pumpUntil([&] { return bubble->input().message->bubbleEffect == std::optional<std::string>("slap"); }));
}

TEST_F(BubbleEffectPickerGuiTest, TheComposerSendsWithThePickedEffect) {
  const auto conv = newGroup("effect sends");
  auto& screen = openScreen(conv);
  auto& composer = screen.composer();

  // Control+Enter, dismissed: nothing is sent and the text stays.
  composer.field().setValue({"not yet", 0, 0});
  composer.controller().onEnter(ComposerController::EnterKind::control);
  ASSERT_NE(waitForSheet(), nullptr);
  closeAppBottomSheet();
  ASSERT_TRUE(sheetGone());
  EXPECT_TRUE(newestOfType(conv, "text").is_null());
  EXPECT_EQ(composer.field().value().text, "not yet");

  // Control+Enter, then sight.
  composer.controller().onEnter(ComposerController::EnterKind::control);
  auto* sheet = waitForSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->card(BubbleEffect::sight).clicked();
  ASSERT_TRUE(pumpUntil([&] { return !newestOfType(conv, "text").is_null(); }));
  // The text was not typed again: what goes out is the draft that survived the dismissed sheet.
  EXPECT_EQ(newestOfType(conv, "text")["text"], "not yet");
  EXPECT_EQ(newestOfType(conv, "text")["bubbleEffect"], "sight");
  ASSERT_TRUE(sheetGone());

  // A long press on Send, then shake; the release that ends the press sends nothing more.
  ASSERT_TRUE(pumpUntil([&] { return composer.field().value().text.empty() && composer.sendButton().get_sensitive(); }));
  composer.field().setValue({"held send", 0, 0});
  // Emitting the gesture's signal stands in for holding a pointer down; the two numbers are the
  // press position inside the widget.
  g_signal_emit_by_name(composer.sendLongPress()->gobj(), "pressed", 4.0, 4.0);
  // The click that the button's release would produce. It must neither send the draft nor disturb
  // the sheet that the press opens.
  composer.sendButton().clicked();
  sheet = waitForSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->card(BubbleEffect::shake).clicked();
  // A text from the earlier send already exists, so waiting for a non-null message would end at
  // once; the wait compares the text.
  ASSERT_TRUE(pumpUntil([&] { return newestOfType(conv, "text")["text"] == "held send"; }));
  EXPECT_EQ(newestOfType(conv, "text")["bubbleEffect"], "shake");
  ASSERT_TRUE(sheetGone());
  // Each matching message adds 1. Two are expected, "not yet" and "held send"; a third would mean
  // that the release sent the draft too.
  int texts = 0;
  for (const auto& m : serverMessages(conv)) texts += m.value("type", "") == "text";
  EXPECT_EQ(texts, 2);
}

TEST_F(BubbleEffectPickerGuiTest, TheStickerToggleAsksForAnEffectFirst) {
  const auto conv = newGroup("sticker effects");
  auto& screen = openScreen(conv);
  screen.composer().stickerButton().clicked();
  auto* picker = screen.composer().stickerPicker();
  ASSERT_NE(picker, nullptr);
  // The sticker files arrive some time after the panel opens, and the cell clicked below exists
  // only once they are listed.
  ASSERT_TRUE(pumpUntil([&] { return !picker->files("all").empty(); }));
  ASSERT_NE(picker->effectToggle(), nullptr);
  // Must come before the sticker is clicked: with the toggle on, that click opens the effect sheet
  // and the choice there sends the sticker.
  picker->effectToggle()->clicked();
  picker->cell("all", "owl.webp")->clicked();
  auto* sheet = waitForSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->card(BubbleEffect::slap).clicked();
  ASSERT_TRUE(pumpUntil([&] { return !newestOfType(conv, "sticker").is_null(); }));
  EXPECT_EQ(newestOfType(conv, "sticker")["bubbleEffect"], "slap");
  ASSERT_TRUE(sheetGone());
}

}  // namespace
}  // namespace vantrel
