// Link messages in a real chat against the development server: a YouTube link, an IMDb link and
// a page link each show their card once the chat page's rows drew them, with the pictures the
// server's fixtures name; light and dark screenshots go to test-artifacts/chat/. A click on a
// card, with or without a picture, ripples inside the card and opens its link.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>

#include "application/screens/chat/chat_screen.h"
#include "application/widgets/kit/app_theme.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/test_env.h"
#include "support/widget_snapshot.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::pumpUntil;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

const std::string kArticle = "https://news.example.org/world/quiet-harbour-reopens";
const std::string kEssay = "https://notes.example.org/essays/slow-mornings";

class ChatLinkCardsGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatLinkCardsGuiTest() : ChatPageTest(900, 900) {}

  std::string picture(const std::string& name, int w, int h) {
    return server_->url() + "/api/dev/link-previews/pictures/" + name + ".png?w=" + std::to_string(w) + "&h=" + std::to_string(h);
  }
  // The served preview of the article link, with its picture.
  json articlePreview() {
    return {{"url", kArticle}, {"kind", "link"}, {"title", "Quiet harbour reopens"},
            {"description", "After two years of work the old harbour is open to boats again."},
            {"imageUrl", picture("harbour", 600, 315)}, {"siteName", "Example News"},
            {"width", 1200}, {"height", 630}};
  }
  bool rowShows(const std::string& id, const std::string& text) {
    auto* b = bubbleOf(id);
    if (!b || b->get_allocated_width() <= 1) return false;
    const auto plan = b->layoutAt(b->get_allocated_width());
    for (const auto& op : plan->ops)
      if (op.kind == vantrel::BubblePaintOp::text && op.layout.layout && text == pango_layout_get_text(op.layout.layout.get()))
        return true;
    return false;
  }
  bool picturesIn(const std::string& id) {
    auto* b = bubbleOf(id);
    if (!b) return false;
    const auto plan = b->layoutAt(b->get_allocated_width());
    auto& images = *screen_->bubbles().images;
    for (const auto& req : plan->images)
      if (!images.lookup(req)) return false;
    return !plan->images.empty();
  }
  void shot(const std::string& name) { testsupport::chatpage::screenshot(*window_, "chat", name); }
  GdkWindow* inputOf(const std::string& id) {
    auto* b = bubbleOf(id);
    return b ? testsupport::inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(b->gobj())) : nullptr;
  }
  // The card's own tap region: the link hit that carries the card's ripple.
  std::optional<vantrel::BubbleHit> cardOf(const std::string& id) {
    auto* b = bubbleOf(id);
    if (!b) return std::nullopt;
    for (const auto& h : b->layoutAt(b->get_allocated_width())->hits)
      if (h.kind == vantrel::BubbleHit::link && h.inkRadii) return h;
    return std::nullopt;
  }
};

TEST_F(ChatLinkCardsGuiTest, YoutubeImdbAndPageLinksShowTheirCards) {
  signIn();
  const auto conv = newGroup("links");
  server_->call("POST", "/api/dev/link-previews",
                {{"links", json::array({articlePreview()})},
                 {"youtube", json::array({{{"videoId", "dQw4w9WgXcQ"}, {"title", "A song about never giving up"},
                                           {"thumbnail", picture("song", 480, 360)}, {"viewCount", "1500000000"},
                                           {"likeCount", "17000000"}}})},
                 {"imdb", json::array({{{"imdbId", "tt0111161"}, {"title", "The Shawshank Redemption"}, {"year", "1994"},
                                        {"released", "14 Oct 1994"}, {"runtime", "142 min"}, {"genre", "Drama"},
                                        {"actors", "Tim Robbins, Morgan Freeman"},
                                        {"plot", "Two imprisoned men bond over a number of years."}, {"country", "United States"},
                                        {"poster", picture("poster", 140, 210)}, {"imdbRating", "9.3"}}})}});
  const auto page = peerSays(conv, kArticle);
  const auto film = peerSays(conv, "https://www.imdb.com/title/tt0111161/");
  const auto video = peerSays(conv, "https://youtu.be/dQw4w9WgXcQ");
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilDone([&] {
    return rowShows(video, "A song about never giving up") && rowShows(film, "The Shawshank Redemption") &&
           rowShows(page, "Example News");
  }));
  EXPECT_TRUE(rowShows(video, "1500000000 views"));
  EXPECT_TRUE(rowShows(film, "1994 \u00B7 14 Oct 1994 \u00B7 142 min \u00B7 United States"));
  EXPECT_TRUE(rowShows(page, "Quiet harbour reopens"));
  // The cards' pictures come from the server's own origin.
  ASSERT_TRUE(pumpUntilDone([&] { return picturesIn(video) && picturesIn(film) && picturesIn(page); }));
  shot("chat_link_cards_light");
  vantrel::AppTheme::dark().apply();
  screen_->list().refreshAll();
  shot("chat_link_cards_dark");
  vantrel::AppTheme::light(false).apply();
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

// Both page cards, the one without a picture too, show their titles in the chat; a click on
// each ripples inside its frame and opens that card's link, once.
TEST_F(ChatLinkCardsGuiTest, ClickingACardRipplesAndOpensItsLink) {
  signIn();
  const auto conv = newGroup("link clicks");
  server_->call("POST", "/api/dev/link-previews",
                {{"links", json::array({articlePreview(),
                                        {{"url", kEssay}, {"kind", "link"}, {"title", "Why slow mornings matter"},
                                         {"description", "Notes on starting the day without a screen."},
                                         {"siteName", "Example Notes"}}})}});
  const auto page = peerSays(conv, kArticle);
  const auto essay = peerSays(conv, kEssay);
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilDone([&] {
    return rowShows(page, "Quiet harbour reopens") && rowShows(essay, "Why slow mornings matter") && inputOf(page) &&
           inputOf(essay);
  }));
  EXPECT_TRUE(rowShows(essay, "Notes on starting the day without a screen."));
  EXPECT_TRUE(rowShows(essay, "Example Notes"));
  std::vector<std::string> opened;
  screen_->bubbles().callbacks.onOpenLink = [&](const std::string& url) { opened.push_back(url); };
  for (const auto& [id, url] : std::vector<std::pair<std::string, std::string>>{{page, kArticle}, {essay, kEssay}}) {
    SCOPED_TRACE(url);
    opened.clear();
    const auto card = cardOf(id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->value, url);
    EXPECT_EQ(card->inkMs, 200);
    auto* bubble = bubbleOf(id);
    EXPECT_FALSE(bubble->rippleProgress());
    const double x = card->rect.x + card->rect.w / 2, y = card->rect.y + card->rect.h / 2;
    testsupport::sendButton(inputOf(id), GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(inputOf(id), GDK_BUTTON_RELEASE, x, y);
    EXPECT_EQ(opened, std::vector<std::string>{url});
    ASSERT_TRUE(bubble->rippleProgress());
    ASSERT_TRUE(pumpUntilDone([&] { return bubble->rippleProgress().value_or(0) > 0; }));
    ASSERT_TRUE(pumpUntilDone([&] { return !bubble->rippleProgress(); }));
  }
  shot("chat_link_cards_clicked");
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

// A page card's picture area: the seeded article's picture from the server, and for a picture
// that cannot be had a soft panel with its icon, never the card's blank white.
TEST_F(ChatLinkCardsGuiTest, APageCardsPictureAreaShowsThePictureOrAPanelNeverABlankBox) {
  vantrel::AppTheme::light(false).apply();  // the look compared below, whatever ran before
  signIn();
  const auto conv = newGroup("link pictures");
  server_->call("POST", "/api/dev/link-previews", {{"clear", true}});
  const std::string broken = "https://broken.example.org/a/story";
  server_->call("POST", "/api/dev/link-previews",
                {{"links", json::array({{{"url", broken}, {"kind", "link"}, {"title", "A story without its picture"},
                                         {"siteName", "Broken Example"},
                                         {"imageUrl", server_->url() + "/api/dev/link-previews/no-such-picture.png"}}})}});
  const auto seeded = peerSays(conv, kArticle);
  const auto missing = peerSays(conv, broken);
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(pumpUntilDone([&] { return rowShows(seeded, "Quiet harbour reopens") && rowShows(missing, "A story without its picture"); }));
  // The picture's rect in the row, and the request behind it.
  auto pictureOf = [&](const std::string& id) -> std::optional<vantrel::BubblePaintOp> {
    auto* b = bubbleOf(id);
    if (!b) return std::nullopt;
    for (const auto& op : b->layoutAt(b->get_allocated_width())->ops)
      if (op.kind == vantrel::BubblePaintOp::image) return op;
    return std::nullopt;
  };
  auto& images = *screen_->bubbles().images;
  ASSERT_TRUE(pumpUntilDone([&] {
    const auto a = pictureOf(seeded), b = pictureOf(missing);
    return a && b && images.lookup(a->imageRequest) && images.failed(b->imageRequest);
  }));
  struct Case {
    const char* what;
    std::string id;
    bool picture;
  };
  for (const auto& c : std::vector<Case>{{"the seeded article's picture", seeded, true}, {"a picture that fails", missing, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(bubbleOf(c.id));
    ASSERT_TRUE(pumpUntilPainted(*bubbleOf(c.id)));
    // Drawing lays the window out first; the row and the rect are read after that, so a resize
    // queued meanwhile (a late list change) cannot leave the rect of a layout no longer drawn.
    ASSERT_TRUE(testsupport::drawWidget(*window_));
    auto* bubble = bubbleOf(c.id);
    ASSERT_TRUE(bubble);
    const auto op = pictureOf(c.id);
    ASSERT_TRUE(op);
    auto pb = testsupport::drawWidget(*bubble);
    ASSERT_TRUE(pb);
    // Near the area's top left corner, clear of the rounded frame and of the icon.
    const int x = static_cast<int>(op->rect.x + 16), y = static_cast<int>(op->rect.y + 16);
    ASSERT_LT(x, pb->get_width());
    ASSERT_LT(y, pb->get_height());
    const guint8* p = pb->get_pixels() + y * pb->get_rowstride() + x * pb->get_n_channels();
    const bool blank = p[0] > 0xFA && p[1] > 0xFA && p[2] > 0xFA;
    EXPECT_FALSE(blank) << "blank white at " << x << "," << y << " (row " << bubble->get_allocated_width() << "x"
                        << bubble->get_allocated_height() << ", picture at " << op->rect.x << "," << op->rect.y << " "
                        << op->rect.w << "x" << op->rect.h << ", picture " << (images.lookup(op->imageRequest) ? "held" : "not held")
                        << "; the row's drawing is in the artifacts)";
    if (blank) testsupport::saveDrawing(*bubble, testsupport::artifactDir("chat"), std::string("chat_link_card_blank_") + (c.picture ? "picture" : "failed"));
    if (!c.picture) {
      EXPECT_NEAR(p[0], 0xF2, 3);
      EXPECT_NEAR(p[2], 0xF7, 3);
    }
  }
  EXPECT_TRUE(testsupport::chatpage::looksLikeChatReference(*window_, "chat", "chat_link_card_pictures"));
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}

}  // namespace
