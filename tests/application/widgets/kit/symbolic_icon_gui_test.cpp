// The symbolic icons drawn at build time (tools/symbolic_icons) under a real display: each one
// looks as GTK draws the theme's SVG at its size, and the kit shows one only where it stands in
// for that SVG.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "application/widgets/kit/symbolic_icon.h"
#include "support/gui_helpers.h"
#include "support/test_env.h"

namespace {

// Checks the icon copies drawn at build time against GTK's own drawing, and checks when the kit
// picks such a copy. The first test reads the list of names and sizes, has GTK load both the
// theme's picture and the drawn copy with the same four colours, and compares them pixel by pixel.
// The second puts icons into a Gtk::Image under different icon themes and looks at what the image
// then holds: a file icon for a copy, an icon name otherwise. Both run against a live GTK, and the
// second changes the default Gtk::Settings while it works.
class SymbolicIconGuiTest : public testsupport::GuiTest {};

// Reads one "name size" pair per line, skipping empty lines and those starting with '#'. A line
// "go-home-symbolic 22" becomes {"go-home-symbolic", 22}; one without a readable number keeps size
// 0. A file that can't be opened gives an empty list, so the caller has to check for that.
std::vector<std::pair<std::string, int>> drawnList() {
  std::ifstream in(testsupport::sourceDir() / "tools" / "symbolic_icons" / "icons.txt");
  std::vector<std::pair<std::string, int>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int size = 0;
    fields >> name >> size;
    out.emplace_back(name, size);
  }
  return out;
}

// GTK's own symbolic colouring, one distinct colour per role.
Glib::RefPtr<Gdk::Pixbuf> colouredBy(GtkIconInfo* info) {
  const GdkRGBA fg{0.2, 0.4, 0.8, 1}, success{0.1, 0.7, 0.2, 1}, warning{0.9, 0.6, 0.1, 1}, error{0.8, 0.1, 0.1, 1};
  GError* err = nullptr;
  GdkPixbuf* p = gtk_icon_info_load_symbolic(info, &fg, &success, &warning, &error, nullptr, &err);
  if (err) ADD_FAILURE() << err->message;
  g_clear_error(&err);
  g_object_unref(info);
  return Glib::wrap(p);
}

// The largest difference of two pictures' premultiplied channels (255 when the sizes differ).
int largestDifference(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
  if (a->get_width() != b->get_width() || a->get_height() != b->get_height() || !a->get_has_alpha() ||
      !b->get_has_alpha())
    return 255;
  int worst = 0;
  for (int y = 0; y < a->get_height(); ++y)
    for (int x = 0; x < a->get_width(); ++x) {
      // Rows may be padded, so each row starts at a multiple of the rowstride, not of width * 4.
      // The 4 bytes per pixel hold because both pictures have alpha.
      const guint8* p = a->get_pixels() + y * a->get_rowstride() + x * 4;
      const guint8* q = b->get_pixels() + y * b->get_rowstride() + x * 4;
      worst = std::max(worst, std::abs(p[3] - q[3]));
      // Weighting by alpha keeps the colour of see-through pixels from counting: at alpha 0 any
      // colour gives 0, and 200 at alpha 128 gives 200 * 128 / 255 = 100.
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[c] * p[3] / 255 - q[c] * q[3] / 255));
    }
  return worst;
}

bool endsWith(const std::string& s, const std::string& tail) {
  // The size check comes first because the unsigned subtraction would wrap for an s shorter than
  // tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SymbolicIconGuiTest, EachDrawnIconLooksAsGtkDrawsTheThemesSvgAtThatSize) {
  // A theme object of its own, so the lookups don't depend on the icon theme set for the display.
  GtkIconTheme* theme = gtk_icon_theme_new();
  gtk_icon_theme_set_custom_theme(theme, "Adwaita");
  const auto list = drawnList();
  ASSERT_FALSE(list.empty());
  for (const auto& [name, size] : list) {
    SCOPED_TRACE(name + " at " + std::to_string(size) + " px");
    // Only a size the theme has no picture for needs a copy: there GTK would draw the SVG.
    GtkIconInfo* themed = gtk_icon_theme_lookup_icon(theme, name.c_str(), size, GtkIconLookupFlags(0));
    ASSERT_NE(themed, nullptr);
    EXPECT_TRUE(endsWith(gtk_icon_info_get_filename(themed), ".svg")) << gtk_icon_info_get_filename(themed);
    // The file name had to be read before this call, which releases themed.
    const auto want = colouredBy(themed);

    const std::string drawn = vantrel::drawnSymbolicIconPath(name, size);
    ASSERT_FALSE(drawn.empty()) << "the build drew no copy";
    GFile* file = g_file_new_for_path(drawn.c_str());
    GIcon* icon = g_file_icon_new(file);
    // Looking the file up as an icon gives a GtkIconInfo, so the copy goes through the same
    // symbolic colouring as the theme's picture.
    GtkIconInfo* copy = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GtkIconLookupFlags(0));
    g_object_unref(icon);
    g_object_unref(file);
    ASSERT_NE(copy, nullptr);
    const auto got = colouredBy(copy);
    ASSERT_TRUE(want && got);
    EXPECT_EQ(got->get_width(), size);
    // Up to 3 of 255 levels per premultiplied channel may differ, in the worst pixel and not on
    // average.
    EXPECT_LE(largestDifference(want, got), 3);
  }
  g_object_unref(theme);
}

TEST_F(SymbolicIconGuiTest, TheCopyStandsInOnlyUnderAdwaitaForTheSizesDrawn) {
  auto settings = Gtk::Settings::get_default();
  // The settings object is shared by the whole process, so the name is kept here and put back
  // after the last case.
  const Glib::ustring themeBefore = settings->property_gtk_icon_theme_name().get_value();
  settings->property_gtk_icon_theme_name() = "Adwaita";
  struct Case {
    const char* name;
    int size;
    const char* iconTheme;
    bool copy;
  };
  for (const Case& c : {Case{"go-home-symbolic", 22, "Adwaita", true},
                        Case{"image-x-generic-symbolic", 14, "Adwaita", true},
                        Case{"go-home-symbolic", 24, "Adwaita", false},    // the theme's own PNG
                        Case{"go-next-symbolic", 22, "Adwaita", false},    // never drawn
                        Case{"go-home-symbolic", 22, "hicolor", false}}) {  // another theme's look
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.size) + " under " + c.iconTheme);
    // Set before the icon is asked for, since the choice between copy and name depends on the
    // current theme.
    settings->property_gtk_icon_theme_name() = c.iconTheme;
    Gtk::Image image;
    vantrel::setSymbolicIcon(image, c.name, c.size);
    EXPECT_EQ(image.get_pixel_size(), c.size);
    if (c.copy) {
      ASSERT_EQ(image.get_storage_type(), Gtk::IMAGE_GICON);
      GIcon* icon = nullptr;
      // The icon is only borrowed from the image and isn't released here, while the path below is
      // a new string that has to be freed.
      gtk_image_get_gicon(image.gobj(), &icon, nullptr);
      ASSERT_TRUE(G_IS_FILE_ICON(icon));
      gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
      EXPECT_EQ(std::string(path), vantrel::drawnSymbolicIconPath(c.name, c.size));
      g_free(path);
    } else {
      ASSERT_EQ(image.get_storage_type(), Gtk::IMAGE_ICON_NAME);
      const gchar* name = nullptr;
      gtk_image_get_icon_name(image.gobj(), &name, nullptr);
      EXPECT_STREQ(name, c.name);
    }
  }
  settings->property_gtk_icon_theme_name() = themeBefore;
}

}  // namespace
