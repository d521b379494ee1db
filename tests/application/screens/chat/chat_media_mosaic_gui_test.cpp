// A burst of pictures from the peer in a real chat against the development server: one mosaic row
// on the newest picture's row, the others folded to rows of no height. A tap on a tile opens that
// tile's picture, a long press on one opens that picture's menu and its reply answers it; a
// picture that arrives joins the mosaic, a deleted one leaves it, one after a text stays alone; a
// jump to a folded picture highlights the mosaic's row. The screenshot goes to
// test-artifacts/chat/.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>

#include "application/core/chat/hidden_messages.h"
#include "application/core/home/contact_prefs.h"
#include "application/screens/chat/chat_screen.h"
#include "support/scoped_test_prefs.h"
#include "support/test_env.h"
#include "tests/application/screens/chat/chat_page_fixture.h"

using nlohmann::json;
using testsupport::pumpUntilIdle;
using testsupport::chatpage::pumpUntilDone;
using testsupport::chatpage::pumpUntilPainted;

namespace {

class ChatMediaMosaicGuiTest : public testsupport::chatpage::ChatPageTest {
 protected:
  ChatMediaMosaicGuiTest() : ChatPageTest(900, 900) {}

  // A solid 320 x 240 PNG stored on the server: its url.
  std::string seedPicture(guint32 rgba) {
    auto pb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 320, 240);
    pb->fill(rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pb->gobj(), &buffer, &size, "png", &error, nullptr));
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    const std::string base64 = b64;
    g_free(b64);
    g_free(buffer);
    return server_->call("POST", "/api/dev/media-picture", {{"base64", base64}, {"contentType", "image/png"}})["url"];
  }
  // The peer sends a picture without a caption; the new message's id.
  std::string peerSendsPicture(const std::string& conv, guint32 rgba) {
    const json media = {{"url", seedPicture(rgba)}, {"mimeType", "image/png"}, {"name", "burst.png"},
                        {"width", 320}, {"height", 240}};
    auto ack = server_->call("POST", "/api/dev/chat/as-user",
                             {{"email", "demo2@example.com"},
                              {"event", "message:send"},
                              {"payload", {{"conversationId", conv}, {"type", "image"}, {"media", media}}}});
    return ack["message"]["id"].get<std::string>();
  }

  // The ids of the mosaic a row draws, oldest first (empty when it draws none).
  std::vector<std::string> mosaicOf(const std::string& id) {
    std::vector<std::string> ids;
    if (auto* b = bubbleOf(id))
      for (const auto& m : b->input().mosaicMessages) ids.push_back(m->id);
    return ids;
  }
  // A member's row is bound but asks the list for no height (GTK still allocates it one pixel,
  // which the list's layout does not count).
  bool folded(const std::string& id) {
    auto* w = screen_->list().rowOf(id);
    auto* b = bubbleOf(id);
    if (!w || !b || b->get_visible()) return false;
    int minimum = 0, natural = 0;
    w->get_preferred_height_for_width(std::max(1, w->get_allocated_width()), minimum, natural);
    return natural == 0;
  }
  // Every tile's picture of the row's plan is loaded.
  bool picturesLoaded(const std::string& id) {
    auto* b = bubbleOf(id);
    if (!b || b->get_allocated_width() <= 1) return false;
    const auto plan = b->layoutAt(b->get_allocated_width());
    if (!plan || plan->images.empty()) return false;
    for (const auto& req : plan->images)
      if (!screen_->bubbles().images->lookup(req)) return false;
    return true;
  }
  // The centre of the k-th tile of a row's mosaic.
  std::optional<std::array<double, 2>> tileCentre(const std::string& id, int k) {
    auto* b = bubbleOf(id);
    if (!b) return std::nullopt;
    const auto plan = b->layoutAt(b->get_allocated_width());
    for (const auto& h : plan->hits)
      if (h.kind == vantrel::BubbleHit::tile && h.index == k) return std::array<double, 2>{h.rect.x + h.rect.w / 2, h.rect.y + h.rect.h / 2};
    return std::nullopt;
  }
};

TEST_F(ChatMediaMosaicGuiTest, APeersBurstOfPicturesIsOneMosaicRowThatRegroups) {
  signIn();
  const auto conv = newGroup("burst");
  const auto before = peerSays(conv, "look at these");
  const std::array<guint32, 4> colours = {0xE0703CFF, 0x3C8CE0FF, 0x48B060FF, 0xD0B040FF};
  std::vector<std::string> burst;
  for (auto c : colours) burst.push_back(peerSendsPicture(conv, c));
  open(conv);
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_));

  // The newest picture's row draws all four, oldest first; the three others take no space.
  ASSERT_TRUE(pumpUntilDone([&] { return mosaicOf(burst[3]) == burst; }));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(pumpUntilDone([&] { return folded(burst[k]); })) << k;
  EXPECT_TRUE(mosaicOf(before).empty());
  ASSERT_TRUE(pumpUntilDone([&] { return picturesLoaded(burst[3]); }));
  ASSERT_TRUE(pumpUntilIdle());
  testsupport::chatpage::screenshot(*window_, "chat", "chat_media_mosaic_burst");

  // A tap on the second tile opens the second picture, as a tap on a single picture would.
  std::string opened;
  screen_->bubbles().callbacks.onOpenMedia = [&](const vantrel::Message& m) { opened = m.id; };
  const auto second = tileCentre(burst[3], 1);
  ASSERT_TRUE(second);
  EXPECT_TRUE(bubbleOf(burst[3])->activateAt((*second)[0], (*second)[1]));
  EXPECT_EQ(opened, burst[1]);

  // A long press on the third tile opens the menu of the third-oldest picture, without Select;
  // its reply answers that picture.
  std::string menuFor;
  screen_->bubbles().callbacks.mediaMenuLines = [&](const vantrel::Message& m) {
    menuFor = m.id;
    return platform::readyTask(std::vector<vantrel::MessageMenuDetailLine>{});
  };
  auto& mosaic = *bubbleOf(burst[3]);
  const auto third = tileCentre(burst[3], 2);
  ASSERT_TRUE(third);
  mosaic.openMenuAt((*third)[0], (*third)[1]);
  ASSERT_TRUE(pumpUntilDone([&] { return mosaic.openMenu() != nullptr; }));
  EXPECT_EQ(menuFor, burst[2]);
  const auto& member = mosaic.input().mosaicMessages[2];
  const auto entries = mosaic.menuFor(*member, true);
  std::optional<vantrel::MessageMenuEntry> reply;
  for (const auto& e : entries) {
    EXPECT_NE(e.action, vantrel::MessageAction::select) << e.label;
    if (e.action == vantrel::MessageAction::reply) reply = e;
  }
  ASSERT_TRUE(reply);
  mosaic.choose(*reply, *member);
  ASSERT_TRUE(screen_->controller().replyTo().has_value());
  EXPECT_EQ(screen_->controller().replyTo()->id, burst[2]);
  screen_->controller().setReplyTo(std::nullopt);
  if (auto* menu = mosaic.openMenu()) menu->dismiss();

  // A fifth picture joins the mosaic on its own row; the earlier newest folds.
  burst.push_back(peerSendsPicture(conv, 0x9050C0FF));
  ASSERT_TRUE(pumpUntilDone([&] { return mosaicOf(burst[4]) == burst; }));
  EXPECT_TRUE(pumpUntilDone([&] { return folded(burst[3]); }));

  // A deleted picture leaves it: the newest is gone, the previous one shows the other four.
  peerDeletes(burst[4]);
  const std::vector<std::string> four(burst.begin(), burst.begin() + 4);
  ASSERT_TRUE(pumpUntilDone([&] { return mosaicOf(burst[3]) == four && mosaicOf(burst[4]).empty(); }));
  EXPECT_FALSE(folded(burst[4]));

  // After a text, the next picture starts a run of its own.
  const auto text = peerSays(conv, "one more");
  const auto alone = peerSendsPicture(conv, 0x40C0C0FF);
  ASSERT_TRUE(pumpUntilDone([&] { return bubbleOf(alone) != nullptr && bubbleOf(text) != nullptr; }));
  EXPECT_TRUE(mosaicOf(alone).empty());
  EXPECT_FALSE(folded(alone));
  EXPECT_EQ(mosaicOf(burst[3]), four);

  // A jump to a folded picture lands on the mosaic's row and highlights it.
  bool jumped = false;
  auto jump = [&]() -> platform::Task<void> {
    auto scrolling = screen_->controller().scrollToMessage(burst[0]);
    co_await std::move(scrolling);
    jumped = true;
  };
  jump().detach();
  ASSERT_TRUE(pumpUntilDone([&] { return jumped; }));
  EXPECT_EQ(screen_->controller().highlightedId(), burst[0]);
  EXPECT_TRUE(pumpUntilDone([&] { return bubbleOf(burst[3]) && bubbleOf(burst[3])->input().highlighted; }));
  host_->remove();
  delete screen_;
  screen_ = nullptr;
}


TEST_F(ChatMediaMosaicGuiTest, AMessageHiddenOnThisDeviceTakesNoSpaceButStillEndsTheRunBeforeIt) {
  using namespace std::chrono_literals;
  signIn();
  const auto conv = newGroup("hidden");
  const auto first = peerSays(conv, "first from the peer");
  auto& chat = open(conv);
  ASSERT_TRUE(platform::blockOn(chat.send({{"text", "mine in between"}}, true), 10s));
  const auto last = peerSays(conv, "second from the peer");
  screen_ = Gtk::make_managed<vantrel::ChatScreen>(conv, false);
  host_->add(*screen_);
  window_->show_all();
  ASSERT_TRUE(pumpUntilDone([&] { return state(conv).messages.size() == 3 && bubbleOf(last) && bubbleOf(first); }));
  const auto mine = state(conv).messages[1].id;

  testsupport::TempDir prefsDir;
  testsupport::ScopedTestPrefs prefs(prefsDir.path());
  vantrel::ContactPrefs{}.hideMessage(conv, mine);
  container_->invalidate(vantrel::hiddenMessagesProvider(conv));
  EXPECT_TRUE(pumpUntilDone([&] { return folded(mine); })) << "the hidden message still takes space";
  // My hidden message is still the peer's older neighbour: the peer's second message starts a
  // new run, although the visible message above it is the peer's own.
  auto* second = bubbleOf(last);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->input().startsGroup);
}

}  // namespace
