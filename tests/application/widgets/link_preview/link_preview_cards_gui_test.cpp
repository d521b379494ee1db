// The preview cards as the bubble rows plan them (frames, the rich link row's preview block, what
// each switch leaves), and the card store completing them against the development server: the
// passes start after a row drew its message, superseded passes drop their results, and a row that
// goes away mid-fetch leaves no IMDb placeholder behind.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/offscreenwindow.h>

#include <set>

#include "application/core/chat/link_preview/link_preview_settings.h"
#include "application/core/transport/api_client.h"
#include "application/widgets/link_preview/link_preview_card_store.h"
#include "application/widgets/link_preview/preview_card_frames.h"
#include "support/devserver_fixture.h"
#include "support/gui_helpers.h"

using namespace vantrel;

namespace {

const std::string kArticle = "https://news.example.org/world/quiet-harbour-reopens";

BubbleRowInput textRow(std::string id, std::string text, bool mine = false) {
  Message m;
  m.id = std::move(id);
  m.conversationId = "c1";
  m.senderId = mine ? "me" : "ana";
  m.type = "text";
  m.text = std::move(text);
  m.createdAt = Timestamp(std::chrono::seconds(1584187200));
  BubbleRowInput in;
  in.message = std::make_shared<const Message>(std::move(m));
  in.isMine = mine;
  in.viewerId = "me";
  return in;
}

// The links of the cards (a card's tap region is far taller than a line of linked text).
std::set<std::string> linkTargets(const BubbleLayout& plan) {
  std::set<std::string> out;
  for (const auto& h : plan.hits)
    if (h.kind == BubbleHit::link && h.rect.h > 40) out.insert(h.value);
  return out;
}

// The widest link hit of a URL: the card's own tap region.
BubbleRect cardRect(const BubbleLayout& plan, const std::string& url) {
  BubbleRect best;
  for (const auto& h : plan.hits)
    if (h.kind == BubbleHit::link && h.value == url && h.rect.w * h.rect.h > best.w * best.h) best = h.rect;
  return best;
}

std::vector<std::string> texts(const BubbleLayout& plan) {
  std::vector<std::string> out;
  for (const auto& op : plan.ops)
    if (op.kind == BubblePaintOp::text && op.layout.layout) out.emplace_back(pango_layout_get_text(op.layout.layout.get()));
  return out;
}

bool shows(const BubbleLayout& plan, const std::string& text) {
  for (const auto& t : texts(plan))
    if (t == text) return true;
  return false;
}

class PreviewCardLayout : public testsupport::GuiTest {
 protected:
  BubblePreviewPlanner planner = [](const BubbleRowInput& in, double chatWidth, double maxWidth, const BubbleStyle& style) {
    return planPreviewCardsBlock(in, chatWidth, maxWidth, style, state);
  };
  static inline PreviewCardsState state;
  void TearDown() override {
    state = {};
    GuiTest::TearDown();
  }
};

TEST_F(PreviewCardLayout, FramesKeepTheirSizes) {
  // A portrait card without a picture: the grey fill, the footer below, 250 by 240.
  PortraitPreviewCard portrait;
  portrait.footer = {.title = "A title", .label = "TikTok"};
  const BubbleBlock p = planPortraitPreviewCard(portrait);
  EXPECT_EQ(p.w, 250);
  EXPECT_EQ(p.h, 240);
  EXPECT_TRUE(p.images.empty());
  bool grey = false;
  for (const auto& op : p.ops) grey = grey || (op.kind == BubblePaintOp::fill && op.colour == kCardImageGrey);
  EXPECT_TRUE(grey);
  // A fixed card without height never grows past its maximum.
  FixedSizePreviewCard tall;
  tall.width = 280;
  tall.maxHeight = 288;
  tall.media = [](double w, std::optional<double>) {
    BubbleBlock b;
    b.w = w;
    b.h = 900;
    return b;
  };
  EXPECT_EQ(planFixedSizePreviewCard(tall).h, 288);
  tall.maxHeight.reset();
  EXPECT_GT(planFixedSizePreviewCard(tall).h, 900);
  // The footer's insets: 6 with only the label, 8 once there is a title.
  const BubbleBlock bare = planPreviewBrandFooter({.label = "IMDb"}, 200);
  const BubbleBlock titled = planPreviewBrandFooter({.title = "T", .label = "IMDb"}, 200);
  auto lastText = [](const BubbleBlock& b) {
    BubbleRect r;
    for (const auto& op : b.ops)
      if (op.kind == BubblePaintOp::text) r = op.rect;
    return r;
  };
  const BubbleRect label = lastText(bare), titledLabel = lastText(titled);
  ASSERT_GE(label.h, 13);  // the label sets the brand line's height
  EXPECT_DOUBLE_EQ(label.y, 6);
  EXPECT_DOUBLE_EQ(bare.h - label.y - label.h, 6);
  EXPECT_DOUBLE_EQ(titled.h - titledLabel.y - titledLabel.h, 8);
  EXPECT_DOUBLE_EQ(titled.ops.front().rect.y, 8);  // the title
}

// Every card's tap region carries its ripple: the card's own box, 12 px corners, 200 ms, also
// for cards moved over to the own side of a wider stack.
TEST_F(PreviewCardLayout, EachCardsTapRipplesInsideItsOwnFrame) {
  const auto own = textRow("r1", "https://youtu.be/dQw4w9WgXcQ " + kArticle, true);
  auto plan = layoutBubble(own, 420, {}, false, &planner);
  int cards = 0;
  for (const auto& h : plan->hits) {
    if (h.kind != BubbleHit::link || h.rect.h <= 40) continue;
    SCOPED_TRACE(h.value);
    ++cards;
    EXPECT_DOUBLE_EQ(h.ink.x, h.rect.x);
    EXPECT_DOUBLE_EQ(h.ink.y, h.rect.y);
    EXPECT_DOUBLE_EQ(h.ink.w, h.rect.w);
    EXPECT_DOUBLE_EQ(h.ink.h, h.rect.h);
    ASSERT_TRUE(h.inkRadii);
    EXPECT_EQ(*h.inkRadii, (CornerRadii{12, 12, 12, 12}));
    EXPECT_EQ(h.inkMs, 200);
  }
  EXPECT_EQ(cards, 2);
}

TEST_F(PreviewCardLayout, TheBlockSitsBetweenTheNarrowMarginsOrTheBubbles) {
  const auto own = textRow("n1", kArticle, true);
  // 400 wide: from 32 to 388.
  auto narrow = layoutBubble(own, 400, {}, false, &planner);
  const BubbleRect a = cardRect(*narrow, kArticle);
  EXPECT_DOUBLE_EQ(a.x, 32);
  EXPECT_DOUBLE_EQ(a.w, 356);
  // 420 wide: the bubble's own margin and maximum width.
  auto wide = layoutBubble(own, 420, {}, false, &planner);
  const BubbleRect b = cardRect(*wide, kArticle);
  EXPECT_DOUBLE_EQ(b.w, 420 * 0.65);
  EXPECT_DOUBLE_EQ(b.x + b.w, 420 - 12);
  // An incoming message on a narrow window: 12 on the left.
  auto incoming = layoutBubble(textRow("n2", kArticle), 400, {}, false, &planner);
  EXPECT_DOUBLE_EQ(cardRect(*incoming, kArticle).x, 12);
  // The fallback card shows the address's title until something richer comes.
  EXPECT_TRUE(shows(*wide, "quiet harbour reopens"));
}

TEST_F(PreviewCardLayout, SwitchesDecideWhichCardsShow) {
  const std::string zorvik = "https://" + LinkPreviewSettings{}.zorvikHost + "/!Ab3dE9x";
  const auto in = textRow("s1", zorvik + " " + kArticle);
  BubbleStyle style;
  auto both = layoutBubble(in, 420, style, false, &planner);
  EXPECT_EQ(linkTargets(*both), (std::set<std::string>{zorvik, kArticle}));
  style.previews.links = false;  // the Zorvik card stays; the page's address stays in the text
  auto zorvikOnly = layoutBubble(in, 420, style, false, &planner);
  EXPECT_EQ(linkTargets(*zorvikOnly), std::set<std::string>{zorvik});
  EXPECT_TRUE(shows(*zorvikOnly, kArticle));
  // YouTube and IMDb links: their own card sets, IMDb first; with the YouTube switch off only IMDb.
  const auto mixed = textRow("s2", "https://youtu.be/dQw4w9WgXcQ https://www.imdb.com/title/tt0111161/");
  state.imdb = std::vector<ImdbPreview>{ImdbPreview{.imdbId = "tt0111161", .title = "The Shawshank Redemption"}};
  auto cards = layoutBubble(mixed, 420, {}, false, &planner);
  EXPECT_TRUE(shows(*cards, "The Shawshank Redemption"));
  EXPECT_TRUE(shows(*cards, "YouTube video"));
  EXPECT_LT(cardRect(*cards, "https://www.imdb.com/title/tt0111161/").y, cardRect(*cards, "https://www.youtube.com/watch?v=dQw4w9WgXcQ").y);
  BubbleStyle noYoutube;
  noYoutube.previews.youtube = false;
  auto imdbOnly = layoutBubble(mixed, 420, noYoutube, false, &planner);
  EXPECT_FALSE(shows(*imdbOnly, "YouTube video"));
  // While the IMDb pass runs with nothing to show: the 280 by 120 placeholder.
  state = {.imdbLoading = true};
  auto loading = layoutBubble(textRow("s3", "https://www.imdb.com/title/tt0111161/"), 420, {}, false, &planner);
  EXPECT_GE(loading->height, 120);
  EXPECT_FALSE(shows(*loading, "IMDb"));
}

TEST_F(PreviewCardLayout, HeaderKeepsTheTextWithoutThePreviewedLinks) {
  auto in = textRow("h1", "Watch this https://youtu.be/dQw4w9WgXcQ", false);
  in.showSenderName = true;
  in.senderName = "Ana";
  auto plan = layoutBubble(in, 420, {}, false, &planner);
  EXPECT_TRUE(shows(*plan, "Ana"));
  EXPECT_TRUE(shows(*plan, "Watch this"));
  EXPECT_FALSE(shows(*plan, "Watch this https://youtu.be/dQw4w9WgXcQ"));
  // Without a planner the header stands alone.
  auto bare = layoutBubble(in, 420, {}, false, nullptr);
  EXPECT_FALSE(bare->fallback);
  EXPECT_TRUE(linkTargets(*bare).empty());
}

// The store against the development server, with rows that really draw.
class PreviewCardStoreTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    server.start();
    g_setenv("VANTREL_SERVER_URL", (server.url() + "/").c_str(), TRUE);
    api = ApiClient::create();
    const auto auth = server.login();
    api->configure(auth["accessToken"].get<std::string>(), auth["refreshToken"].get<std::string>());
    ctx.images = std::make_shared<BubbleImageStore>([this] { return api; });
    LinkPreviewCardStore::Fetchers none{
        .device = [](LinkPreviewTarget) -> platform::Task<std::optional<LinkPreview>> { co_return std::nullopt; },
        .oembed = [](std::string) -> platform::Task<std::optional<YoutubePreview>> { co_return std::nullopt; }};
    store = std::make_unique<LinkPreviewCardStore>(ctx, [this] { return api; }, none);
    window = std::make_unique<Gtk::OffscreenWindow>();
    column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_size_request(420, -1);
    window->add(*column);
  }
  void TearDown() override {
    window.reset();
    store.reset();
    g_unsetenv("VANTREL_SERVER_URL");
    GuiTest::TearDown();
  }
  MessageBubbleRow& show(const BubbleRowInput& in) {
    auto* row = Gtk::make_managed<MessageBubbleRow>(ctx);
    row->bind(in);
    column->pack_start(*row, Gtk::PACK_SHRINK);
    window->show_all();
    return *row;
  }
  int hits(const std::string& path) { return server.call("GET", "/api/dev/link-previews/hits").value(path, 0); }

  testsupport::DevServer server;
  std::shared_ptr<ApiClient> api;
  BubbleRowContext ctx;
  std::unique_ptr<LinkPreviewCardStore> store;
  std::unique_ptr<Gtk::OffscreenWindow> window;
  Gtk::Box* column = nullptr;
};

TEST_F(PreviewCardStoreTest, DrawnRowsCompleteTheirCardsFromTheServer) {
  auto& yt = show(textRow("y1", "https://youtu.be/dQw4w9WgXcQ"));
  auto& film = show(textRow("i1", "https://www.imdb.com/title/tt0111161/"));
  auto& page = show(textRow("l1", kArticle, true));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] {
    return shows(*yt.layoutAt(420), "A song about never giving up") && shows(*film.layoutAt(420), "The Shawshank Redemption") &&
           shows(*page.layoutAt(420), "Example News");
  }, 30000));
  EXPECT_TRUE(shows(*yt.layoutAt(420), "1500000000 views"));
  EXPECT_TRUE(shows(*film.layoutAt(420), "9.3"));
  EXPECT_EQ(store->passesStarted(), 3u);
  // Drawing again asks for nothing more.
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_FALSE(store->busy());
  EXPECT_EQ(store->passesStarted(), 3u);
  EXPECT_EQ(hits("/api/youtube"), 1);
  EXPECT_EQ(hits("/api/imdb"), 1);
  // A stored YouTube preview with counts needs no pass at all.
  auto counted = textRow("y2", "https://youtu.be/AbCdEfGhIjK");
  Message m = *counted.message;
  m.youtubePreviews = {YoutubePreview{.videoId = "AbCdEfGhIjK", .title = "Stored", .viewCount = "4"}};
  counted.message = std::make_shared<const Message>(m);
  auto& stored = show(counted);
  ASSERT_TRUE(testsupport::pumpUntilPainted(*window));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_TRUE(shows(*stored.layoutAt(420), "Stored"));
  EXPECT_EQ(hits("/api/youtube"), 1);
}

TEST_F(PreviewCardStoreTest, ARowThatGoesAwayMidFetchLeavesNoPlaceholderAndDropsTheAnswer) {
  server.call("POST", "/api/dev/link-previews", {{"delayMs", 1500}});
  const auto film = textRow("i2", "https://www.imdb.com/title/tt0111161/");
  auto& row = show(film);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return store->stateFor(film).imdbLoading; }));
  EXPECT_GE(row.layoutAt(420)->height, 120);  // the placeholder while it loads
  // The row now shows another message: the pass is abandoned and its loading state ends with it.
  row.bind(textRow("t1", "plain words"));
  EXPECT_FALSE(store->stateFor(film).imdbLoading);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return hits("/api/imdb") == 1; }));
  // Its late answer is dropped.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !store->busy(); }));
  EXPECT_FALSE(store->stateFor(film).imdb.has_value());
  // Shown again, the message gets a new pass and its card.
  server.call("POST", "/api/dev/link-previews", {{"delayMs", 0}});
  row.bind(film);
  row.queue_draw();
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return shows(*row.layoutAt(420), "The Shawshank Redemption"); }, 30000));
  EXPECT_FALSE(store->stateFor(film).imdbLoading);
}

TEST_F(PreviewCardStoreTest, AnEditedMessageStartsOverWithItsStoredOrFallbackCards) {
  auto first = textRow("e1", kArticle);
  auto& row = show(first);
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return shows(*row.layoutAt(420), "Example News"); }, 30000));
  // The same id with a new text: what was fetched for the old text is forgotten at once.
  const std::string other = "https://other.example.com/story/second-story";
  auto edited = textRow("e1", other);
  row.bind(edited);
  EXPECT_FALSE(store->stateFor(edited).links.has_value());
  EXPECT_FALSE(shows(*row.layoutAt(420), "Example News"));
  EXPECT_TRUE(shows(*row.layoutAt(420), "second story"));  // the fallback's title from the address
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return store->stateFor(edited).links.has_value(); }, 30000));
  EXPECT_EQ(hits("/api/link-preview"), 2);
}

}  // namespace
