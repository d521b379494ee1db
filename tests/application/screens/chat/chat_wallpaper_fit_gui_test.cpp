// Where a chat's wallpaper starts against the development server: edge to edge it lies behind
// the header (which turns translucent over it), below the header it starts at the header's
// bottom edge, and switching moves it at once in an open chat.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>

#include "application/core/appearance/appearance_feature.h"
#include "application/core/appearance/chat_wallpaper.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

class ChatWallpaperFitGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatWallpaperFitGuiTest() : ChatPageTest(420, 640) {}
  // The page's own pixel at (x, y), as it draws itself.
  std::array<int, 3> pixelAt(vantrel::ChatScreen& screen, int x, int y) {
    auto pixbuf = testsupport::drawWidget(screen);
    const guint8* p = pixbuf->get_pixels() + y * pixbuf->get_rowstride() + x * pixbuf->get_n_channels();
    return {p[0], p[1], p[2]};
  }
};

TEST_F(ChatWallpaperFitGuiTest, EdgeToEdgeLiesBehindTheHeaderAndBelowHeaderStartsUnderItAtOnce) {
  signIn();
  const auto conv = newGroup("fit");
  std::error_code ec;
  std::filesystem::remove(*vantrel::localWallpaperFileFor("photo:nature/lake.png"), ec);
  server_->call("PATCH", "/api/conversations/" + conv + "/prefs",
                {{"wallpaperId", "photo:nature/lake.png"}, {"wallpaperOpacity", 1.0}, {"wallpaperDimTint", "black"}},
                token_);
  open(conv);
  auto& screen = openScreen(conv);
  ASSERT_TRUE(pumpUntilDone([&] { return screen.wallpaperActive() && screen.wallpaper().hasPhoto(); }));
  ASSERT_TRUE(pumpUntilPainted(*window_));
  // A first start: edge to edge.
  EXPECT_EQ(container_->read(vantrel::wallpaperFitModeProvider), vantrel::WallpaperFitMode::edgeToEdge);
  // The header is the page's first row.
  const int headerTop = 0;
  EXPECT_EQ(screen.wallpaperTop(), headerTop);
  const int headerHeight = screen.headerTitleButton().get_allocated_height();
  ASSERT_GT(headerHeight, 0);
  // A pixel at the header's right edge, away from its buttons.
  const int y = 3;
  const auto behind = pixelAt(screen, screen.get_allocated_width() - 2, y);
  testsupport::chatpage::screenshot(*window_, "chat", "chat_wallpaper_edge_to_edge");

  platform::state::notifierOf(*container_, vantrel::wallpaperFitModeProvider).setMode(vantrel::WallpaperFitMode::belowHeader).detach();
  EXPECT_GT(screen.wallpaperTop(), headerHeight / 2) << "the wallpaper moved under the header at once";
  ASSERT_TRUE(pumpUntilPainted(*window_));
  const auto plain = pixelAt(screen, screen.get_allocated_width() - 2, y);
  EXPECT_NE(behind, plain) << "the header no longer shows the photo through it";
  testsupport::chatpage::screenshot(*window_, "chat", "chat_wallpaper_below_header");
  platform::state::notifierOf(*container_, vantrel::wallpaperFitModeProvider).setMode(vantrel::WallpaperFitMode::edgeToEdge).detach();
  EXPECT_EQ(screen.wallpaperTop(), headerTop);
  ASSERT_TRUE(pumpUntilPainted(*window_));
  EXPECT_EQ(pixelAt(screen, screen.get_allocated_width() - 2, y), behind);
}

}  // namespace
