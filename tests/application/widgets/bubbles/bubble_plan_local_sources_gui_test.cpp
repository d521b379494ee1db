// Bubble plans of what this device already holds: a picture it sent shows from its registered
// file, and a quote the server could only write as a placeholder reads the loaded message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/previews/reply_preview.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/widgets/bubbles/bubble_layout.h"
#include "support/test_env.h"

using namespace vantrel;

namespace {

// A picture this device sent shows from the file the sent-media registry holds for it (by
// message id or URL), never fetched and, encrypted, never decrypted; without one, or once that
// file is gone, the tile loads as before.
TEST(SentPictureTile, AnOwnPictureShowsFromItsRegisteredFile) {
  testsupport::TempDir dir;
  const auto kept = dir.path() / "kept.jpg";
  testsupport::writeFile(kept, "jpeg");
  SentMediaLocalRegistry::instance().registerPath("/api/media/file/sent1", kept.string());
  auto planned = [](const std::string& url, const std::string& id, bool encrypted, int w = 400, int h = 300) {
    Message m;
    m.id = id;
    m.senderId = "me";
    m.type = "image";
    m.createdAt = Timestamp(std::chrono::seconds(1584187200));
    MediaInfo media;
    media.url = url;
    media.width = w;
    media.height = h;
    if (encrypted) {
      media.encryptedFile = true;
      media.fileKey = "S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2V5S2U=";
      media.fileNonce = "Tm9uY2VOb25jZU5v";
    }
    m.media = media;
    BubbleRowInput in;
    in.message = std::make_shared<const Message>(m);
    in.isMine = true;
    in.viewerId = "me";
    in.isE2eConversation = encrypted;
    const auto plan = layoutBubble(in, 400, BubbleStyle{}, false);
    return plan->images.empty() ? BubbleImageRequest{} : plan->images.front();
  };
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "clear");
    const auto own = planned("/api/media/file/sent1", "m_sent1", encrypted);
    EXPECT_EQ(own.source, kept.string());
    EXPECT_TRUE(own.e2eMedia.empty());
    const auto other = planned("/api/media/file/other1", "m_other1", encrypted);
    EXPECT_NE(other.source, kept.string());
    EXPECT_FALSE(other.source.empty());
  }
  // The file decodes at the tile's own size along its longer side (a tall picture by its
  // height), not at the width a fetched picture gets.
  MediaInfo tall;
  tall.width = 300;
  tall.height = 400;
  const auto tile = computeChatMediaThumbnailLayout(false, std::nullopt, &tall);
  const auto expected = chatMediaDecodeCacheSize(tile.height, 1, tile.width);
  const auto own = planned("/api/media/file/sent1", "m_sent1", false, 300, 400);
  EXPECT_EQ(own.decodeWidth, 0);
  ASSERT_TRUE(expected.height.has_value());
  EXPECT_EQ(own.decodeHeight, *expected.height);
  std::filesystem::remove(kept);
  EXPECT_NE(planned("/api/media/file/sent1", "m_sent1", false).source, kept.string());
}

// The server can quote an envelope only as its placeholder: with the quoted message loaded and
// opened, the quote reads its text; without it, the placeholder stays.
TEST(ReplyQuoteText, APlaceholderQuoteReadsTheLoadedMessage) {
  auto quoteTexts = [](MessagePtr loaded, const std::string& preview) {
    Message m;
    m.id = "r2";
    m.senderId = "ben";
    m.type = "text";
    m.text = "answer";
    m.createdAt = Timestamp(std::chrono::seconds(1584187200));
    ReplyRef ref;
    ref.messageId = "q2";
    ref.senderId = "ana";
    ref.preview = preview;
    ref.type = "text";
    m.replyTo = ref;
    BubbleRowInput in;
    in.message = std::make_shared<const Message>(m);
    in.viewerId = "me";
    in.isE2eConversation = true;
    in.replyMessage = std::move(loaded);
    std::vector<std::string> texts;
    const auto plan = layoutBubble(in, 400, BubbleStyle{}, false);
    for (const auto& op : plan->ops)
      if (op.kind == BubblePaintOp::text && op.layout.layout) texts.emplace_back(pango_layout_get_text(op.layout.layout.get()));
    return texts;
  };
  auto quoted = [](std::optional<std::string> text) {
    Message q;
    q.id = "q2";
    q.senderId = "ana";
    q.type = "text";
    q.text = std::move(text);
    q.encrypted = true;
    return std::make_shared<const Message>(q);
  };
  auto has = [](const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  const std::string placeholder(kEncryptedMessagePlaceholder);
  EXPECT_TRUE(has(quoteTexts(quoted("meet at noon"), placeholder), "meet at noon"));
  EXPECT_TRUE(has(quoteTexts(nullptr, placeholder), placeholder));
  EXPECT_TRUE(has(quoteTexts(quoted(std::nullopt), placeholder), placeholder)) << "not opened here either";
  EXPECT_TRUE(has(quoteTexts(quoted("meet at noon"), "what the server kept"), "what the server kept"));
}

}  // namespace
