// The board screen in a real window against the development server, driven by pointer events:
// what a stroke sends (the server's log), the frame, the PNG export and the pictures' credentials.
#include "application/screens/whiteboard/board_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/shell/app_page.h"
#include "application/core/whiteboard/whiteboard_controller.h"
#include "application/features.h"
#include "application/e2e/media/e2e_private_files.h"
#include "application/screens/whiteboard/board_export.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast_view.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/whiteboard/board_canvas.h"
#include "application/widgets/whiteboard/board_toolbar.h"
#include "platform/async/clock.h"
#include "support/on_scope_exit.h"
#include "support/peer_process.h"
#include "support/pointer_events.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

namespace vantrel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testsupport::pumpUntilDone;

// Fixture for one board in a window of 1000 x 700, wider than the board's frame. open() returns
// once the board can take pointer input, drag() plays a stroke, and whiteboardLog() tells what the
// server received of it. The same fixture runs in the second process of the two-device test.
class BoardScreenGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  BoardScreenGuiTest() : ChatPageTest(1000, 700) {}
  void SetUp() override {
    ChatPageTest::SetUp();
    // Comes before the first buildPageWidget call, which looks the board page up by its name.
    ensureFeaturesRegistered();
    AppTheme::light(false).apply();
    // A second device's process shares its parent's server and board, as demo2.
    const bool peer = g_getenv(testsupport::kParentServerEnv) != nullptr;
    if (!peer) server_->call("POST", "/api/dev/whiteboard/reset", json{{"demo", true}});
    signIn(peer ? "demo2@example.com" : boardUser_);
  }
  // Builds the page and waits for three things in turn: a laid-out canvas, the joined board, and
  // the same reference screen in the canvas as in the state. Pointer positions are worked out from
  // the frame, so a test that skipped a wait could press beside it.
  BoardScreen& open() {
    board_ = dynamic_cast<BoardScreen*>(buildPageWidget({"BoardScreen", ""}));
    EXPECT_NE(board_, nullptr) << "the home's Board button builds the board";
    host_->add(*board_);
    window_->show_all();
    // More than the 1 x 1 a widget has before its first real layout: the board page shows its
    // canvas in place of the loader, and the canvas is laid out a frame later.
    EXPECT_TRUE(pumpUntilDone([&] {
      return !board_->showsLoader() && board_->canvas().get_allocated_width() > 1 &&
             board_->canvas().get_allocated_height() > 1;
    }))
        << "loader " << board_->showsLoader() << " frame " << board_->canvas().layout().frame.width << " loading "
        << notifier().state().loading << " canvas mapped " << board_->canvas().get_mapped();
    // The operands after the macro are evaluated on failure alone, so these look-ups cost a
    // passing run nothing.
    EXPECT_TRUE(pumpUntilDone([&] { return notifier().joined(); }))
        << "mapped " << board_->get_mapped() << " in window " << (dynamic_cast<Gtk::Window*>(board_->get_toplevel()) != nullptr)
        << " connected " << container_->read(socketProvider)->isConnected();
    // The join's answer (the reference screen) reaches the canvas a dispatch after joined():
    // a frame read before would place the test's pointer in the frame of the board's old shape.
    EXPECT_TRUE(pumpUntilDone([&] { return board_->canvas().layout().referenceViewport == notifier().state().referenceViewport; }));
    return *board_;
  }
  WhiteboardNotifier& notifier() { return platform::state::notifierOf(*container_, whiteboardProvider); }
  json whiteboardLog() { return server_->call("GET", "/api/dev/whiteboard/log")["log"]; }
  // Takes the server as a parameter because one test compares the requests of two servers.
  static json mediaRequests(testsupport::DevServer& s) {
    json out = json::array();
    const json log = s.call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["path"].get<std::string>().rfind("/api/media/file/", 0) == 0) out.push_back(r);
    return out;
  }
  // A drag through frame fractions on the canvas's own window.
  void drag(const std::vector<std::pair<double, double>>& at, std::chrono::milliseconds apart = 0ms) {
    // The list needs at least one point, since the first and the last are read without a check. A
    // single point gives a press and a release on the same spot with no motion between: a tap.
    auto& c = board_->canvas();
    GdkWindow* w = c.get_window()->gobj();
    // Read once, so the whole drag uses one frame even if the layout changes on the way. With x
    // 300 and width 400, the fraction 0.5 lands on pixel 500.
    const auto f = c.layout().frame;
    auto px = [&](double fx) { return f.x + fx * f.width; };
    auto py = [&](double fy) { return f.y + fy * f.height; };
    testsupport::sendButton(w, GDK_BUTTON_PRESS, px(at[0].first), py(at[0].second));
    for (std::size_t i = 1; i < at.size(); ++i) {
      if (apart > 0ms) testsupport::pumpFor(apart);
      testsupport::sendButtonMotion(w, px(at[i].first), py(at[i].second));
    }
    // The release repeats the last position, so it adds no point of its own: three fractions make
    // a stroke of three points.
    testsupport::sendButton(w, GDK_BUTTON_RELEASE, px(at.back().first), py(at.back().second));
  }
  BoardScreen* board_ = nullptr;
  // SetUp signs in with this name, so a derived fixture has to set it in its constructor; later is
  // too late.
  std::string boardUser_ = "demo1@example.com";
};

TEST_F(BoardScreenGuiTest, AnEraserStrokeGoesOutWhiteAtTwiceTheWidthAndATapSendsNothing) {
  open();
  const auto before = notifier().state().strokes.size();
  // Cleared after open(), so what the join sent is not counted.
  server_->call("POST", "/api/dev/whiteboard/log/clear", json::object());
  drag({{0.5, 0.5}});  // a tap
  // That nothing is sent gives no event to wait for, so a fixed time passes before the log is
  // read.
  testsupport::pumpFor(100ms);
  EXPECT_TRUE(whiteboardLog().empty());

  board_->toolbar().eraserChip().clicked();
  board_->toolbar().widthSlider().set_value(6);
  EXPECT_FALSE(board_->toolbar().colorRail().get_reveal_child()) << "the eraser has no colours";
  drag({{0.2, 0.2}, {0.3, 0.3}, {0.4, 0.35}});
  // The stroke in the board's state marks the moment after which the log is read. Live messages of
  // the same stroke may be in the log too, so the loop picks the event by its name.
  ASSERT_TRUE(pumpUntilDone([&] { return notifier().state().strokes.size() == before + 1; }));
  json committed;
  for (const auto& e : whiteboardLog())
    if (e["event"] == "whiteboard:stroke") committed = e["payload"];
  EXPECT_EQ(committed["color"], "#FFFFFF");
  // The slider's 6 goes out as 12: the doubling is applied to what is sent, not to the slider.
  EXPECT_EQ(committed["width"], 12);
  EXPECT_EQ(committed["tool"], "eraser");
  EXPECT_EQ(committed["points"].size(), 3u);
}

TEST_F(BoardScreenGuiTest, LiveMessagesOfOneStrokeAreAtLeastFiftyMillisecondsApart) {
  open();
  server_->call("POST", "/api/dev/whiteboard/log/clear", json::object());
  // The throttle reads the clock: a fake one moves 10 ms between two pointer moves.
  platform::FakeClock clock;
  // Installed after open(), so loading and joining ran on the usual clock and just the stroke is
  // timed by the fake one.
  platform::Clock* before = platform::setClockForTesting(&clock);
  // Put back however the test ends: a clock left installed would outlive this frame.
  testsupport::OnScopeExit restoreClock([before] { platform::setClockForTesting(before); });
  auto& c = board_->canvas();
  GdkWindow* w = c.get_window()->gobj();
  const auto f = c.layout().frame;
  testsupport::sendButton(w, GDK_BUTTON_PRESS, f.x + 0.1 * f.width, f.y + 0.5 * f.height);
  // 29 moves at 10 ms make 290 ms of fake time. The step is 0.02 of the width, so the last move
  // ends at 0.1 + 0.58 = 0.68, where the pen is then lifted.
  for (int i = 1; i < 30; ++i) {
    clock.advance(std::chrono::milliseconds(10));
    testsupport::sendButtonMotion(w, f.x + (0.1 + i * 0.02) * f.width, f.y + 0.5 * f.height);
  }
  testsupport::sendButton(w, GDK_BUTTON_RELEASE, f.x + 0.68 * f.width, f.y + 0.5 * f.height);
  // The commit goes out over the socket, whose own timers run on the clock: it moves on as time
  // would (the board itself sends nothing more once the pen is up).
  ASSERT_TRUE(pumpUntilDone([&] {
    clock.advance(std::chrono::milliseconds(1));
    for (const auto& e : whiteboardLog())
      if (e["event"] == "whiteboard:stroke") return true;
    return false;
  })) << [&] {
    // Live messages but no commit: the commit failed; none at all: the press missed the frame.
    std::string events;
    for (const auto& e : whiteboardLog()) events += e["event"].get<std::string>() + " ";
    auto text = [](const BoardRect& r) {
      return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
             std::to_string(r.height);
    };
    return "server log: " + events + "\nframe then " + text(f) + ", now " + text(c.layout().frame) +
           "; connected " + std::to_string(container_->read(socketProvider)->isConnected());
  }();
  // The usual clock is back before the log is read for the sizes; the guard above covers the ways
  // out that do not get here.
  restoreClock.runNow();
  // Sent at 10 ms (two points), then every 50 ms: 60, 110, 160, 210 and 260 ms; each carries the
  // whole stroke so far.
  std::vector<std::size_t> sizes;
  // The press gives one point and each move another, so the message at 60 ms holds 1 + 6 = 7.
  // After 260 ms the next would be due at 310 ms, but the last move is at 290 ms, so the list ends
  // with 27.
  for (const auto& e : whiteboardLog())
    if (e["event"] == "whiteboard:stroke:live") sizes.push_back(e["payload"]["points"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 7, 12, 17, 22, 27}));
}

TEST_F(BoardScreenGuiTest, TheExportIsTwiceTheFrameInThePrivateFolderAndRemovedOnceSaved) {
  open();
  // Pictures still loading would be absent from the export, so they are awaited before it is
  // painted.
  ASSERT_TRUE(pumpUntilDone([&] { return board_->canvas().picturesLoading() == 0; }));
  const auto f = board_->canvas().layout().frame;
  EXPECT_TRUE(f.width < 1000) << "the phone-shaped frame is letterboxed in the wide window";
  auto png = exportBoardPng(&board_->canvas());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->filename().string().rfind("board_export_", 0), 0u);
  // The mask keeps the nine permission bits and drops set-id and sticky bits. What is left must be
  // exactly read, write and search for the owner, with nothing for group or others.
  EXPECT_EQ(std::filesystem::status(png->parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  auto pixbuf = Gdk::Pixbuf::create_from_file(png->string());
  // The frame is doubled first and rounded afterwards: a width of 350.3 gives 700.6 and so 701
  // pixels, where rounding first would give 700.
  EXPECT_EQ(pixbuf->get_width(), static_cast<int>(std::lround(f.width * 2)));
  EXPECT_EQ(pixbuf->get_height(), static_cast<int>(std::lround(f.height * 2)));
  // Saved under a chosen name without the ending: ".png" is added, the private copy goes.
  testsupport::TempDir out;
  // Stands in for the save dialog and answers at once with a path, so no native window has to be
  // driven.
  setBoardSaveDialogForTesting([&](Gtk::Widget*, std::string) {
    return platform::readyTask(std::optional<std::string>((out.path() / "drawing").string()));
  });
  bool saved = false;
  // The coroutine lambda captures nothing and takes what it needs as parameters. Parameters are
  // kept in the coroutine's frame, while captures would lie in the lambda object, which is gone
  // after this statement. `saved` is a reference, so the test must stay in this scope until the
  // task is done.
  [](BoardScreen* s, std::filesystem::path p, bool& saved) -> platform::Task<void> {
    saved = co_await saveBoardPngToDevice(s, p);
  }(board_, *png, saved).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return saved; }));
  // The hook holds a reference to a local folder, so it is emptied before that folder goes out of
  // scope.
  setBoardSaveDialogForTesting({});
  EXPECT_TRUE(std::filesystem::exists(out.path() / "drawing.png"));
  EXPECT_FALSE(std::filesystem::exists(*png));
  testsupport::saveDrawing(*window_, testsupport::outDir() / "screenshots", "board_light_en");
}

TEST_F(BoardScreenGuiTest, PicturesFromAnotherHostAreFetchedWithoutCredentials) {
  // A second server process gives a picture address that differs from the app's own server, which
  // is what decides whether the credentials go along.
  testsupport::DevServer other;
  other.start({{"DEVSERVER_SEED", "0"}});
  auto picture = other.call("POST", "/api/dev/media-picture",
                            json{{"base64", "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="}});
  open();
  // The server answers with a path, so its base address is put in front; a bare path would be
  // taken as one on the app's own server.
  const std::string url = other.url() + picture["url"].get<std::string>();
  bool added = false;
  [](WhiteboardNotifier& n, std::string url, bool& added) -> platform::Task<void> {
    co_await n.addImage(url, std::nullopt, 0.1, 0.1, 0.3, 0.2);
    added = true;
  }(notifier(), url, added).detach();
  ASSERT_TRUE(pumpUntilDone([&] { return added; }));
  // Adding the layer and fetching its picture are separate steps, so the request is awaited on its
  // own. The wait also makes sure the loop below has at least one request to check.
  ASSERT_TRUE(pumpUntilDone([&] { return !mediaRequests(other).empty(); }));
  for (const auto& r : mediaRequests(other)) EXPECT_FALSE(r["hasAuthorization"]) << r.dump();
  // The demo board's own picture (a server path) still goes with the bearer.
  bool ownWithBearer = false;
  for (const auto& r : mediaRequests(*server_)) ownWithBearer = ownWithBearer || r["hasAuthorization"].get<bool>();
  EXPECT_TRUE(ownWithBearer);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Searches depth first, the widget itself before its children, and returns the first match or
// null. Null is a normal answer: tests poll with it until a sheet has been built, or use it to
// show that an action is absent.
Gtk::Widget* boardFindNamed(Gtk::Widget& w, const std::string& name) {
  if (w.get_name() == name) return &w;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* child : c->get_children())
      if (auto* found = boardFindNamed(*child, name)) return found;
  return nullptr;
}

class BoardScreenLooksGuiTest : public BoardScreenGuiTest {
 protected:
  // Language and theme are put back before the base tears down, since the language is set through
  // container_, which the base provides.
  void TearDown() override {
    platform::blockOn(platform::state::notifierOf(*container_, appLanguageProvider).setLanguage(AppLanguage::system));
    AppTheme::light(false).apply();
    BoardScreenGuiTest::TearDown();
  }
};

TEST_F(BoardScreenLooksGuiTest, DrawnInBothThemesAndLanguagesWithTheActionSheet) {
  for (const bool dark : {false, true})
    for (const bool hungarian : {false, true}) {
      // Names the pass in each failure message inside it; without this, four passes through the
      // same lines could not be told apart.
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (hungarian ? "hu" : "en"));
      platform::blockOn(platform::state::notifierOf(*container_, appLanguageProvider)
                            .setLanguage(hungarian ? AppLanguage::hu : AppLanguage::en));
      if (dark) AppTheme::dark().apply();
      else AppTheme::light(false).apply();
      // The first pass has no board yet. The later ones drop the old one and build anew, so its
      // texts and colours are made under the new language and theme. The pointer is cleared before
      // the main loop runs again.
      if (board_) {
        discardChild(*host_, *board_);
        board_ = nullptr;
        ASSERT_TRUE(testsupport::pumpUntilIdle());
      }
      open();
      EXPECT_EQ(board_->toolbar().undoButton().get_tooltip_text(), hungarian ? "Visszavonás" : "Undo");
      EXPECT_EQ(board_->toolbar().shareChip().get_tooltip_text(), hungarian ? "Megosztás chatbe" : "Share in chat");
      EXPECT_TRUE(board_->canUndo()) << "demo1 drew on the demo board";
      ASSERT_TRUE(pumpUntilDone([&] { return board_->canvas().picturesLoading() == 0; }));
      testsupport::chatpage::screenshot(*window_, "whiteboard",
                                        std::string("board_") + (dark ? "dark_" : "light_") + (hungarian ? "hu" : "en"));
    }
  // The action sheet without an archive: three actions and Cancel.
  board_->toolbar().moreButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return board_->get_toplevel() && boardFindNamed(*window_, "BoardActionSheet"); }));
  auto* sheet = boardFindNamed(*window_, "BoardActionSheet");
  EXPECT_TRUE(boardFindNamed(*sheet, "board-action-clearMine"));
  EXPECT_FALSE(boardFindNamed(*sheet, "board-action-restore"));
  testsupport::chatpage::screenshot(*window_, "whiteboard", "board_actions_dark_hu");
  closeAppBottomSheet();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
}

}  // namespace
}  // namespace vantrel

#include "application/screens/whiteboard/board_image_placement_screen.h"
#include "application/screens/whiteboard/board_share_to_chat_screen.h"

namespace vantrel {
namespace {

// The board as the home's page on the navigator, with the pages it pushes over it.
class BoardFlowGuiTest : public BoardScreenGuiTest {
 protected:
  void SetUp() override {
    BoardScreenGuiTest::SetUp();
    // Needs host_, so it comes after the base's SetUp. This fixture puts the board into the
    // navigator's stack itself and does not call open(), which would add it straight to the host.
    nav_ = std::make_unique<testsupport::chatpage::NavigatorStack>(*host_, "BoardTestHome");
    board_ = dynamic_cast<BoardScreen*>(buildPageWidget({"BoardScreen", ""}));
    ASSERT_NE(board_, nullptr);
    nav_->stack().add(*board_, "chat");
    window_->show_all();
    ASSERT_TRUE(pumpUntilDone([&] { return !board_->showsLoader() && notifier().joined(); }));
  }
  void TearDown() override {
    // The picker hook refers to locals of the test, so it is emptied first. The navigator and its
    // pages go next, while the host they sit in still exists.
    BoardScreen::setImagePickerForTesting({});
    nav_.reset();
    BoardScreenGuiTest::TearDown();
  }
  // Gives null both when no page is pushed and when the top page is of another type, so a test can
  // poll it while a page is still on its way.
  template <class W>
  W* top() {
    auto* route = appNavigator().top();
    return route ? dynamic_cast<W*>(route->widget) : nullptr;
  }
  std::unique_ptr<testsupport::chatpage::NavigatorStack> nav_;
  testsupport::TempDir files_;
};

TEST_F(BoardFlowGuiTest, APlacedPictureBecomesALayerOnTheBoard) {
  // A picture of 400 x 100 is not square, so it has a shape of its own to keep in the placement.
  auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 400, 100);
  pixels->fill(0x43A047FF);
  const std::string path = (files_.path() / "photo.jpg").string();
  pixels->save(path, "jpeg");
  bool asked = false;
  BoardScreen::setImagePickerForTesting([&](Gtk::Widget*) {
    asked = true;
    return platform::readyTask(std::optional<std::string>(path));
  });
  const auto layersBefore = notifier().state().images.size();
  board_->toolbar().imageChip().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    // Laid out too: the placement is a share of the preview's frame.
    auto* p = top<BoardImagePlacementScreen>();
    return p && p->imageKnown() && p->addButton().get_sensitive() && p->placement().width > 0;
  }));
  EXPECT_TRUE(asked);
  auto* placement = top<BoardImagePlacementScreen>();
  // A pinch past the largest size stops there.
  placement->beginScale();
  // The factor counts from the scale at beginScale(). Twenty stops at 8, and the next pinch starts
  // from that 8: 8 / 16 = 0.5. Had the unlimited 20 been kept as the start, the result would be
  // 1.25.
  placement->updateScale(20);
  EXPECT_EQ(placement->scale(), 8);
  placement->beginScale();
  placement->updateScale(1.0 / 16);
  EXPECT_DOUBLE_EQ(placement->scale(), 0.5);
  // A copy, because the placement page may be gone by the time the new layer is compared with it.
  const BoardImagePlacement where = placement->placement();
  testsupport::chatpage::screenshot(*window_, "whiteboard", "board_place_image");
  placement->addButton().clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return notifier().state().images.size() == layersBefore + 1; }, 30000));
  const auto& layer = notifier().state().images.back();
  // Position and size come back through the server as numbers in text form, so they are compared
  // with a tiny tolerance.
  EXPECT_NEAR(layer.width, where.width, 1e-9);
  EXPECT_NEAR(layer.x, where.x, 1e-9);
  EXPECT_EQ(layer.rotation, 0);
}

TEST_F(BoardFlowGuiTest, SharingSendsTheBoardAsAnImageAndRemovesTheExport) {
  const std::string conv = newGroup("Board fans");
  // Emptied after the group is made, so the count of exactly one payload at the end belongs to the
  // share.
  clearReceivedPayloads();
  ASSERT_TRUE(pumpUntilDone([&] { return board_->canvas().picturesLoading() == 0; }));
  board_->toolbar().shareChip().clicked();
  ASSERT_TRUE(pumpUntilDone([&] {
    auto* picker = top<BoardShareToChatScreen>();
    if (!picker) return false;
    for (const auto& r : picker->rows())
      if (r.conversationId == conv) return true;
    return false;
  }));
  // Counts the exports by their file name prefix; each comparison adds 0 or 1. Other files in the
  // private folder do not disturb the count.
  auto exports = [] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(E2ePrivateFiles::dir()))
      n += e.path().filename().string().rfind("board_export_", 0) == 0;
    return n;
  };
  // The picker is open and nothing has been sent, yet the export already exists: it is written
  // before a chat is chosen.
  EXPECT_EQ(exports(), 1);
  for (const auto& r : top<BoardShareToChatScreen>()->rows())
    if (r.conversationId == conv) {
      EXPECT_EQ(r.title, "Board fans");
      r.button->clicked();
      // Leaves the loop straight after the click, so the rows are not read again once the picker
      // has begun to act.
      break;
    }
  // The message arriving and the file going are awaited together, as either may come first.
  ASSERT_TRUE(pumpUntilDone([&] { return receivedPayloads(conv).size() == 1 && exports() == 0; }, 30000));
  EXPECT_EQ(receivedPayloads(conv)[0].payload["type"], "image");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST_F(BoardScreenGuiTest, ToolbarFollowsToolColourAndWidth) {
  open();
  auto& bar = board_->toolbar();
  EXPECT_TRUE(bar.penChip().get_active());
  EXPECT_EQ(bar.selectedSwatch(), std::optional<std::size_t>(2)) << "red is where the pen starts";
  bar.swatch(6).clicked();
  EXPECT_EQ(board_->color(), 0xFF2196F3u);
  // The dot follows the width but stays between 4 and 22, while the text shows the rounded width.
  // So 23.6 gives a dot of 22 and the text "24", and 10.4 keeps its exact dot but reads "10".
  struct Case {
    double width;
    double dot;
    const char* text;
  } cases[] = {{2, 4, "2"}, {23.6, 22, "24"}, {10.4, 10.4, "10"}};
  for (const auto& c : cases) {
    bar.widthSlider().set_value(c.width);
    EXPECT_DOUBLE_EQ(board_->width(), c.width);
    EXPECT_DOUBLE_EQ(bar.dotDiameter(), c.dot);
    EXPECT_EQ(bar.widthText(), c.text);
  }
  bar.eraserChip().clicked();
  EXPECT_EQ(bar.dotColor(), 0xFFB8B0CCu);
  bar.penChip().clicked();
  EXPECT_EQ(bar.dotColor(), 0xFF2196F3u) << "the pen colour comes back with the pen";
  EXPECT_TRUE(bar.colorRail().get_reveal_child());
  // Feeds the toolbar directly, since a colour outside the palette cannot be picked by clicking a
  // swatch.
  bar.update(BoardTool::pen, 0xFF123456, 4, false, false);
  EXPECT_FALSE(bar.selectedSwatch()) << "a colour outside the palette selects no swatch";
}

TEST_F(BoardScreenGuiTest, AFailedLoadShowsItsErrorRowAndRetryRecovers) {
  open();
  const auto strokes = notifier().state().strokes.size();
  // One status is queued, so just the next load of the board fails and the second Retry gets
  // through.
  server_->call("POST", "/api/dev/chat/http-faults", json{{"method", "GET"}, {"path", "/api/whiteboard"},
                                                           {"statuses", {503}}, {"error", "Board is resting"}});
  board_->retryButton().clicked();  // a foreground load, as Retry runs it
  ASSERT_TRUE(pumpUntilDone([&] { return board_->errorRowShown(); }));
  EXPECT_EQ(board_->errorText().get_text(), "Board is resting");
  EXPECT_EQ(notifier().state().strokes.size(), strokes) << "the board stays as last known";
  board_->retryButton().clicked();
  // The error row may go as soon as the new load starts, so the loader must be gone as well before
  // the strokes are counted.
  ASSERT_TRUE(pumpUntilDone([&] { return !board_->errorRowShown() && !board_->showsLoader(); }));
  EXPECT_EQ(notifier().state().strokes.size(), strokes);
}

}  // namespace
}  // namespace vantrel

#include <fstream>

namespace vantrel {
namespace {

// Does two jobs: being set marks the process as the second device, and its value is the folder of
// the file through which B reports to A.
constexpr const char* kBoardPeerDirEnv = "VANTREL_TEST_BOARD_PEER_DIR";
constexpr BoardColor kBoardPeerInk = 0xFF9C27B0;  // purple: only A draws with it here

// Wall time is used because the two processes compare their stamps; it also stays apart from the
// app's own replaceable clock.
long long boardWallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
// The file is opened, appended to and closed for each line, so a line has been flushed by the time
// the function returns and the other process can read it.
void boardWriteLine(const std::filesystem::path& f, const std::string& line) {
  std::ofstream out(f, std::ios::app);
  out << line << '\n';
}
// A file that does not exist yet gives an empty list, so A can poll before B has written anything.
std::vector<std::string> boardReadLines(const std::filesystem::path& f) {
  std::ifstream in(f);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Device B (only as the peer process of the test below): its own board screen as demo2. It writes
// when it joined, what it saw of A's purple stroke while A was drawing (the painted pixel under it)
// and when the committed stroke arrived, then draws a stroke of its own.
TEST_F(BoardScreenGuiTest, PeerProcessIsDeviceB) {
  const char* dir = g_getenv(kBoardPeerDirEnv);
  if (!dir) GTEST_SKIP() << "runs only as the second device's process";
  const std::filesystem::path out(dir);
  open();
  // Signs in as demo1 just to learn the id that A's strokes carry; the app in this process stays
  // signed in as demo2.
  const std::string aId = server_->login("demo1@example.com")["user"]["id"].get<std::string>();
  boardWriteLine(out / "b", "ready");
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto* live = notifier().state().liveStrokeOf(aId);
    return live && live->color == kBoardPeerInk && live->points.size() >= 2;
  }, 30000));
  // What B's frame shows under A's live stroke: purple at 0.55 over the white ground.
  const auto live = *notifier().state().liveStrokeOf(aId);
  const auto f = board_->canvas().layout().frame;
  // The frame is painted into memory from the canvas's own input, so the colour can be read
  // without depending on the window or the screen.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(f.width), static_cast<int>(f.height));
  {
    auto cr = Cairo::Context::create(surface);
    paintBoardFrame(cr, f.width, f.height, board_->canvas().paintInput());
  }
  // Cairo may hold drawing back, so the surface is flushed before its bytes are read directly.
  surface->flush();
  // Stroke points are fractions of the frame, so A's press at 0.3 is found at 0.3 of B's width,
  // whatever size B's window has.
  const int px = static_cast<int>(live.points[0].x * f.width), py = static_cast<int>(live.points[0].y * f.height);
  // Rows are stepped by the stride, which may be larger than four bytes times the width. The byte
  // order holds on a little-endian machine; the line below writes the bytes back in the order red,
  // green, blue.
  const unsigned char* at = surface->get_data() + py * surface->get_stride() + px * 4;  // B, G, R, A
  boardWriteLine(out / "b", "live " + std::to_string(at[2]) + " " + std::to_string(at[1]) + " " + std::to_string(at[0]));
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& s : notifier().state().strokes)
      if (s.userId == aId && s.color == kBoardPeerInk) return true;
    return false;
  }, 30000));
  // The comparison is written as 0 or 1. Both facts are taken right after the committed stroke was
  // seen, so a live copy left beside it would show as 1.
  boardWriteLine(out / "b", "committed " + std::to_string(boardWallMs()) + " live-left " +
                                std::to_string(notifier().state().liveStrokeOf(aId) != nullptr));
  board_->toolbar().swatch(5).clicked();  // green
  drag({{0.6, 0.8}, {0.7, 0.85}, {0.8, 0.9}});
  // The author is checked as well as the colour, so a green stroke by A could not pass for B's
  // own.
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& s : notifier().state().strokes)
      if (s.color == 0xFF4CAF50 && s.userId != aId) return true;
    return false;
  }));
  boardWriteLine(out / "b", "drew");
}

TEST_F(BoardScreenGuiTest, TwoAppProcessesDrawTogether) {
  // Keeps a peer from starting a peer of its own.
  if (g_getenv(kBoardPeerDirEnv)) GTEST_SKIP() << "the second device's process runs only its own part";
  open();
  testsupport::TempDir peerDir("vantrel_board_peer_");
  // B gets its own data and config folders, so its sign-in and settings do not mix with those of
  // this process.
  std::filesystem::create_directories(peerDir.path() / "data");
  std::filesystem::create_directories(peerDir.path() / "config");
  const auto b = peerDir.path() / "b";
  // Runs the test above in a second process. The parent's server address makes SetUp there skip
  // the reset and sign in as demo2, and the folder variable lifts its skip.
  testsupport::PeerProcess peer("BoardScreenGuiTest.PeerProcessIsDeviceB",
                                {{testsupport::kParentServerEnv, server_->url()},
                                 {kBoardPeerDirEnv, peerDir.path().string()},
                                 {"XDG_DATA_HOME", (peerDir.path() / "data").string()},
                                 {"XDG_CONFIG_HOME", (peerDir.path() / "config").string()}});
  ASSERT_TRUE(peer.started()) << peer.error();
  ASSERT_TRUE(pumpUntilDone([&] { return !boardReadLines(b).empty() || peer.done(); }, 120000));
  ASSERT_EQ(boardReadLines(b).front(), "ready");
  board_->toolbar().swatch(7).clicked();  // purple
  // B waits for exactly this ink, so a changed palette order should fail here and not as a timeout
  // in the other process.
  ASSERT_EQ(board_->color(), kBoardPeerInk);
  // A slow stroke: live messages go out while it is drawn; B answers once it has seen one.
  auto& c = board_->canvas();
  GdkWindow* w = c.get_window()->gobj();
  const auto f = c.layout().frame;
  testsupport::sendButton(w, GDK_BUTTON_PRESS, f.x + 0.3 * f.width, f.y + 0.3 * f.height);
  // Stops once B has written its second line or has ended. At most 60 moves of 60 ms take 3.6 s
  // and go from 0.3 to 0.6 of the width. The pause is longer than the 50 ms between live messages,
  // so the throttle does not hold a move back.
  for (int i = 1; i <= 60 && boardReadLines(b).size() < 2 && !peer.done(); ++i) {
    testsupport::pumpFor(std::chrono::milliseconds(60));
    testsupport::sendButtonMotion(w, f.x + (0.3 + 0.005 * i) * f.width, f.y + 0.3 * f.height);
  }
  ASSERT_TRUE(pumpUntilDone([&] { return boardReadLines(b).size() >= 2 || peer.done(); }, 30000));
  // Taken before the release, so the figure covers the whole way from lifting the pen to B seeing
  // the stroke.
  const long long releasedAt = boardWallMs();
  testsupport::sendButton(w, GDK_BUTTON_RELEASE, f.x + 0.6 * f.width, f.y + 0.3 * f.height);
  // B ends after it has also drawn its own stroke, so its report is complete when it is read.
  ASSERT_TRUE(pumpUntilDone([&] { return peer.done(); }, 120000));
  EXPECT_EQ(peer.exitStatus(), 0);
  const auto lines = boardReadLines(b);
  // One line each for ready, live, committed and drew; the checks below go by these positions.
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  // 0x9C27B0 at 0.55 over white: 0.55 * c + 0.45 * 255.
  int r = 0, g = 0, bl = 0;
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "live %d %d %d", &r, &g, &bl), 3) << lines[1];
  // The expected values are about 200.6, 136.2 and 211.6. The margin of 6 allows for rounding in
  // the blend but not for the opaque ink, whose red is 156.
  EXPECT_NEAR(r, 0.55 * 0x9C + 0.45 * 255, 6);
  EXPECT_NEAR(g, 0.55 * 0x27 + 0.45 * 255, 6);
  EXPECT_NEAR(bl, 0.55 * 0xB0 + 0.45 * 255, 6);
  long long committedAt = 0;
  // Starts at a value B never writes, so an unread field cannot pass for 0.
  int liveLeft = -1;
  ASSERT_EQ(std::sscanf(lines[2].c_str(), "committed %lld live-left %d", &committedAt, &liveLeft), 2) << lines[2];
  // How long the stroke took to reach the other device (a figure for the notes; the load of the
  // machine decides it, so no limit is asserted beyond the wait itself).
  RecordProperty("pen_up_to_other_device_ms", std::to_string(committedAt - releasedAt));
  std::printf("pen-up to the other device: %lld ms\n", committedAt - releasedAt);
  EXPECT_EQ(liveLeft, 0) << "the committed stroke replaced the live one";
  EXPECT_EQ(lines[3], "drew");
  // And B's stroke is on A's board.
  ASSERT_TRUE(pumpUntilDone([&] {
    for (const auto& s : notifier().state().strokes)
      if (s.color == 0xFF4CAF50) return true;
    return false;
  }));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

class BoardNonAdminGuiTest : public BoardScreenGuiTest {
 protected:
  // The constructor runs before SetUp, which signs in with this name, so the whole test runs as
  // demo2.
  BoardNonAdminGuiTest() { boardUser_ = "demo2@example.com"; }
};

TEST_F(BoardNonAdminGuiTest, AClearAllTheServerRefusesShowsWhyAndKeepsTheBoard) {
  open();
  const auto strokes = notifier().state().strokes.size();
  // On an empty board, keeping the strokes would prove nothing.
  ASSERT_GT(strokes, 0u);
  board_->toolbar().moreButton().clicked();
  Gtk::Widget* clearAll = nullptr;
  ASSERT_TRUE(pumpUntilDone([&] { return (clearAll = boardFindNamed(*window_, "board-action-clearAll")) != nullptr; }));
  // The cast is unchecked: the widget of this name has to be a button.
  static_cast<Gtk::Button*>(clearAll)->clicked();
  // The confirmation: OK.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  closeAppDialog(true);
  ASSERT_TRUE(pumpUntilDone([&] {
    // No toast, or one of another kind, keeps the wait going; just the error ends it.
    auto* toast = AppToast::current();
    return toast && toast->kind() == AppToastKind::error;
  }));
  EXPECT_EQ(AppToast::current()->text(), "Only an admin can clear the whole board.");
  // Gives a late change from the server time to arrive, so the count is not taken too early.
  testsupport::pumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(notifier().state().strokes.size(), strokes);
}

}  // namespace
}  // namespace vantrel
