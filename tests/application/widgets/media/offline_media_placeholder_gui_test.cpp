// The placeholder tile's look, drawn onto a clear surface: which kinds get the dark video tile,
// which the theme's highest surface, and the sticker that is its icon alone.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <string>

#include "application/widgets/kit/app_theme.h"
#include "application/widgets/media/offline_media_placeholder.h"
#include "support/gui_helpers.h"
#include "support/widget_snapshot.h"

namespace {

using vantrel::ChatMediaPlaceholderOptions;
using vantrel::OfflineMediaKind;

class OfflineMediaPlaceholderGuiTest : public testsupport::GuiTest {
 protected:
  // The tile drawn alone onto a transparent surface; the pixel at (x, y) as ARGB bytes.
  std::array<int, 4> drawnAt(OfflineMediaKind kind, ChatMediaPlaceholderOptions options, int x, int y) {
    auto* tile = vantrel::chatMediaPlaceholder(kind, options);
    window_->remove();
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->pack_start(*tile, Gtk::PACK_SHRINK);
    window_->add(*box);
    window_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilPainted(*tile));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, tile->get_allocated_width(), tile->get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(tile->gobj()), cr->cobj());
    surface->flush();
    const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
    // Premultiplied BGRA in memory on a little-endian machine; opaque pixels read as they are.
    return {p[3], p[2], p[1], p[0]};
  }
};

std::array<int, 4> opaque(unsigned rgb) { return {255, int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}; }

TEST_F(OfflineMediaPlaceholderGuiTest, EachKindTakesItsFillAndTheStickerHasNoBox) {
  struct Case {
    const char* what;
    OfflineMediaKind kind;
    bool compact, loading, dark;
    std::array<int, 4> corner;  // a pixel inside the box near its top edge
  };
  const Case cases[] = {
      {"a video tile", OfflineMediaKind::video, false, false, false, opaque(0x2C2838)},
      {"a compact video", OfflineMediaKind::video, true, false, false, opaque(0xEAE7F5)},
      {"a picture", OfflineMediaKind::image, false, false, false, opaque(0xEAE7F5)},
      {"a loading video", OfflineMediaKind::video, false, true, false, opaque(0xEAE7F5)},
      {"a file", OfflineMediaKind::file, false, false, false, opaque(0xEAE7F5)},
      {"a sticker", OfflineMediaKind::sticker, false, false, false, {0, 0, 0, 0}},
      {"a loading sticker", OfflineMediaKind::sticker, false, true, false, opaque(0xEAE7F5)},
      {"a picture, dark", OfflineMediaKind::image, false, false, true, opaque(0x342D4B)},
      {"a video tile, dark", OfflineMediaKind::video, false, false, true, opaque(0x2C2838)},
  };
  for (const auto& c : cases) {
    (c.dark ? vantrel::AppTheme::dark() : vantrel::AppTheme::light(true)).apply();
    ChatMediaPlaceholderOptions o;
    o.compact = c.compact;
    o.loading = c.loading;
    EXPECT_EQ(drawnAt(c.kind, o, 63, 6), c.corner) << c.what;
  }
  vantrel::AppTheme::light(true).apply();
}

TEST_F(OfflineMediaPlaceholderGuiTest, TheDefaultTileIs126By98WithRoundedCorners) {
  auto* tile = vantrel::chatMediaPlaceholder(OfflineMediaKind::image);
  EXPECT_EQ(tile->options().width, 126);
  EXPECT_EQ(tile->options().height, 98);
  EXPECT_EQ(tile->options().borderRadius, 10);
  delete tile;
  // The corner itself is cut round: nothing drawn at the very corner, the fill just inside.
  EXPECT_EQ(drawnAt(OfflineMediaKind::image, {}, 0, 0)[0], 0);
  EXPECT_EQ(drawnAt(OfflineMediaKind::image, {}, 10, 10), opaque(0xEAE7F5));
}

// Every kind and state side by side, for the eye, in both themes.
TEST_F(OfflineMediaPlaceholderGuiTest, TheTilesInBothThemes) {
  for (const bool dark : {false, true}) {
    (dark ? vantrel::AppTheme::dark() : vantrel::AppTheme::light(true)).apply();
    window_->remove();
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(8);
    grid->set_column_spacing(8);
    grid->set_border_width(8);
    int col = 0;
    for (const auto kind : {OfflineMediaKind::image, OfflineMediaKind::video, OfflineMediaKind::sticker, OfflineMediaKind::file}) {
      int row = 0;
      for (const auto& [compact, loading] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        ChatMediaPlaceholderOptions o;
        o.compact = compact;
        o.loading = loading;
        if (compact) o.width = o.height = 56;
        grid->attach(*vantrel::chatMediaPlaceholder(kind, o), col, row++);
      }
      ++col;
    }
    window_->add(*grid);
    window_->show_all();
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    testsupport::screenshot(*window_, dark ? "offline_placeholders_dark" : "offline_placeholders_light", "media");
    // The spinners turn with the frame clock; the share of pixels they change stays under the
    // comparison's limit.
    EXPECT_TRUE(testsupport::looksLikeReference(*grid, "tests/application/widgets/media/reference", "media",
                                                dark ? "offline_placeholders_dark" : "offline_placeholders_light"));
  }
  vantrel::AppTheme::light(true).apply();
}

}  // namespace
