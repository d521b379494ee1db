// The assistant's activity banner under Xvfb: the title's fallback, the detail line, and the
// card's shimmer that runs only while shown and stops where it stands when hidden.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/widgets/assistant/orlaine_server_activity_banner.h"
#include "support/gui_helpers.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

std::array<int, 3> activityCardPixel(double s, int x) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 40);
  paintOrlaineActivityCard(Cairo::Context::create(surface), 200, 40, s);
  surface->flush();
  const unsigned char* p = surface->get_data() + 20 * surface->get_stride() + x * 4;
  return {p[2], p[1], p[0]};
}

TEST(OrlaineActivityBannerGuiTest, TitleFallbackDetailAndAShimmerOnlyWhileShown) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  Gtk::Main::init_gtkmm_internals();
  EXPECT_EQ(orlaineActivityTitle(std::string(), false), "Working on the server…");
  EXPECT_EQ(orlaineActivityTitle(std::nullopt, true), "A szerveren dolgozik…");
  EXPECT_EQ(orlaineActivityTitle(std::string("Indexing"), false), "Indexing");

  // The band's middle: mint at s = 0, lilac at s = 1; the edges stay lilac.
  EXPECT_EQ(activityCardPixel(0, 100), (std::array<int, 3>{0xE8, 0xF7, 0xF3}));
  EXPECT_EQ(activityCardPixel(1, 120), (std::array<int, 3>{0xF3, 0xF0, 0xFF}));
  EXPECT_EQ(activityCardPixel(0, 1)[1], 0xF0);

  Gtk::Window window;
  window.set_default_size(400, 120);
  auto* banner = Gtk::make_managed<OrlaineServerActivityBanner>();
  window.add(*banner);
  window.show_all();
  banner->update("Indexing", std::string("12 files"), true);
  EXPECT_TRUE(banner->shown());
  EXPECT_EQ(banner->detail(), "12 files");
  EXPECT_TRUE(banner->shimmering());
  ASSERT_TRUE(pumpUntilDone([&] { return banner->shimmer() > 0.01; })) << "the shimmer moves";
  banner->update("Indexing", std::nullopt, false);
  EXPECT_FALSE(banner->shimmering());
  const double held = banner->shimmer();
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(banner->shimmer(), held) << "stopped where it stood";
  EXPECT_EQ(banner->detail(), "");
  banner->update("Indexing", std::string("   "), true);
  EXPECT_TRUE(banner->shimmering());
  EXPECT_EQ(banner->detail(), "") << "a blank detail shows no second line";
}

}  // namespace
