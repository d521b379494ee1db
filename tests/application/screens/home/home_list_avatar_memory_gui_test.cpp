// What the home list's avatars keep alive, against the devserver under Xvfb: a list of many
// conversations at the sizes a hostile server could push (DEVSERVER_SEED_HOSTILE: group pictures
// behind 2,000-character links the server does not have) swept end to end, without the main loop
// turning between frames as a benchmark sweeps and with it turning as a person scrolls, leaves no
// picture load, download or waiting download beyond the rows bound; the pictures that exist still
// show, and a row scrolled back into view shows its picture again from memory, with no second
// download. A single avatar's load given up, running or waiting in line for a slot, frees its
// coroutine frame and leaves the line at once.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/core/data/conversations_notifier.h"
#include "application/e2e/crypto/e2e_crypto.h"
#include "application/core/transport/api_provider.h"
#include "application/screens/home/home_list.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/home/avatar_view.h"
#include "tests/application/screens/home/home_gui_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::findWidget;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

constexpr std::size_t kConversations = 240;

// A small PNG of one colour, base64 for the devserver's picture hook.
std::string pngBase64(guint32 rgba) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
  gdk_pixbuf_fill(pb, rgba);
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(pb, &buf, &len, "png", nullptr, nullptr);
  g_object_unref(pb);
  const std::string png(buf, len);
  g_free(buf);
  return e2ecrypto::base64Encode(e2ecrypto::Bytes(png.begin(), png.end()));
}

// Every AvatarView under `root` that shows or loads `url`, in a row on screen. Rows waiting in the
// list's pool keep their last binding until they are bound again, out of sight.
std::vector<AvatarView*> avatarsOf(Gtk::Widget* root, const std::string& url) {
  std::vector<AvatarView*> out;
  findWidget<AvatarView>(root, [&](AvatarView& a) {
    if (a.pictureUrl() == url && a.get_mapped()) out.push_back(&a);
    return false;
  });
  return out;
}

// What the avatars of `url` are doing, for a failure's message.
std::string avatarsState(Gtk::Widget* root, const std::string& url) {
  std::string out;
  findWidget<AvatarView>(root, [&](AvatarView& a) {
    if (a.pictureUrl() == url)
      out += std::string(" [") + (a.get_mapped() ? "on screen" : "pooled") + (a.showsPicture() ? ", picture]" : ", no picture]");
    return false;
  });
  return out.empty() ? " none" : out;
}

class AvatarMemoryFixture : public testsupport::HomeGuiFixture {
 protected:
  void SetUp() override {
    HomeGuiFixture::SetUp();
    AvatarView::clearPictureMemoryForTesting();
  }
  void TearDown() override {
    if (list_) {
      window_->remove();
      delete list_;
      list_ = nullptr;
    }
    HomeGuiFixture::TearDown();
    AvatarView::clearPictureMemoryForTesting();
  }
  // A picture the server serves, of its own colour (so its link is new to the caches).
  std::string picture(guint32 rgba) {
    return server_->call("POST", "/api/dev/media-picture", {{"base64", pngBase64(rgba)}, {"contentType", "image/png"}})["url"];
  }
  // How often the server was asked for `url`'s file.
  int fetchesOf(const std::string& url) {
    const auto id = url.substr(url.rfind('/') + 1);
    int n = 0;
    const auto log = server_->call("GET", "/api/dev/requests");  // kept: the loop reads into it
    for (const auto& r : log["requests"]) n += r["path"].get<std::string>().find(id) != std::string::npos ? 1 : 0;
    return n;
  }
  // Nothing of a picture load left: no coroutine, no download running or waiting.
  static bool noLoadsLeft() {
    return AvatarView::loadsAlive() == 0 && MediaCache::downloadsInFlight() == 0 && MediaCache::downloadsWaiting() == 0;
  }
  // The home list alone in the window (as the home shows it), painted.
  HomeList& showList() {
    list_ = Gtk::make_managed<HomeList>(container_, HomeList::Options{});
    window_->add(*list_);
    window_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilPainted(*window_));
    return *list_;
  }
  // One frame as a benchmark's sweep draws it: scrolled by `step`, laid out and painted into an
  // image, the main loop not run. False at the list's end.
  bool frameWithoutTheLoop(HomeList& list, double step) {
    auto& scroll = list.scroll();
    const double before = scroll.offset();
    scroll.jumpTo(before + step);
    for (int i = 0; i < 4; ++i) gtk_container_check_resize(GTK_CONTAINER(window_->gobj()));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window_->get_allocated_width(),
                                               window_->get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window_->gobj()), cr->cobj());
    return scroll.offset() < scroll.maxExtent() && scroll.offset() != before;
  }

  HomeList* list_ = nullptr;
};

// The signed-in account with kConversations hostile groups: long names mixing scripts, 64
// members, 2,000-character picture links the server answers with 404.
class HomeListAvatarMemoryGuiTest : public AvatarMemoryFixture {
 protected:
  HomeListAvatarMemoryGuiTest() {
    serverEnv_ = {{"DEVSERVER_SEED_CONVERSATIONS", std::to_string(kConversations - 1)}, {"DEVSERVER_SEED_HOSTILE", "1"}};
  }
  void SetUp() override {
    AvatarMemoryFixture::SetUp();
    signIn("demo1@example.com");
    ASSERT_TRUE(pumpUntilDone(
        [&] {
          const auto& chats = container_.read(visibleChatsProvider);
          return chats.hasData() && chats.valueOrNull()->size() >= kConversations;
        },
        60000));
  }
  const ConversationList& chats() { return *container_.read(visibleChatsProvider).valueOrNull(); }
  // Gives the group `id` the picture `url` and waits for the list to hold it.
  void setPicture(const std::string& id, const std::string& url) {
    server_->call("PATCH", "/api/conversations/" + id, {{"avatarUrl", url}}, token_);
    ASSERT_TRUE(pumpUntilDone([&] {
      const auto record = chats().find(id);
      return record && record->avatarUrl == url;
    }));
  }
};

TEST_F(HomeListAvatarMemoryGuiTest, ASweepWithoutTheLoopTurningLeavesNoLoadsBeyondTheRowsBound) {
  auto& list = showList();
  // The first rows' loads start from posted calls: those run before the idle marker, so the
  // wait for no loads cannot end before they began.
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  ASSERT_TRUE(pumpUntilDone(noLoadsLeft)) << "the first rows' loads (refused by the server) end";
  server_->call("POST", "/api/dev/reset-log");
  std::size_t frames = 0, mostAlive = 0;
  while (frameWithoutTheLoop(list, 58)) {
    ++frames;
    mostAlive = std::max(mostAlive, AvatarView::loadsAlive());
  }
  ASSERT_GT(frames, kConversations / 4) << "the sweep reached the end of the list";
  const std::size_t bound = list.list().boundRowCount();
  // Every row visited was bound and bound again without a turn of the loop: none of them may
  // keep a load (its coroutine frames, its copies of the picture link) until the loop turns.
  EXPECT_LE(mostAlive, bound) << "loads alive during the sweep, " << bound << " rows bound";
  EXPECT_LE(AvatarView::loadsAlive(), bound);
  EXPECT_LE(MediaCache::downloadsWaiting(), bound);
  // The loop turns: the rows bound at the end load their pictures (refused), then nothing is left.
  ASSERT_TRUE(pumpUntilDone(noLoadsLeft))
      << AvatarView::loadsAlive() << " loads, " << MediaCache::downloadsInFlight() << " downloads, "
      << MediaCache::downloadsWaiting() << " waiting";
  const auto log = server_->call("GET", "/api/dev/requests");
  // Which pictures were asked for (the hostile links end in their row's number), each once
  // however often it was asked.
  std::set<std::string> asked;
  std::size_t requests = 0;
  for (const auto& r : log["requests"]) {
    const auto path = r["path"].get<std::string>();
    if (path.rfind("/media/", 0) != 0) continue;
    ++requests;
    asked.insert(path.size() > 12 ? path.substr(path.size() - 12) : path);
  }
  std::string seen;
  for (const auto& a : asked) seen += " " + a;
  EXPECT_LE(asked.size(), bound) << requests << " requests; pictures of rows scrolled past were asked for:" << seen;
}

TEST_F(HomeListAvatarMemoryGuiTest, AScrollWithTheLoopTurningEndsWithNoLoadsAndPicturesShowAgainFromMemory) {
  // The two groups at the top and the one nearest the bottom get real pictures.
  std::vector<std::string> groups;
  for (std::size_t i = 0; i < chats().size(); ++i)
    if (chats()[i].isGroup()) groups.push_back(chats()[i].id);
  ASSERT_GE(groups.size(), kConversations - 1);
  const std::string top = groups[0], second = groups[1], bottom = groups.back();
  const std::string topUrl = picture(0xd04040ff), secondUrl = picture(0x40d040ff), bottomUrl = picture(0x4040d0ff);
  setPicture(top, topUrl);
  setPicture(second, secondUrl);
  setPicture(bottom, bottomUrl);
  auto& list = showList();
  auto shows = [&](const std::string& url) {
    const auto avatars = avatarsOf(&list, url);
    return avatars.size() == 1 && avatars[0]->showsPicture();
  };
  auto state = [&] { return "top:" + avatarsState(&list, topUrl) + "; second:" + avatarsState(&list, secondUrl); };
  ASSERT_TRUE(pumpUntilDone([&] { return shows(topUrl) && shows(secondUrl); })) << "the rows on screen show theirs; " << state();
  EXPECT_EQ(fetchesOf(topUrl), 1);

  // As a person scrolls: the loop turns after every frame.
  auto& scroll = list.scroll();
  double last = -1;
  std::size_t mostAlive = 0, mostBound = 0;
  while (scroll.offset() < scroll.maxExtent() && scroll.offset() != last) {
    last = scroll.offset();
    scroll.jumpTo(last + 240);
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    mostAlive = std::max(mostAlive, AvatarView::loadsAlive());
    mostBound = std::max(mostBound, list.list().boundRowCount());
  }
  EXPECT_LE(mostAlive, 2 * mostBound) << "loads of the rows of the last two frames at most";
  ASSERT_TRUE(pumpUntilDone([&] { return shows(bottomUrl); })) << "the bottom row shows its picture";
  ASSERT_TRUE(pumpUntilDone(noLoadsLeft))
      << AvatarView::loadsAlive() << " loads, " << MediaCache::downloadsInFlight() << " downloads, "
      << MediaCache::downloadsWaiting() << " waiting";
  EXPECT_TRUE(avatarsOf(&list, topUrl).empty()) << "the top row was recycled";
  EXPECT_LE(AvatarView::picturesKept(), 3u) << "only the pictures that were shown are kept decoded";

  // Back to the top: the rows show their pictures from memory in the frame that binds them.
  scroll.jumpTo(0);
  for (int i = 0; i < 4; ++i) gtk_container_check_resize(GTK_CONTAINER(window_->gobj()));
  const auto again = avatarsOf(&list, topUrl);
  ASSERT_EQ(again.size(), 1u) << "the top row is bound";
  EXPECT_TRUE(again[0]->showsPicture()) << "not at once, from memory";
  ASSERT_TRUE(pumpUntilDone([&] { return shows(topUrl) && shows(secondUrl); })) << state();
  ASSERT_TRUE(pumpUntilDone(noLoadsLeft));
  EXPECT_EQ(fetchesOf(topUrl), 1) << "downloaded again";
  EXPECT_EQ(fetchesOf(secondUrl), 1) << "downloaded again";
}

// One avatar against the plain seed (signed in as Demo One).
class AvatarLoadGuiTest : public AvatarMemoryFixture {
 protected:
  void SetUp() override {
    AvatarMemoryFixture::SetUp();
    signIn("demo1@example.com");
    MediaCache::clearAll();
  }
  // A download the server paces to about `seconds`.
  std::string slowFile(int seconds, const std::string& tag) {
    const std::string url = server_->call("POST", "/api/dev/media-file",
                                          {{"size", 20 * seconds * 100}, {"chunkBytes", 100}, {"chunkMs", 50}})["url"];
    return url + "?n=" + tag;
  }
};

TEST_F(AvatarLoadGuiTest, ALoadGivenUpWhileItDownloadsFreesItsFrame) {
  auto* avatar = Gtk::make_managed<AvatarView>(22);
  window_->add(*avatar);
  window_->show_all();
  const std::string slow = slowFile(30, "a");
  avatar->showGroup("Slow", slow);
  ASSERT_TRUE(pumpUntilDone([] { return MediaCache::downloadsInFlight() == 1; }));
  EXPECT_EQ(AvatarView::loadsAlive(), 1u);
  // The avatar shows another group (its row bound again): the download ends long before the
  // server would have sent the file, and nothing of the load is left.
  const gint64 start = g_get_monotonic_time();
  avatar->showGroup("Other");
  ASSERT_TRUE(pumpUntilDone(noLoadsLeft))
      << AvatarView::loadsAlive() << " loads, " << MediaCache::downloadsInFlight() << " downloads";
  EXPECT_LT(g_get_monotonic_time() - start, 10 * G_USEC_PER_SEC);
  EXPECT_FALSE(avatar->showsPicture());
  window_->remove();
  delete avatar;
}

TEST_F(AvatarLoadGuiTest, ALoadWaitingForASlotLeavesTheLineAndItsFrameGoesWhenGivenUpOrDestroyed) {
  // Every download slot is taken by a slow file.
  std::vector<platform::Task<std::filesystem::path>> running;
  platform::CancellationSource stopRunning;
  for (std::size_t i = 0; i < MediaCache::kMaxParallelDownloads; ++i)
    running.push_back(MediaCache::getFile(container_.read(apiProvider), slowFile(30, "slot" + std::to_string(i)), stopRunning.token()));
  ASSERT_EQ(MediaCache::downloadsInFlight(), MediaCache::kMaxParallelDownloads);
  auto* box = Gtk::make_managed<Gtk::Box>();
  auto* first = Gtk::make_managed<AvatarView>(22);
  auto* second = Gtk::make_managed<AvatarView>(22);
  box->pack_start(*first);
  box->pack_start(*second);
  window_->add(*box);
  window_->show_all();
  const std::string a = picture(0x808020ff), b = picture(0x208080ff);
  first->showGroup("First", a);
  second->showGroup("Second", b);
  ASSERT_TRUE(pumpUntilDone([] { return MediaCache::downloadsWaiting() == 2; }));
  EXPECT_EQ(AvatarView::loadsAlive(), 2u);

  // Given up: out of the line and gone, while the slow ones still run.
  first->showGroup("First, no picture");
  ASSERT_TRUE(pumpUntilDone([] { return MediaCache::downloadsWaiting() == 1 && AvatarView::loadsAlive() == 1; }));
  // Destroyed: the same.
  box->remove(*second);
  delete second;
  ASSERT_TRUE(pumpUntilDone([] { return MediaCache::downloadsWaiting() == 0 && AvatarView::loadsAlive() == 0; }));
  EXPECT_EQ(MediaCache::downloadsInFlight(), MediaCache::kMaxParallelDownloads) << "the slow downloads go on";

  // The slots free again: the first avatar's picture, asked for again, shows.
  stopRunning.cancel();
  for (auto& task : running) EXPECT_ANY_THROW(platform::blockOn(std::move(task)));
  first->showGroup("First", a);
  ASSERT_TRUE(pumpUntilDone([&] { return first->showsPicture(); }));
  ASSERT_TRUE(pumpUntilDone(noLoadsLeft));
  window_->remove();
  delete box;
}

}  // namespace
