// The attach panel's media bank strip in a real window against the development server: what
// stands in place of items while loading, after a failure (whose Retry reloads) and for an empty
// bank; a picture covers its rounded tile, a video without a thumbnail shows the play mark on its
// poster, a file its icon, never a broken picture.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/data/media_bank_notifier.h"
#include "application/widgets/media/media_bank_recent_strip.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

class MediaBankRecentStripGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  MediaBankRecentStripGuiTest() : ChatPageTest(520, 200) {}
  // Puts a new strip into the window and returns after its first paint. The tap callback keeps the
  // bare pointer, so the caller's vector must outlive the taps.
  vantrel::MediaBankRecentStrip& show(std::vector<vantrel::MediaBankItem>* tapped) {
    strip_ = Gtk::make_managed<vantrel::MediaBankRecentStrip>(
        *container_, [tapped](const vantrel::MediaBankItem& i) { tapped->push_back(i); });
    host_->add(*strip_);
    window_->show_all();
    EXPECT_TRUE(pumpUntilPainted(*window_));
    return *strip_;
  }
  // The colour at (x, y) of the strip's drawing, 0xRRGGBB.
  unsigned pixel(Gtk::Widget& w, int x, int y) {
    auto s = testsupport::drawWidgetSurface(w);
    // The stride is the length of a row in bytes, which can exceed four times the width. Each
    // pixel is stored as blue, green, red, alpha on a little-endian machine, hence p[2] for red.
    const unsigned char* p = s->get_data() + y * s->get_stride() + x * 4;
    return (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
  }
  // Shift 16 picks red, 8 green and 0 blue: 0xE02020 with shift 16 gives 0xE0.
  static int channel(unsigned rgb, int shift) { return (rgb >> shift) & 0xFF; }

  testsupport::TempDir files_;
  vantrel::MediaBankRecentStrip* strip_ = nullptr;
};

TEST_F(MediaBankRecentStripGuiTest, LoadingFailureAndEmptyStandInForItemsAndRetryReloads) {
  signIn();
  // Empties the bank on the server first, so the strip settles on "empty" and the later count of
  // two includes only the items added here.
  server_->call("DELETE", "/api/media-bank", nullptr, token_);
  std::vector<vantrel::MediaBankItem> tapped;
  auto& strip = show(&tapped);
  auto& bank = platform::state::notifierOf(*container_, vantrel::mediaBankProvider);
  ASSERT_TRUE(pumpUntilDone([&] { return strip.stateName() == "empty"; }));
  // The state is set by hand, since a real load could be over before the test sees it. The strip
  // must follow within the same call.
  bank.setState(platform::state::AsyncValue<vantrel::MediaBankViewState>::loading());
  EXPECT_EQ(strip.stateName(), "loading");
  // The items are added on the server only. Nothing here asks the bank to reload, so they can
  // reach the strip only through the server's push.
  server_->call("POST", "/api/dev/media-bank", {{"count", 2}}, token_);
  ASSERT_TRUE(pumpUntilDone([&] { return strip.itemButtons().size() == 2; })) << "the change push reloads";
  bank.setState(platform::state::AsyncValue<vantrel::MediaBankViewState>::error(
      std::make_exception_ptr(std::runtime_error("unreachable"))));
  ASSERT_EQ(strip.stateName(), "error");
  // Searches the widget tree depth first for the button by its label. It is a std::function
  // because the lambda has to call itself. A Gtk::Button is also a container, so the children of a
  // button with another label are searched too.
  std::function<Gtk::Button*(Gtk::Widget&)> retry = [&](Gtk::Widget& w) -> Gtk::Button* {
    if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_label() == "Retry") return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (auto* child : c->get_children())
        if (auto* found = retry(*child)) return found;
    return nullptr;
  };
  ASSERT_NE(retry(strip), nullptr);
  retry(strip)->clicked();
  ASSERT_TRUE(pumpUntilDone([&] { return strip.itemButtons().size() == 2; })) << "Retry reloads the first page";
  EXPECT_EQ(strip.stateName(), "");
  // The second button is used, as a tap that always reported the first item would otherwise go
  // unnoticed.
  strip.itemButtons()[1]->clicked();
  ASSERT_EQ(tapped.size(), 1u);
  EXPECT_EQ(tapped[0].id, container_->read(vantrel::mediaBankProvider).valueOrNull()->items[1].id);
}

TEST_F(MediaBankRecentStripGuiTest, APictureCoversItsTileAVideoShowsThePlayMarkAFileItsIcon) {
  signIn();
  server_->call("DELETE", "/api/media-bank", nullptr, token_);
  // A wide red picture: fitted it would leave white bands above and below; covering, it fills.
  const auto wide = files_.path() / "wide.png";
  {
    // Five times as wide as high, so that covering and fitting a square tile give clearly
    // different pixels.
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 300, 60);
    pb->fill(0xE02020FF);
    pb->save(wide.string(), "png");
  }
  auto& bank = platform::state::notifierOf(*container_, vantrel::mediaBankProvider);
  container_->read(vantrel::mediaBankProvider);
  // A real upload gives the item a picture the server can deliver, which the thumbnail count below
  // depends on.
  const auto picture = platform::blockOn(bank.uploadFile(wide.string(), std::string("wide.png")), std::chrono::seconds(30));
  // This is a copy of the bank's state; the strip sees the changed items only when setData hands
  // it back as a whole.
  vantrel::MediaBankViewState state = *container_->read(vantrel::mediaBankProvider).valueOrNull();
  // Video and file start as copies of the picture and get another id, type and URL, so differences
  // between the tiles come from these alone.
  vantrel::MediaBankItem video = picture, file = picture;
  video.id = "v1";
  video.type = "video";
  video.media.url = "/api/media/files/clip.mp4";
  file.id = "f1";
  file.type = "file";
  file.media.url = "/api/media/files/notes.pdf";
  state.items = {picture, video, file};
  // Set before the strip is built, so all three buttons are expected right after the first paint.
  bank.setData(state);
  std::vector<vantrel::MediaBankItem> tapped;
  auto& strip = show(&tapped);
  ASSERT_EQ(strip.itemButtons().size(), 3u);
  ASSERT_TRUE(pumpUntilDone([&] { return strip.thumbnailsShown() == 1; })) << "only the picture is fetched";
  ASSERT_TRUE(pumpUntilPainted(*window_));
  auto at = [&](int index, int x, int y) {
    int ox = 0, oy = 0;
    // Points are given relative to the tile inside its button and turned into strip coordinates,
    // because pixel() draws the whole strip.
    strip.itemButtons()[index]->get_child()->translate_coordinates(strip, x, y, ox, oy);
    return pixel(strip, ox, oy);
  };
  const int size = vantrel::MediaBankRecentStrip::kHeight;
  // The points lie near the top, bottom and left edges. Fitted, the 5:1 picture would fill only a
  // fifth of the height and leave the first two white. White passes the red limit as well, so it
  // is the green limit that tells the two apart: 0x20 is below 0x50, 0xFF is not.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{size / 2, 12}, {size / 2, size - 12}, {20, size / 2}}) {
    const unsigned c = at(0, x, y);
    EXPECT_GT(channel(c, 16), 0xC0) << "red at " << x << "," << y;
    EXPECT_LT(channel(c, 8), 0x50) << "covered, not fitted, at " << x << "," << y;
  }
  // The picture's own green is only 0x20, so a high value this close to the corner means the
  // background shows there.
  EXPECT_GT(channel(at(0, 1, 1), 8), 0xC0) << "the rounded corner is cut off";
  EXPECT_GT(channel(at(1, size / 2, size / 2 - 10), 8), 0xA0) << "the play circle in the middle";
  // Near the left edge and halfway down, clear of the circle in the middle, only the poster's dark
  // fill is met.
  EXPECT_LT(channel(at(1, 12, size / 2), 8), 0x40) << "on the video's dark poster";
  EXPECT_GT(channel(at(2, 12, size / 2), 8), 0xE0) << "a file's tile is white around its icon";
  testsupport::chatpage::screenshot(*window_, "media_bank", "recent_strip");
}

}  // namespace
