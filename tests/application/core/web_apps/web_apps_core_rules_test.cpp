// The home's tile layout, the block-rule store over a real preferences file, and the preparation
// of picture icons from real image files.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <iterator>

#include "application/core/web_apps/web_app_block_rules_store.h"
#include "application/core/web_apps/web_app_icon_prep.h"
#include "application/core/web_apps/web_apps_home_layout.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"

using namespace vantrel;
using nlohmann::json;

// Exercises a layout function that turns width, row length and app count into tile size and gaps,
// a rule store that keeps every app's list in one JSON value, and a function that turns an image
// file into PNG bytes. The store fixture writes that value directly and reads it back raw, so the
// tests see what the store left there. The icon tests write their own files, then decode the PNG
// and sample its pixels.
TEST(WebAppsHomeLayout, TileSizesAndGapsFollowTheOfferedWidth) {
  // The rows take 64 off the width: 400 leaves 336. Tiles are at most 56 wide and shrink to keep
  // gaps of 7.5: five across 256 give (256 - 4 * 7.5) / 5 = 45.2. For 200 the same sum gives 21.2,
  // which is raised to 34.
  struct Case {
    double width;
    int perRow;
    std::size_t apps;
    double size;
    // Two apps alone spread over the full width with one gap of 224. As the last row after a full
    // one, two apps keep that row's gap of 112 / 3, so the tiles line up.
    std::vector<std::pair<std::size_t, double>> rows;  // count, gap
  } cases[] = {
      {400, 4, 4, 56, {{4, (336 - 224) / 3.0}}},
      {320, 5, 5, 45.2, {{5, 7.5}}},
      {320, 3, 7, 56, {{3, (256 - 168) / 2.0}, {3, (256 - 168) / 2.0}, {1, 0}}},
      {400, 4, 2, 56, {{2, 336 - 112}}},
      {400, 4, 6, 56, {{4, 112 / 3.0}, {2, 112 / 3.0}}},  // a short last row keeps the columns
      {200, 9, 3, 34, {{3, (136 - 102) / 2.0}}},          // clamped to 5 per row... and to 34 px
  };
  for (const auto& c : cases) {
    const auto l = webAppsHomeLayout(c.width, c.perRow, c.apps);
    EXPECT_NEAR(l.tileSize, c.size, 1e-9) << c.width << " " << c.perRow;
    ASSERT_EQ(l.rows.size(), c.rows.size()) << c.width << " " << c.perRow;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(l.rows[i].count, c.rows[i].first);
      EXPECT_NEAR(l.rows[i].gap, c.rows[i].second, 1e-9) << c.width << " row " << i;
    }
  }
  // A row length of 2 is raised to 3.
  EXPECT_EQ(webAppsHomeLayout(400, 2, 1).perRow, 3);
}

namespace {

class WebAppBlockRulesStoreTest : public ::testing::Test {
 protected:
  // Declared before prefs_, which is built from its path. Members are destroyed in reverse, so the
  // directory outlives the preferences.
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  void store(const json& all) { prefs_.prefs().setString(kWebAppBlockRulesKey, all.dump()); }
  // A missing key reads as JSON null, so parsing does not throw and a test can tell it from an
  // empty object.
  json stored() { return json::parse(prefs_.prefs().getString(kWebAppBlockRulesKey).value_or("null")); }
  static json rule(int i) {
    return {{"id", "r" + std::to_string(i)}, {"type", "domain"}, {"value", "ads" + std::to_string(i) + ".example"},
            {"label", "Ads"}, {"createdAt", "2024-05-01T10:30:00Z"}, {"extra", true}};
  }
};

}  // namespace

// Two of the four entries load: the one with a blank id and the bare string are left out. r2 has
// neither type nor label, so a rule loads without them.
TEST_F(WebAppBlockRulesStoreTest, LoadsValidRulesOfOneAppInOrder) {
  store({{"A", json::array({rule(1), {{"id", ""}, {"value", "x"}}, "not an object", {{"id", " r2 "}, {"value", " .x "}}})},
         {"B", "not a list"}});
  const auto a = WebAppBlockRulesStore::load("A");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].type, WebAppBlockRuleType::domain);
  EXPECT_EQ(a[1].id, "r2");
  EXPECT_EQ(a[1].value, ".x");
  EXPECT_TRUE(WebAppBlockRulesStore::load("B").empty());
  EXPECT_TRUE(WebAppBlockRulesStore::load("C").empty());
  // Text that does not parse gives an empty list, not an exception.
  prefs_.prefs().setString(kWebAppBlockRulesKey, "{damaged");
  EXPECT_TRUE(WebAppBlockRulesStore::load("A").empty());
}

// Removal works on the capped list: 60 are stored, 50 load and 49 are written back, so the rules
// past the fiftieth leave the store too.
TEST_F(WebAppBlockRulesStoreTest, RemovingRewritesTheFirstFiftyAndTheLastRemovalDropsTheKey) {
  json sixty = json::array();
  for (int i = 0; i < 60; ++i) sixty.push_back(rule(i));
  store({{"A", sixty}, {"B", json::array({rule(7)})}});
  EXPECT_EQ(WebAppBlockRulesStore::load("A").size(), 50u);
  const auto left = WebAppBlockRulesStore::remove("r3", "A");
  EXPECT_EQ(left.size(), 49u);
  const auto after = stored();
  EXPECT_EQ(after["A"].size(), 49u);
  EXPECT_FALSE(after["A"][0].contains("extra"));  // only the rule's own keys are written back
  const auto gone = WebAppBlockRulesStore::remove("r7", "B");
  EXPECT_TRUE(gone.empty());
  EXPECT_FALSE(stored().contains("B"));
}

TEST_F(WebAppBlockRulesStoreTest, ClearWritesOnlyWhenTheAppHadRules) {
  store({{"A", json::array({rule(1)})}});
  const std::string before = prefs_.prefs().getString(kWebAppBlockRulesKey).value();
  WebAppBlockRulesStore::clear("nobody");
  // Comparing the raw text shows that clearing an unknown app leaves the value byte for byte as it
  // was.
  EXPECT_EQ(prefs_.prefs().getString(kWebAppBlockRulesKey), std::optional<std::string>(before));
  WebAppBlockRulesStore::clear("A");
  // Clearing the last app leaves an empty object under the key; a missing key would read as null
  // here.
  EXPECT_EQ(stored(), json::object());
}

namespace {

// A JPEG of w x h, red in its top-left quarter, with an EXIF orientation tag.
std::string webAppIconTestJpeg(const std::filesystem::path& dir, int w, int h, int orientation) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  gdk_pixbuf_fill(p, 0x2040F0FF);
  // A sub-pixbuf shares its parent's pixels, so filling it paints into p, and releasing it drops
  // just the view.
  GdkPixbuf* red = gdk_pixbuf_new_subpixbuf(p, 0, 0, w / 2, h / 2);
  gdk_pixbuf_fill(red, 0xFF0000FF);
  g_object_unref(red);
  const auto path = (dir / "photo.jpg").string();
  EXPECT_TRUE(gdk_pixbuf_save(p, path.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
  g_object_unref(p);
  std::ifstream in(path, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), {});
  const unsigned char app1[] = {0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0,
                                0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<unsigned char>(orientation), 0, 0, 0, 0, 0, 0, 0};
  // Offset 2 is right behind the two-byte marker that starts a JPEG, where the Exif segment
  // belongs.
  jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << jpeg;
  return path;
}

}  // namespace

TEST(WebAppIconPrep, AnExifTurnedPhotoBecomesAnUprightSquarePng) {
  testsupport::TempDir dir;
  // 400 x 300 stored, shown turned a quarter clockwise (orientation 6): 300 x 400 upright, its
  // red corner at the top right.
  const std::string png = prepareWebAppIconPng(webAppIconTestJpeg(dir.path(), 400, 300, 6));
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr));
  // Closing ends the decoding, so it comes before the picture is fetched. The pixbuf belongs to
  // the loader, which is therefore released after the last pixel is read.
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* out = gdk_pixbuf_loader_get_pixbuf(loader);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(out), 256);
  EXPECT_EQ(gdk_pixbuf_get_height(out), 256);
  // Rows are stepped by the row stride, which can exceed width times channels. The crop keeps rows
  // 50 to 349 of the upright picture, which leaves red in the right half of the top 150 rows.
  // Scaled from 300 to 256, both edges fall at 128, well away from the sampled points.
  auto pixel = [&](int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(out) + y * gdk_pixbuf_get_rowstride(out) + x * gdk_pixbuf_get_n_channels(out);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The middle 300 x 300 of the upright picture: red above the middle on the right, blue on the left.
  EXPECT_GT(pixel(230, 40)[0], 200);
  EXPECT_LT(pixel(230, 40)[2], 80);
  EXPECT_LT(pixel(25, 40)[0], 80);
  EXPECT_LT(pixel(230, 220)[0], 80);
  g_object_unref(loader);
}

TEST(WebAppIconPrep, AFileThatIsNoPictureIsRefused) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "notes.txt";
  std::ofstream(path) << "not a picture";
  try {
    prepareWebAppIconPng(path.string());
    // Reached if nothing was thrown. The try block is there because the message is checked as well
    // as the type.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid icon image");
  }
}
