/*
 * Checks the rules that decide whether an emoji's still picture is usable, the Lottie timing that
 * gives its rest frame, and the cache in front of the files. Pixels draws test images in memory
 * and turns them into PNG bytes, so each rule can be tried right at its limit. The cache test
 * writes such images to a temp assets folder, and the last test runs the same validity check over
 * stills from the build output. Cache and catalog are process-wide, so the cache test resets them.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/core/chat/emoji/emoji_stills.h"
#include "platform/async/task.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// RGBA pixels, transparent but for an opaque box.
struct Pixels {
  int width, height;
  // Four bytes per pixel in rows without padding, which is why width * 4 serves as the stride
  // below.
  std::vector<std::uint8_t> rgba;
  Pixels(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
  // Fills columns x to x + w - 1 and rows y to y + h - 1; the box must lie inside the image, as
  // nothing is clipped. Returning *this lets calls be chained to build uneven shapes, with later
  // boxes overwriting earlier ones.
  Pixels& box(int x, int y, int w, int h, std::uint8_t alpha = 255) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) {
        auto* p = &rgba[(static_cast<std::size_t>(j) * width + i) * 4];
        // Colours vary with the position, and the cast wraps them at 256.
        p[0] = static_cast<std::uint8_t>(i * 7);
        p[1] = static_cast<std::uint8_t>(j * 13);
        p[2] = 90;
        p[3] = alpha;
      }
    return *this;
  }
  bool valid() const { return emojiStillPixelsLookValid(width, height, width * 4, 4, rgba.data()); }
  // PNG bytes; `comment` pads the file (a tEXt chunk) without changing the pixels.
  std::string png(const std::string& comment = {}) const {
    // The pixbuf borrows the vector's memory without copying it. The null destroy callback leaves
    // ownership with rgba, so the pixbuf must not outlive this object.
    GdkPixbuf* pb = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
                                             nullptr, nullptr);
    gchar* buf = nullptr;
    gsize size = 0;
    // The trailing arguments are key and value pairs ended by a null key; without a comment the
    // list ends at once.
    const bool ok = comment.empty() ? gdk_pixbuf_save_to_buffer(pb, &buf, &size, "png", nullptr, nullptr)
                                    : gdk_pixbuf_save_to_buffer(pb, &buf, &size, "png", nullptr, "tEXt::Comment",
                                                                comment.c_str(), nullptr);
    g_object_unref(pb);
    // A non-fatal check, because the fatal ASSERT macros only work in functions that return void.
    EXPECT_TRUE(ok);
    // The buffer can hold zero bytes, so the length is passed along; the copy is made before
    // g_free() releases the buffer.
    std::string out(buf, size);
    g_free(buf);
    return out;
  }
};

TEST(EmojiStills, PixelRules) {
  struct Case {
    const char* what;
    Pixels pixels;
    bool valid;
  };
  // Each failing box breaks one limit and is generous elsewhere: 95 x 200 has 19,000 visible
  // pixels but is too narrow. The uneven shape is 96 x 83 = 7,968 pixels plus a 13-pixel column
  // that brings its height to 96, making 7,981; a row of 18 gives 7,999 and one of 19 gives 8,000.
  const std::vector<Case> cases = {
      {"100 x 100 in the middle of 512", Pixels(512, 512).box(206, 206, 100, 100), true},
      {"the same box touching the top edge", Pixels(512, 512).box(206, 0, 100, 100), false},
      {"at the top but 180 high", Pixels(512, 512).box(206, 0, 100, 180), true},
      {"at the left edge, away from the top", Pixels(512, 512).box(0, 206, 100, 100), true},
      {"fully transparent", Pixels(512, 512), false},
      {"alpha 12 is not visible", Pixels(512, 512).box(156, 156, 200, 200, 12), false},
      {"alpha 13 is", Pixels(512, 512).box(156, 156, 200, 200, 13), true},
      {"box 95 wide", Pixels(512, 512).box(206, 150, 95, 200), false},
      {"box 95 high", Pixels(512, 512).box(150, 206, 200, 95), false},
      {"7,999 visible pixels in a 96 x 96 box", Pixels(512, 512).box(200, 200, 96, 83).box(200, 283, 1, 13).box(201, 283, 18, 1), false},
      {"8,000 of them", Pixels(512, 512).box(200, 200, 96, 83).box(200, 283, 1, 13).box(201, 283, 19, 1), true},
      {"smaller than 32 x 32", Pixels(31, 512).box(0, 100, 31, 300), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pixels.valid(), c.valid) << c.what;
}

TEST(EmojiStills, BytesUnder2000FailBeforeDecoding) {
  // Must be a value, not a reference: box() returns a reference to a temporary that is gone after
  // this statement.
  const Pixels good = Pixels(256, 256).box(28, 28, 200, 200);
  ASSERT_TRUE(good.valid());
  // A flat box compresses well, so padding sets the file size exactly.
  const std::string plain = Pixels(256, 256).box(28, 28, 200, 200, 200).png();
  const std::size_t base = plain.size();
  // Leaves room for the chunk's 20 extra bytes. If the plain file were too large, the unsigned
  // subtractions below would wrap to a huge padding length.
  ASSERT_LT(base + 40, 1999u);
  // tEXt adds 12 bytes of framing, "Comment" and its NUL.
  const std::size_t overhead = 12 + 8;
  // With a plain size of 1,500, for example, the padding is 1999 - 1500 - 20 = 479 characters, and
  // 480 in the next line. The pixels are the same in both, so only the file size can change the
  // answer.
  const std::string at1999 = Pixels(256, 256).box(28, 28, 200, 200, 200).png(std::string(1999 - base - overhead, 'x'));
  const std::string at2000 = Pixels(256, 256).box(28, 28, 200, 200, 200).png(std::string(2000 - base - overhead, 'x'));
  ASSERT_EQ(at1999.size(), 1999u);
  ASSERT_EQ(at2000.size(), 2000u);
  EXPECT_FALSE(emojiStillBytesLookValid(at1999));
  EXPECT_TRUE(emojiStillBytesLookValid(at2000));
  EXPECT_FALSE(emojiStillBytesLookValid(std::string(4000, '\x89')));  // does not decode
  EXPECT_TRUE(emojiStillBytesLookValid(good.png(std::string(2500, 'x'))));
}

TEST(EmojiStills, RestProgress) {
  struct Case {
    const char* json;
    double rest;
  };
  // The rest point is (tm - ip) / (op - ip): 15 / 60 = 0.25, and (30 - 10) / (50 - 10) = 0.5. The
  // marker name is trimmed and compared without case but as a whole, and the first match wins.
  // With no match, or a length of zero that could not be divided by, the answer is the end, 1.0.
  const std::vector<Case> cases = {
      {R"({"ip":0,"op":60,"markers":[{"cm":"  REST ","tm":15}]})", 0.25},
      {R"({"ip":10,"op":50,"markers":[{"cm":"wave","tm":20},{"cm":"rest","tm":30},{"cm":"rest","tm":40}]})", 0.5},
      {R"({"ip":0,"op":60})", 1.0},
      {R"({"ip":0,"op":60,"markers":[{"cm":"resting","tm":5}]})", 1.0},
      {R"({"ip":0,"op":0,"markers":[{"cm":"rest","tm":5}]})", 1.0},  // empty composition
  };
  for (const auto& c : cases) {
    const auto t = readLottieTiming(c.json);
    ASSERT_TRUE(t.has_value()) << c.json;
    EXPECT_DOUBLE_EQ(emojiLottieRestProgress(*t), c.rest) << c.json;
  }
  EXPECT_FALSE(readLottieTiming("not json").has_value());
  // 60 frames at 30 per second last two seconds.
  EXPECT_DOUBLE_EQ(readLottieTiming(R"({"ip":0,"op":60,"fr":30})")->durationSeconds(), 2.0);
}

TEST(EmojiStills, StillPathFromLottiePath) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  // The still sits in a stills folder beside the animation, with .png for .json. The ending is
  // matched case-sensitively, and a bare file name without a folder has no answer.
  const std::vector<Case> cases = {
      {"assets/emoji/flags/hu.json", "assets/emoji/flags/stills/hu.png"},
      {"a/b.json", "a/stills/b.png"},
      {"assets/emoji/flags/hu.JSON", std::nullopt},
      {"assets/emoji/flags/hu.json.png", std::nullopt},
      {"hu.json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EmojiCatalog::stillAssetFromLottieAsset(c.in), c.out) << c.in;
}

TEST(EmojiStills, TheCacheRemembersBytesAndRejections) {
  resetEmojiStillCacheForTesting();
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "emoji" / "p" / "stills");
  const std::string good = Pixels(256, 256).box(28, 28, 200, 200).png(std::string(2500, 'x'));
  std::ofstream(dir.path() / "emoji/p/stills/good.png", std::ios::binary) << good;
  // Padded past 2,000 bytes, so it is the empty picture that gets it rejected and not the file
  // size.
  std::ofstream(dir.path() / "emoji/p/stills/blank.png", std::ios::binary) << Pixels(256, 256).png(std::string(3000, 'x'));
  EmojiCatalog::setAssetsDir(dir.path().string());

  EXPECT_EQ(platform::blockOn(loadEmojiStill("assets/emoji/p/stills/good.png")), good);
  EXPECT_EQ(platform::blockOn(loadEmojiStill("assets/emoji/p/stills/blank.png")), std::nullopt);
  EXPECT_EQ(platform::blockOn(loadEmojiStill("assets/emoji/p/stills/missing.png")), std::nullopt);
  // Later changes on disk are not seen: the answers are the process's.
  fs::remove(dir.path() / "emoji/p/stills/good.png");
  // A valid file now exists at the path that failed before, yet the remembered failure must win.
  std::ofstream(dir.path() / "emoji/p/stills/missing.png", std::ios::binary) << good;
  EXPECT_EQ(platform::blockOn(loadEmojiStill("assets/emoji/p/stills/good.png")), good);
  EXPECT_EQ(platform::blockOn(loadEmojiStill("assets/emoji/p/stills/missing.png")), std::nullopt);
  // A rejected still has a cache entry too; a null pointer means that the path was never asked
  // for.
  ASSERT_NE(cachedEmojiStill("assets/emoji/p/stills/blank.png"), nullptr);
  EXPECT_EQ(cachedEmojiStill("assets/emoji/p/stills/other.png"), nullptr);
  // Drops the entries and the assets folder setting, which refer to a temp folder about to be
  // deleted.
  resetEmojiStillCacheForTesting();
  EmojiCatalog::resetForTesting();
}

// The stills the build drew (the faces and every ninth other, which keeps this quick): each is a
// square that shows its glyph clear of the still test's edge band, and nearly all pass the test;
// the thinnest and the simplest glyphs (files under its 2,000 bytes, such as the alien) show
// their animation's rest frame instead.
TEST(EmojiStills, TheShippedStillsShowTheirGlyphAndMostPass) {
  std::size_t stills = 0, passed = 0, faces = 0, facesPassed = 0, seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(testsupport::outDir() / "assets" / "emoji")) {
    if (entry.path().extension() != ".png") continue;
    // The layout is emoji/<pack>/stills/<name>.png, so the pack is two levels up from the file.
    const bool face = entry.path().parent_path().parent_path().filename() == "yellow_heads";
    // seen only advances for files that are not faces, because && stops early for a face. Numbers
    // 0, 9, 18 and so on are kept.
    if (!face && seen++ % 9 != 0) continue;
    ++stills;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(entry.path().c_str(), nullptr);
    ASSERT_NE(pb, nullptr) << entry.path();
    const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb), n = gdk_pixbuf_get_n_channels(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    // Starts as an inside-out box that the first visible pixel turns into a real one. If no pixel
    // is visible, or the image has no alpha channel and the loop never runs, right stays -1 and
    // the check below fails.
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h && n == 4; ++y)
      for (int x = 0; x < w; ++x)
        if (px[y * stride + x * 4 + 3] > 12) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // px points into the pixbuf and is invalid from here on; the sizes were copied before.
    g_object_unref(pb);
    EXPECT_EQ(w, h) << entry.path();
    ASSERT_GE(right, left) << entry.path() << " shows nothing";
    // In a still 512 wide, visible columns must lie between 24 and 487.
    EXPECT_TRUE(left >= 24 && top >= 24 && right < w - 24 && bottom < h - 24) << entry.path();
    std::ifstream in(entry.path(), std::ios::binary);
    const bool pass = emojiStillBytesLookValid(std::string((std::istreambuf_iterator<char>(in)), {}));
    passed += pass ? 1 : 0;
    faces += face ? 1 : 0;
    facesPassed += face && pass ? 1 : 0;
  }
  EXPECT_GT(faces, 100u);
  EXPECT_GT(stills, 400u);
  // Multiplying both sides keeps the percentage in whole numbers: of 200 faces 190 is not enough,
  // 191 is.
  EXPECT_GT(facesPassed * 100, faces * 95) << facesPassed << " of " << faces;
  EXPECT_GT(passed * 100, stills * 85) << passed << " of " << stills;
}

}  // namespace
}  // namespace vantrel
