// The vault grid tile in a window: which slot of which item it asks the blob cache for (a video
// only ever its thumbnail, an image its full file), nothing while locked, a reload when the pin
// changes, and no change once the tile is gone. The cache stands in as the tile's request port;
// it answers with real picture files.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/core/vault/personal_vault_session.h"
#include "application/widgets/vault/personal_vault_grid_thumb.h"
#include "platform/async/completer.h"
#include "support/gui_helpers.h"

namespace {

using vantrel::PersonalVaultGridThumb;
using vantrel::PersonalVaultGridThumbSpec;
using vantrel::PersonalVaultMaterializeRequest;

// Each test drives a tile through show(), which puts it into window_ with a callback that logs
// every request in requests_ and answers with the path of one PNG. The session lives in
// container_, so locking or unlocking it before show() decides whether a request comes at all.
// container_ is declared before window_ and is therefore destroyed after the window and the
// managed tile inside it.
class PersonalVaultGridThumbGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Gtk::Main::init_gtkmm_internals();
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(160, 160);
    picture_ = dir_.path() / "p.png";
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 48);
    // The colour is given as RGBA; a pixbuf without an alpha channel ignores the last byte.
    gdk_pixbuf_fill(pb, 0x20A060FF);
    gdk_pixbuf_save(pb, picture_.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
  }
  // The window holds a single child, so a caller must take the previous tile out before calling
  // this again. thumb_ only points at the tile; the window keeps it alive.
  PersonalVaultGridThumb& show(PersonalVaultGridThumbSpec spec) {
    auto materialize = [this](PersonalVaultMaterializeRequest r) -> platform::Task<std::string> {
      // Logged before any wait, so a test can count the request while its answer is still held
      // back. With hold_ null the path is returned at once.
      requests_.push_back(r);
      if (hold_) co_await hold_->task();
      co_return picture_.string();
    };
    thumb_ = Gtk::make_managed<PersonalVaultGridThumb>(container_, std::move(spec), materialize, 120);
    window_->add(*thumb_);
    window_->show_all();
    EXPECT_TRUE(testsupport::pumpUntilPainted(*thumb_));
    return *thumb_;
  }
  // The nonce is set whatever the type, so the video case can show that it is not passed on with a
  // thumbnail request.
  static PersonalVaultGridThumbSpec item(std::string type, std::optional<std::string> thumbUrl) {
    return {"id1", std::move(type), "/blob/id1.enc", std::move(thumbUrl), "bm9uY2U=", false};
  }

  testsupport::TempDir dir_;
  std::filesystem::path picture_;
  platform::state::ProviderContainer container_;
  std::unique_ptr<Gtk::Window> window_;
  PersonalVaultGridThumb* thumb_ = nullptr;
  std::vector<PersonalVaultMaterializeRequest> requests_;
  std::shared_ptr<platform::Completer<void>> hold_;
};

TEST_F(PersonalVaultGridThumbGuiTest, AsksForTheRightSlotOrNothing) {
  struct Case {
    const char* name;
    bool unlocked;
    PersonalVaultGridThumbSpec spec;
    std::optional<std::string> slot, url, nonce, extension;  // none: no request
  };
  const Case cases[] = {
      {"locked", false, item("image", std::nullopt), std::nullopt, {}, {}, {}},
      {"image: its full file", true, item("image", std::nullopt), "full", "/blob/id1.enc", "bm9uY2U=", std::nullopt},
      {"video: only its thumbnail", true, item("video", "/blob/id1_t.enc"), "thumb", "/blob/id1_t.enc", std::nullopt, ".jpg"},
      {"video without thumbnail", true, item("video", ""), std::nullopt, {}, {}, {}},
  };
  auto& session = platform::state::notifierOf(container_, vantrel::personalVaultSessionProvider);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes out the tile of the previous case; the first round has none.
    if (thumb_) window_->remove();
    requests_.clear();
    if (c.unlocked) session.unlock("key-32");
    else session.lock();
    auto& t = show(c.spec);
    ASSERT_TRUE(testsupport::pumpUntilDone([&] { return !t.loading(); }));
    // Settling after the load has ended lets a request that comes late still be counted below.
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    if (!c.slot) {
      EXPECT_TRUE(requests_.empty());
      EXPECT_TRUE(t.failed()) << "the placeholder without the loading look";
      EXPECT_FALSE(t.showsPicture());
      continue;
    }
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].slot, *c.slot);
    EXPECT_EQ(requests_[0].url, *c.url);
    EXPECT_EQ(requests_[0].nonce, c.nonce);
    EXPECT_EQ(requests_[0].extension, c.extension);
    EXPECT_EQ(requests_[0].masterKey, "key-32");
    EXPECT_FALSE(requests_[0].offline);
    EXPECT_TRUE(t.showsPicture());
  }
}

TEST_F(PersonalVaultGridThumbGuiTest, APinChangeReloadsAndSwitchesTheMarkAndAGoneTileIgnoresItsResult) {
  platform::state::notifierOf(container_, vantrel::personalVaultSessionProvider).unlock("key-32");
  auto& t = show(item("image", std::nullopt));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return t.showsPicture(); }));
  EXPECT_EQ(t.cornerMark(), "cloud");
  auto pinned = item("image", std::nullopt);
  pinned.keepOffline = true;
  t.update(pinned);
  // loading() alone may still be false from the first picture before the reload begins, so the
  // second request is awaited too.
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return requests_.size() == 2 && !t.loading(); }));
  EXPECT_TRUE(requests_[1].offline) << "kept items come from the offline folder";
  EXPECT_EQ(t.cornerMark(), "kept");
  t.update(pinned);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(requests_.size(), 2u) << "the same settings load nothing";

  // A tile removed while its file is being prepared: the late answer lands nowhere.
  hold_ = std::make_shared<platform::Completer<void>>();
  window_->remove();
  thumb_ = nullptr;
  // With hold_ set, the third request is logged but its answer stays pending.
  show(item("image", std::nullopt));
  ASSERT_TRUE(testsupport::pumpUntilDone([&] { return requests_.size() == 3; }));
  window_->remove();  // the tile is destroyed with its window slot
  // The removal destroyed the managed tile, so the old pointer must not be used again.
  thumb_ = nullptr;
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  // Resumes the waiting callback, which then returns its path for a tile that no longer exists;
  // the test passes if the loop settles without a crash.
  hold_->complete();
  EXPECT_TRUE(testsupport::pumpUntilIdle());
}

}  // namespace
