#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/core/chat/composer/text_units.h"
#include "application/core/chat/emoji/emoji_catalog.h"
#include "application/widgets/emoji/inline_emoji_preview.h"
#include "platform/async/task.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

using composer_text::toUtf8;
using Kind = InlinePreviewPiece::Kind;

// A compact form of the pieces: "[asset]" for a thumb, "<run>" for a unicode emoji run, "*b*" /
// "_i_" around formatted text, else the text.
std::string describe(const std::vector<InlinePreviewPiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) {
    if (p.kind == Kind::emoji) {
      out += "[" + p.assetPath.substr(p.assetPath.rfind('/') + 1) + "]";
    } else if (p.emojiRun) {
      out += "<" + p.segment.text + ">";
    } else if (p.segment.bold) {
      out += "*" + p.segment.text + "*";
    } else if (p.segment.italic) {
      out += "_" + p.segment.text + "_";
    } else {
      out += "{" + p.segment.text + "}";
    }
  }
  return out;
}

class InlineEmojiPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EmojiCatalog::resetForTesting();
    EmojiCatalog::setAssetsDir((testsupport::outDir() / "assets").string());
    platform::blockOn(EmojiCatalog::loadAllPacks());
  }
  void TearDown() override { EmojiCatalog::resetForTesting(); }
};

TEST_F(InlineEmojiPreviewTest, Pieces) {
  const std::string thumb = toUtf8(0x1F44D), medium = toUtf8(0x1F3FD);
  const std::string smileHolder = EmojiCatalog::composerPlaceholderFor("smile");
  ASSERT_FALSE(smileHolder.empty());
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {":smile::grin:", "[smile.json][grin.json]"},               // back to back, no space
      {":smile: a", "[smile.json]{ a}"},                          // a thumb, then the space and letter
      {":smile: *hi*", "[smile.json]{ }*hi*"},                     // formatting between tokens
      {":nope: x", "{:nope: x}"},                                  // no known token: formatted text
      {":smile::nope:", "[smile.json]{:nope:}"},                   // an unknown token stays as text
      {smileHolder + "*x*", "[smile.json]{*x*}"},                  // placeholders: no formatting
      {"*bold* hi", "*bold*{ hi}"},
      {thumb + medium + " ok", "<" + thumb + medium + ">{ ok}"},  // the tone stays in its emoji
      {medium, ""},                                                // only a tone: nothing
      {"a" + medium + "b", "{ab}"},                                // an orphan tone is dropped
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(inlineEmojiPreviewPieces(c.in)), c.out) << c.in;
}

TEST_F(InlineEmojiPreviewTest, EmojiOnlyRows) {
  EXPECT_EQ(emojiOnlyRowAssets(" :smile: :party-popper: "),
            (std::vector<std::string>{"assets/emoji/yellow_heads/smile.json", "assets/emoji/celebrations/party-popper.json"}));
  EXPECT_TRUE(EmojiCatalog::isAnimatedEmojiOnlyText(":smile::grin:"));
  EXPECT_FALSE(EmojiCatalog::isAnimatedEmojiOnlyText(":smile: a"));
}

}  // namespace
}  // namespace vantrel
