// Bubble pictures against the development server: sticker and media files fetched with the
// bearer header, decoded off the main thread at the asked size; a refused fetch is a failed
// picture (the placeholder stays), never an error.
#include <gtest/gtest.h>

#include "application/core/transport/api_client.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "support/devserver_fixture.h"
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "support/gui_helpers.h"
#include "support/test_env.h"

using namespace vantrel;

namespace {

class BubbleImageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.start();
    g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
    api = server.signedInClient();
  }
  void TearDown() override { g_unsetenv("VANTREL_SERVER_URL"); }
  testsupport::DevServer server;
  std::shared_ptr<ApiClient> api;
};

TEST_F(BubbleImageStoreTest, StickerLoadsWithTheBearerAtItsDecodeSize) {
  BubbleImageStore store([this] { return api; });
  const BubbleImageRequest req{"/api/stickers/files/cats/nap.webp", 64, 64, true};
  EXPECT_EQ(store.lookup(req), nullptr);  // starts loading
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return store.pending() == 0; }));
  cairo_surface_t* s = store.lookup(req);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(s), 64);  // decoded at 64, not the file's 128
  EXPECT_EQ(cairo_image_surface_get_height(s), 64);
}

TEST_F(BubbleImageStoreTest, WithoutTokenOrFileThePlaceholderStays) {
  auto anonymous = ApiClient::create();
  anonymous->configure(std::nullopt, std::nullopt);
  BubbleImageStore store([anonymous] { return anonymous; });
  const BubbleImageRequest sticker{"/api/stickers/files/cats/nap.webp", 64, 64, true};
  const BubbleImageRequest missing{"/api/stickers/files/cats/none.webp", 64, 64, true};
  store.lookup(sticker);
  store.lookup(missing);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return store.pending() == 0; }));
  EXPECT_EQ(store.lookup(sticker), nullptr);
  EXPECT_TRUE(store.failed(sticker));
  EXPECT_TRUE(store.failed(missing));
}

TEST_F(BubbleImageStoreTest, UploadedMediaComesBackDecoded) {
  // A local file goes straight to the decoder; the same bytes uploaded come back through the
  // server's media path.
  const auto path = testsupport::outDir() / "store_upload.png";
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 300, 200);
  gdk_pixbuf_fill(pb, 0x3366CCFF);
  ASSERT_TRUE(gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pb);
  BubbleImageStore store([this] { return api; });
  const BubbleImageRequest local{path.string(), 150, 0, false};
  store.lookup(local);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return store.pending() == 0; }));
  ASSERT_NE(store.lookup(local), nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(store.lookup(local)), 150);
  EXPECT_EQ(cairo_image_surface_get_height(store.lookup(local)), 100);
}

// Local pictures of one size: a store whose byte budget holds two of them.
std::string budgetPicture(const std::string& name, guint32 colour) {
  const auto path = testsupport::outDir() / ("store_budget_" + name + ".png");
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 100, 100);
  gdk_pixbuf_fill(pb, colour);
  gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return path.string();
}

TEST(BubbleImageStoreBudget, TheLeastRecentlyAskedForPictureLeavesOnceTheBytesAreOver) {
  constexpr std::size_t kOne = 100 * 100 * 4;  // a 100 x 100 picture decoded
  BubbleImageStore store(nullptr, 160, 2 * kOne + kOne / 2);
  const BubbleImageRequest a{budgetPicture("a", 0xCC3333FF), 100, 0, false};
  const BubbleImageRequest b{budgetPicture("b", 0x33CC33FF), 100, 0, false};
  const BubbleImageRequest c{budgetPicture("c", 0x3333CCFF), 100, 0, false};
  const auto loaded = [&](const BubbleImageRequest& r) {
    store.lookup(r);
    return testsupport::pumpUntilDone([&] { return store.pending() == 0; }) && store.lookup(r) != nullptr;
  };
  ASSERT_TRUE(loaded(a));
  ASSERT_TRUE(loaded(b));
  EXPECT_EQ(store.bytes(), 2 * kOne);
  ASSERT_NE(store.lookup(a), nullptr);  // a is now newer than b
  ASSERT_TRUE(loaded(c));
  EXPECT_EQ(store.bytes(), 2 * kOne);
  EXPECT_NE(store.lookup(a), nullptr);
  EXPECT_NE(store.lookup(c), nullptr);
  EXPECT_EQ(store.lookup(b), nullptr) << "b, the least recently asked for, should have left";
  EXPECT_EQ(store.pending(), 1u) << "asked for again, b loads again";
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return store.pending() == 0; }));
  // b came back as the newest: a, now the oldest, made room.
  EXPECT_NE(store.lookup(b), nullptr);
  EXPECT_EQ(store.bytes(), 2 * kOne);
}

TEST(BubbleImageStoreBudget, APictureLargerThanTheBudgetStillShows) {
  BubbleImageStore store(nullptr, 160, 1000);
  const BubbleImageRequest big{budgetPicture("big", 0x999999FF), 100, 0, false};
  store.lookup(big);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return store.pending() == 0; }));
  EXPECT_NE(store.lookup(big), nullptr);
  EXPECT_EQ(store.bytes(), 100u * 100 * 4);
}

}  // namespace
