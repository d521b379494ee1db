// The sticker panel in a real chat page against the devserver's packs: the grid in natural
// order, a click sends at 150 px, the size sheet sends at the chosen size, the touch drag maths
// and the bubble-effect routing on the panel itself, and the recent grid that moves only after
// the panel closed.
#include <gtest/gtest.h>

#include "application/core/chat/emoji/emoji_history.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/stats_providers.h"
#include "application/core/transport/api_client.h"
#include "application/screens/chat/chat_message_rows.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/shell/modal_layer.h"
#include "application/widgets/stickers/sticker_image_view.h"
#include "application/widgets/stickers/sticker_picker_panel.h"
#include "application/widgets/stickers/sticker_size_panel.h"
#include "tests/application/widgets/emoji/picker_chat_fixture.h"

namespace vantrel {
namespace {

using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;

// Gives null for a null cell and for a cell whose child is some other widget. The loading loops
// below read through the result at once, so they rely on cell() finding a picture for the names
// that files() lists.
StickerImageView* imageOf(Gtk::Button* cell) { return cell ? dynamic_cast<StickerImageView*>(cell->get_child()) : nullptr; }

// Adds sticker helpers to the shared chat fixture. What was sent is read back from the server's
// messages rather than from the panel, so a click is tested through the whole send.
class StickerPickerGuiTest : public testsupport::PickerChatTest {
 protected:
  // Clicks the composer's button, then pumps until the packs have arrived, so that cells can be
  // looked up straight after. The checks are EXPECT_ because gtest's ASSERT_ macros return without
  // a value, which a function returning a reference cannot do. After closePanel() call this again
  // instead of keeping the old reference.
  StickerPickerPanel& openPicker(ChatScreen& screen) {
    screen.composer().stickerButton().clicked();
    EXPECT_NE(screen.composer().stickerPicker(), nullptr);
    auto& picker = *screen.composer().stickerPicker();
    EXPECT_TRUE(pumpUntil([&] { return !picker.files("all").empty(); }));
    return picker;
  }
  // The sticker messages on the server, oldest first.
  std::vector<nlohmann::json> stickers(const std::string& conv) {
    std::vector<nlohmann::json> out;
    // value() falls back to an empty string, so a message without a type is skipped instead of
    // throwing.
    for (const auto& m : serverMessages(conv))
      if (m.value("type", "") == "sticker") out.push_back(m);
    return out;
  }
  // A reference built by hand, with its optional fields left empty. Tests that need a size set it
  // on their own copy.
  StickerRef ref(const std::string& pack, const std::string& file) {
    return StickerRef{pack, file, "/api/stickers/files/" + pack + "/" + file, std::nullopt, std::nullopt};
  }
};

TEST_F(StickerPickerGuiTest, AClickSendsAt150AndTheRecentGridMovesAfterClosing) {
  const auto conv = newGroup("stickers");
  auto& screen = openScreen(conv);
  auto& picker = openPicker(screen);
  EXPECT_EQ(picker.headings(), std::vector<std::string>{"All stickers"});
  // Natural order of the files across packs.
  EXPECT_EQ(picker.files("all"), (std::vector<std::string>{"nap.webp", "owl.webp", "robin.webp"}));
  EXPECT_EQ(picker.columnCount(), 6);
  // The packs' file names arrive before their pictures, so a second wait is needed or the
  // screenshot could show empty cells.
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& f : picker.files("all"))
      if (!imageOf(picker.cell("all", f))->loaded()) return false;
    return true;
  }));
  shot("stickers", "sticker_picker_1280x720");

  picker.cell("all", "robin.webp")->clicked();
  // The click returns before the server has the message, hence the polling.
  ASSERT_TRUE(pumpUntil([&] { return stickers(conv).size() == 1; }));
  const auto sent = stickers(conv).front();
  EXPECT_EQ(sent["sticker"]["packId"], "birds");
  EXPECT_EQ(sent["sticker"]["file"], "robin.webp");
  EXPECT_EQ(sent["sticker"]["size"], 150);
  // A message on the server is not yet a row in the list; the row is waited for separately.
  ASSERT_TRUE(pumpUntil([&] { return rowShown(sent["id"].get<std::string>()); }));
  // The message carries no URL; the address derived from its file serves the picture.
  const auto api = container_->read(apiClientInputProvider);
  ASSERT_TRUE(api);
  const auto derived = StickerRef::fromJson(sent["sticker"]);
  const auto picture = platform::blockOn(api->http().get(derived.url));
  EXPECT_EQ(picture.status, 200);
  // A PNG file starts with one non-letter byte followed by the letters PNG, so the check skips
  // byte 0. It looks at the content and not at the name, which ends in .webp.
  EXPECT_EQ(picture.body.substr(1, 3), "PNG");
  // The client reports a 404 by throwing, so getting past the call is itself the failure.
  try {
    platform::blockOn(api->http().get("/api/stickers/file/missing.webp"));
    ADD_FAILURE() << "an unknown sticker file is served";
  } catch (const platform::http::RequestFailure& e) {
    // The response is optional and must be checked before its status is read.
    ASSERT_TRUE(e.response.has_value());
    EXPECT_EQ(e.response->status, 404);
  }
  // The second sticker differs from the first so that the order of the recent grid can be checked
  // later: robin, then nap.
  picker.cell("all", "nap.webp")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return stickers(conv).size() == 2; }));
  // Still open: no recent grid yet.
  EXPECT_EQ(picker.headings(), std::vector<std::string>{"All stickers"});
  shot("stickers", "sticker_sent_1280x720");

  screen.composer().closePanel();
  ASSERT_TRUE(pumpUntilIdle());
  auto& again = openPicker(screen);
  EXPECT_EQ(again.headings(), (std::vector<std::string>{"Recently used", "All stickers"}));
  // Newest first: nap was sent after robin, the reverse of neither list's sending order but of
  // time. Owl was not sent and is absent.
  EXPECT_EQ(again.files("recent"), (std::vector<std::string>{"nap.webp", "robin.webp"}));
  shot("stickers", "sticker_picker_recent_1280x720");
}

TEST_F(StickerPickerGuiTest, TheSizeSheetSendsTheChosenSizeAndCancelSendsNothing) {
  const auto conv = newGroup("sticker sizes");
  auto& screen = openScreen(conv);
  auto& picker = openPicker(screen);
  platform::TaskScope tasks;

  // Spawned rather than blocked on, so that the test can go on to work the sheet's slider and
  // buttons.
  tasks.spawn(picker.resizeStickerDesktop(ref("cats", "nap.webp")));
  ASSERT_TRUE(pumpUntil([&] { return StickerSizePanel::shown() != nullptr; }));
  auto* sheet = StickerSizePanel::shown();
  EXPECT_DOUBLE_EQ(sheet->size(), 150);
  EXPECT_EQ(sheet->mainButton().get_label(), "Send");
  // A fractional value tells the shown size from the sent one: the text rounds 195.4 to 195 px,
  // while the message further down carries 195.4 unrounded.
  sheet->slider().set_value(195.4);
  EXPECT_EQ(sheet->sizeText(), "195 px");
  ASSERT_TRUE(pumpUntil([&] { return sheet->imageLoaded(); }));
  ASSERT_TRUE(painted(*window_));
  shot("stickers", "sticker_size_sheet_1280x720");
  sheet->mainButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return stickers(conv).size() == 1; }));
  EXPECT_DOUBLE_EQ(stickers(conv).front()["sticker"]["size"].get<double>(), 195.4);

  // A second round with another sticker, left by Cancel. The sheet is fetched through shown()
  // again, since the pointer from the first round belongs to a sheet that was already used.
  tasks.spawn(picker.resizeStickerDesktop(ref("birds", "owl.webp")));
  ASSERT_TRUE(pumpUntil([&] { return StickerSizePanel::shown() != nullptr; }));
  StickerSizePanel::shown()->cancelButton().clicked();
  ASSERT_TRUE(pumpUntil([&] { return StickerSizePanel::shown() == nullptr; }));
  // Lets pending work run before counting; a sticker sent by mistake could otherwise arrive after
  // the check. The one message left is from the first round.
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(stickers(conv).size(), 1u);
}

TEST_F(StickerPickerGuiTest, ChangeSizeOnASentStickerAppliesTheSheetsSize) {
  const auto conv = newGroup("sticker resize");
  auto& screen = openScreen(conv);
  auto& picker = openPicker(screen);
  picker.cell("all", "owl.webp")->clicked();
  ASSERT_TRUE(pumpUntil([&] { return stickers(conv).size() == 1; }));
  const std::string id = stickers(conv).front()["id"];
  MessageBubbleRow* bubble = nullptr;
  // The row appears some time after the server has the message. Both lookups can give null, so the
  // predicate guards each step and leaves the found bubble in the outer variable.
  ASSERT_TRUE(pumpUntil([&] {
    auto* w = screen.list().rowOf(id);
    auto* row = w ? chatMessageRowOf(*w) : nullptr;
    bubble = row ? &row->bubble() : nullptr;
    return bubble != nullptr;
  }));
  // A copy, so the message given to the menu stays as it was while the bubble's own input changes
  // with the new size.
  const Message sent = *bubble->input().message;
  // The entry is found by its action, not by place or label, and stays empty if the menu does not
  // offer it.
  std::optional<MessageMenuEntry> changeSize;
  for (const auto& e : bubble->menuFor(sent, false))
    if (e.action == MessageAction::changeSize) changeSize = e;
  ASSERT_TRUE(changeSize);
  bubble->choose(*changeSize, sent);
  ASSERT_TRUE(pumpUntil([&] { return StickerSizePanel::shown() != nullptr; }));
  auto* sheet = StickerSizePanel::shown();
  EXPECT_DOUBLE_EQ(sheet->size(), 150);  // the size it was sent at
  EXPECT_EQ(sheet->mainButton().get_label(), "Apply");
  sheet->slider().set_value(212);
  sheet->mainButton().clicked();
  // The changed size is read from the message's own stickerSize, not from the size inside its
  // sticker object as after a send. The is_number() check keeps get() from throwing on a null.
  ASSERT_TRUE(pumpUntil([&] {
    const auto m = stickers(conv).front();
    return m["stickerSize"].is_number() && m["stickerSize"].get<double>() == 212;
  }));
  // Uses the bubble found earlier, so the change has to reach that same row.
  ASSERT_TRUE(pumpUntil([&] { return bubble->input().message->effectiveStickerSize() == 212; }));
}

TEST_F(StickerPickerGuiTest, SheetStartSizes) {
  struct Case {
    // The sticker's own size, the size handed to the panel, and the expected start. The start is
    // set in all five cases, so it is read without a check.
    std::optional<double> own, initial, start;
  };
  // The size handed in wins over the sticker's own, as 100 does over 200; with neither, the sheet
  // starts at 150. The result is held within 80 to 240, so 300 gives 240 and 50 gives 80.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 150}, {std::nullopt, 300.0, 240}, {std::nullopt, 50.0, 80},
      {200.0, std::nullopt, 200},        {200.0, 100.0, 100},
  };
  for (const auto& c : cases) {
    StickerRef s = ref("birds", "owl.webp");
    s.size = c.own;
    StickerSizePanel panel(s, c.initial, StickerSizePanelMode::apply);
    EXPECT_DOUBLE_EQ(panel.size(), *c.start);
    EXPECT_EQ(panel.mainButton().get_label(), "Apply");
  }
}

TEST_F(StickerPickerGuiTest, TouchDragSizesEffectRoutingAndEmptyStates) {
  const auto conv = newGroup("sticker panel");
  open(conv);
  // Declared before the panel, whose callbacks write into them by reference.
  std::vector<StickerRef> picked, withEffect;
  StickerPickerPanel panel(*container_, {.pick = [&](const StickerRef& s) { picked.push_back(s); },
                                         .pickWithEffect = [&](const StickerRef& s) { withEffect.push_back(s); }});
  host_->add(panel);
  window_->show_all();
  ASSERT_TRUE(pumpUntil([&] { return !panel.files("all").empty(); }));
  const StickerRef owl = ref("birds", "owl.webp");

  struct Drag {
    // Offsets from the starting point, not steps from the previous move.
    std::vector<std::pair<double, double>> moves;
    std::optional<double> size;  // none: nothing picked
  };
  // The two sides scale differently: 70 px right goes half way from 150 to 240, giving 195, and 70
  // px left half way from 150 to 80, giving 115. Far moves stop at those limits. Vertically 55 px
  // still picks, but 56 px cancels, upwards too.
  const std::vector<Drag> drags = {
      {{{70, 0}}, 195},
      {{{-70, 0}}, 115},
      {{{300, 5}}, 240},
      {{{-300, 0}}, 80},
      {{{10, 60}, {100, 0}}, std::nullopt},  // 60 px down cancels; later moves change nothing
      {{{0, -56}}, std::nullopt},
      {{{0, 55}}, 150},
  };
  for (const auto& d : drags) {
    // Emptied for each drag, so that the count below belongs to this one.
    picked.clear();
    panel.onMobileResizeStart(owl, 500, 300);
    EXPECT_TRUE(panel.resizeOverlayShown());
    for (const auto& [dx, dy] : d.moves) panel.onMobileResizeUpdate(500 + dx, 300 + dy);
    panel.onMobileResizeEnd();
    EXPECT_FALSE(panel.resizeOverlayShown());
    if (d.size) {
      ASSERT_EQ(picked.size(), 1u);
      EXPECT_DOUBLE_EQ(*picked[0].size, *d.size);
    } else {
      EXPECT_TRUE(picked.empty());
    }
  }
  // The preview while dragging.
  panel.onMobileResizeStart(owl, 500, 300);
  panel.onMobileResizeUpdate(570, 300);
  EXPECT_DOUBLE_EQ(panel.resizeSize(), 195);
  ASSERT_TRUE(painted(*window_));
  shot("stickers", "sticker_resize_overlay_1280x720");
  panel.onMobileResizeCancel();
  EXPECT_FALSE(panel.resizeOverlayShown());

  // The effect toggle takes the next click only; a resize ignores it.
  picked.clear();
  ASSERT_NE(panel.effectToggle(), nullptr);
  panel.effectToggle()->clicked();
  EXPECT_TRUE(panel.effectOn());
  // Released where it began, without a move: the sticker is still picked, through the plain
  // callback, and the toggle stays on for the click that follows.
  panel.onMobileResizeStart(owl, 0, 0);
  panel.onMobileResizeEnd();
  EXPECT_EQ(picked.size(), 1u);
  EXPECT_TRUE(panel.effectOn());
  StickerRef sized = owl;
  // A size other than 150, to show that a click drops the size it is given.
  sized.size = 220;
  panel.pickSticker(sized);
  ASSERT_EQ(withEffect.size(), 1u);
  EXPECT_DOUBLE_EQ(*withEffect[0].size, 150);  // a click always picks at 150
  EXPECT_FALSE(panel.effectOn());
  // The toggle was used up by the click before, so this one goes to the plain callback. That makes
  // two there: the resize and this click.
  panel.pickSticker(sized);
  EXPECT_EQ(withEffect.size(), 1u);
  EXPECT_EQ(picked.size(), 2u);
  host_->remove();
}

// The panel alone at a fixed size, light and dark, against its reference pictures: the
// development server's packs are fixed pictures and no history is kept.
TEST_F(StickerPickerGuiTest, ThePanelLooksLikeItsReferenceInLightAndDark) {
  const auto conv = newGroup("sticker looks");
  open(conv);
  // The theme is applied before the window and panel are made, and both are made anew for each
  // pass.
  for (const bool dark : {false, true}) {
    if (dark)
      AppTheme::dark().apply();
    else
      AppTheme::light(false).apply();
    Gtk::Window window;
    window.set_default_size(420, 300);
    StickerPickerPanel panel(*container_, {.pick = [](const StickerRef&) {}});
    window.add(panel);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return !panel.files("all").empty(); }));
    // The comparison is with a stored picture, so a cell still loading would count as a
    // difference.
    ASSERT_TRUE(pumpUntil([&] {
      for (const auto& f : panel.files("all"))
        if (!imageOf(panel.cell("all", f))->loaded()) return false;
      return true;
    }));
    ASSERT_TRUE(painted(window));
    EXPECT_TRUE(testsupport::looksLikeReference(window, "tests/application/widgets/stickers/reference", "stickers",
                                                dark ? "sticker_picker_dark" : "sticker_picker_light"));
    window.remove();
  }
  // The loop ends on the dark theme; light is put back for whatever runs next in this process.
  AppTheme::light(false).apply();
}

}  // namespace
}  // namespace vantrel
