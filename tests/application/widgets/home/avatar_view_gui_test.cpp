// The avatar's kept paint: painted again unchanged it copies its paint, and whatever it shows
// next (another name, the presence mark, another scale) is painted afresh, never stale.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "application/widgets/home/avatar_view.h"
#include "support/gui_helpers.h"

using namespace vantrel;

namespace {

class AvatarViewGuiTest : public testsupport::GuiTest {};

AppUser user(const std::string& name, bool online = false) {
  AppUser u;
  u.id = "u-" + name;
  u.displayName = name;
  u.online = online;
  return u;
}

// The avatar painted into a fresh surface at (x, y), at the device scale.
std::vector<unsigned char> pixels(AvatarView& a, double scale = 1, double x = 0, double y = 0) {
  const int side = static_cast<int>(64 * scale);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  auto cr = Cairo::Context::create(surface);
  cr->translate(x, y);
  a.paint(cr);
  surface->flush();
  const unsigned char* data = surface->get_data();
  return std::vector<unsigned char>(data, data + surface->get_stride() * side);
}

// What an avatar that never painted before shows for the same user.
std::vector<unsigned char> freshPixels(const AppUser& u, bool presence, double scale = 1) {
  AvatarView fresh(22.5);
  fresh.showUser(u, std::nullopt, presence);
  return pixels(fresh, scale);
}

TEST_F(AvatarViewGuiTest, APaintAgainCopiesTheLastOneAndAnyNewLookIsPaintedAfresh) {
  AvatarView avatar(22.5);
  const AppUser ann = user("Ann Lee", true);
  avatar.showUser(ann, std::nullopt, false);
  const auto first = pixels(avatar);
  EXPECT_EQ(pixels(avatar), first) << "the kept paint differs from the paint it was kept from";
  EXPECT_EQ(first, freshPixels(ann, false));
  struct Case {
    const char* what;
    AppUser shown;
    bool presence;
    double scale;
  };
  const std::vector<Case> cases = {
      {"another name", user("Bob Stone", true), false, 1},
      {"the presence mark", user("Bob Stone", true), true, 1},
      {"twice the scale", user("Bob Stone", true), true, 2},
      {"back to the first", ann, false, 1},
  };
  for (const auto& c : cases) {
    avatar.showUser(c.shown, std::nullopt, c.presence);
    const auto want = freshPixels(c.shown, c.presence, c.scale);
    EXPECT_EQ(pixels(avatar, c.scale), want) << c.what << ", painted";
    EXPECT_EQ(pixels(avatar, c.scale), want) << c.what << ", painted again";
  }
  // Off whole pixels the avatar is drawn, not copied: the same as a fresh one drawn there.
  AvatarView fresh(22.5);
  fresh.showUser(ann, std::nullopt, false);
  EXPECT_EQ(pixels(avatar, 1, 0.5, 0.25), pixels(fresh, 1, 0.5, 0.25));
  EXPECT_NE(pixels(avatar, 1, 0.5, 0.25), first);
}

// On the display's own surfaces (what a window paints into) the kept paint is one of the server's
// too: copied from there, it is the same as the drawing.
TEST_F(AvatarViewGuiTest, OnTheDisplaysSurfacesTheCopyIsTheSameAsTheDrawing) {
  Gtk::Window window;
  gtk_widget_realize(GTK_WIDGET(window.gobj()));
  const auto onDisplay = [&](AvatarView& a) {
    cairo_surface_t* target = gdk_window_create_similar_surface(window.get_window()->gobj(), CAIRO_CONTENT_COLOR_ALPHA, 64, 64);
    EXPECT_EQ(cairo_surface_get_type(target), CAIRO_SURFACE_TYPE_XLIB);
    {
      auto cr = Cairo::Context::create(Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(target, false)));
      a.paint(cr);
    }
    // Read back through an image.
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 64, 64);
    auto back = Cairo::Context::create(image);
    cairo_set_source_surface(back->cobj(), target, 0, 0);
    back->paint();
    image->flush();
    cairo_surface_destroy(target);
    const unsigned char* data = image->get_data();
    return std::vector<unsigned char>(data, data + image->get_stride() * 64);
  };
  const AppUser ann = user("Ann Lee", true);
  AvatarView avatar(22.5);
  avatar.showUser(ann, std::nullopt, true);
  const auto drawn = onDisplay(avatar);
  const auto copied = onDisplay(avatar);
  EXPECT_EQ(copied, drawn);
  EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0), static_cast<long>(drawn.size())) << "nothing was painted";
  // Painted into an image afterwards, the copy is fetched back whole.
  EXPECT_EQ(pixels(avatar), drawn);
}

}  // namespace
