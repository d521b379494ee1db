// The web-app catalog against the development server: the cache record first, pending changes
// pushed before anything is pulled, pushes dropped while a change is pending, offline saves, the
// 26th app refused, and picture icons prepared and uploaded.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>

#include "application/core/data/state_io.h"
#include "application/core/shell/preloaded_value.h"
#include "application/core/web_apps/web_apps_cache.h"
#include "application/core/web_apps/web_apps_notifier.h"
#include "support/scoped_test_prefs.h"
#include "support/shared_state_fixture.h"

using namespace vantrel;
using nlohmann::json;
using testsupport::pumpUntil;

namespace {

// Runs the notifier of a signed-in user against the development server, whose dev routes seed
// catalogs, make requests fail or lag, and report what arrived. Tests prepare the server and the
// cache record before they first read the state, then pump until it settles or run one task to its
// end. They compare up to three places that have to agree: the notifier's state, the cache record
// and the server's catalog.
class WebAppsNotifierTest : public testsupport::SharedStateTest {
 protected:
  // The base set-up runs first because the calls below use server_. The log is emptied last, so it
  // starts with the test's own requests.
  void SetUp() override {
    SharedStateTest::SetUp();
    resetPreloadsForTesting();
    // An empty object switches off every failure or delay an earlier test asked for.
    server_->call("POST", "/api/dev/web-apps/fail", json::object());
    server_->call("POST", "/api/dev/reset-log");
  }
  // Failures and the demo catalog are reset while server_ is still usable, so the next test finds
  // no entries; the base tear-down comes after that.
  void TearDown() override {
    server_->call("POST", "/api/dev/web-apps/fail", json::object());
    server_->call("POST", "/api/dev/web-apps", {{"email", "demo1@example.com"}, {"catalog", json::object()}});
    SharedStateTest::TearDown();
    resetPreloadsForTesting();
  }
  // Blocks until the task ends, for at most 30 seconds, and hands back its result. An exception
  // from the task comes out here too, which the throw checks below rely on.
  template <class T>
  T runTask(platform::Task<T> t) {
    return platform::blockOn(std::move(t), std::chrono::seconds(30));
  }
  WebAppsNotifier& apps() { return platform::state::notifierOf(*container_, webAppsProvider); }
  // Reads the container on each call, so a condition given to pumpUntil sees the current state
  // each time round.
  const WebAppsState& state() { return container_->read(webAppsProvider); }
  json serverSide() { return server_->call("GET", "/api/dev/web-apps?email=demo1%40example.com"); }
  // The web-app requests the server saw, in order ("GET", "PUT").
  std::vector<std::string> catalogRequests() {
    std::vector<std::string> out;
    // Kept in a named variable: looping straight over a part of the returned temporary would leave
    // the loop with a dangling reference before C++23.
    const json log = server_->call("GET", "/api/dev/requests");
    for (const auto& r : log["requests"])
      if (r["path"] == "/api/users/me/web-apps") out.push_back(r["method"].get<std::string>());
    return out;
  }
  static json entryJson(const std::string& id, const std::string& name) {
    return {{"id", id}, {"name", name}, {"url", "https://" + id + ".example"}};
  }
  // Uses a dev route, so seeding does not show up in catalogRequests. To a client that is already
  // connected it arrives as a push.
  void seedServer(std::vector<json> entries, int perRow = 4) {
    server_->call("POST", "/api/dev/web-apps",
                  {{"email", "demo1@example.com"}, {"catalog", {{"entries", entries}, {"iconsPerRow", perRow}}}});
  }
  // Both flags are needed: a cache record can set loaded while a sync is still running. The result
  // is false on a timeout, so callers assert it.
  bool settled() {
    return pumpUntil([&] { return state().loaded && !state().syncing; });
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : state().catalog.entries) out.push_back(e.name);
    return out;
  }
  // Sets just name and url, so icon fields a test leaves alone show the defaults that saving
  // applies.
  WebAppSaveInput newApp(const std::string& name) {
    WebAppSaveInput in;
    in.name = name;
    in.url = "https://" + name + ".example";
    return in;
  }
  // Comes before prefs_, which needs its path and is destroyed first.
  testsupport::TempDir prefsDir_;
  testsupport::ScopedTestPrefs prefs_{prefsDir_.path()};
};

}  // namespace

TEST_F(WebAppsNotifierTest, APendingCacheOfThisUserShowsAtOnceAndIsPushedBeforeAnyPull) {
  signIn();
  seedServer({entryJson("old", "Old")});
  // Drops what signing in and seeding put in the log, so that the first entry found later belongs
  // to the catalog's own sync.
  server_->call("POST", "/api/dev/reset-log");
  WebAppsCatalog local;
  local.entries.push_back(WebAppEntry::fromJson(entryJson("mine", "Mine")));
  // Written after signIn, which supplies meId_, and before the first read of the state, which
  // shows this record. The last field marks it as pending.
  writeWebAppsCache({meId_, local, true});
  EXPECT_EQ(names(), (std::vector<std::string>{"Mine"})) << "before any network traffic";
  EXPECT_TRUE(state().loaded);
  EXPECT_TRUE(state().pendingSync);
  ASSERT_TRUE(pumpUntil([&] { return !state().pendingSync && !state().syncing; }));
  const auto seen = catalogRequests();
  // Calling front() on an empty vector is undefined, so the test stops here if no request was
  // seen.
  ASSERT_FALSE(seen.empty());
  // A GET first could bring "Old" in over the local "Mine" before that had been sent.
  EXPECT_EQ(seen.front(), "PUT");
  EXPECT_EQ(serverSide()["catalog"]["entries"][0]["name"], "Mine");
  // The flag has to be cleared in the record as well, or the next start would push the same
  // catalog again.
  EXPECT_FALSE(readWebAppsCacheRecord()->pending);
}

TEST_F(WebAppsNotifierTest, AnotherUsersCacheIsNeverShownAndTheServerFillsTheCatalog) {
  signIn();
  seedServer({entryJson("a", "Alpha"), entryJson("b", "Beta")}, 5);
  WebAppsCatalog theirs;
  theirs.entries.push_back(WebAppEntry::fromJson(entryJson("x", "Theirs")));
  // Marked pending on purpose: a record with another owner must be neither shown nor pushed.
  writeWebAppsCache({"someone-else", theirs, true});
  EXPECT_FALSE(state().loaded);
  EXPECT_TRUE(state().catalog.entries.empty());
  ASSERT_TRUE(settled());
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(state().catalog.iconsPerRow, 5);
  EXPECT_EQ(readWebAppsCacheRecord()->ownerId, meId_);
  // One GET and no PUT shows that the other user's pending catalog did not reach this account.
  EXPECT_EQ(catalogRequests(), (std::vector<std::string>{"GET"}));
}

TEST_F(WebAppsNotifierTest, APushIsDroppedWhileAChangeIsPendingAndTakenWholeOtherwise) {
  signIn();
  ASSERT_TRUE(settled());
  // Nothing pending: the pushed catalog replaces the local one and reaches the cache.
  seedServer({entryJson("p", "Pushed")});
  ASSERT_TRUE(pumpUntil([&] { return names() == std::vector<std::string>{"Pushed"}; }));
  EXPECT_EQ(readWebAppsCacheRecord()->catalog.entries.at(0).name, "Pushed");
  // Offline change (every PUT fails): pending, and a push meanwhile is dropped.
  server_->call("POST", "/api/dev/web-apps/fail", {{"put", 503}});
  // The save returns its entry although the upload fails; the failure shows in pendingSync and
  // error, not as an exception.
  const auto saved = runTask(apps().save(newApp("Local")));
  EXPECT_EQ(saved.name, "Local");
  EXPECT_TRUE(state().pendingSync);
  EXPECT_TRUE(state().error);
  EXPECT_EQ(names(), (std::vector<std::string>{"Pushed", "Local"}));
  push("web_apps_updated", {{"catalog", {{"entries", json::array({entryJson("z", "Other device")})}}}});
  // The push must have been delivered before the names are compared, or an unchanged list might
  // just mean that it was still on its way.
  ASSERT_TRUE(pumpUntilDelivered());
  EXPECT_EQ(names(), (std::vector<std::string>{"Pushed", "Local"}));
  EXPECT_TRUE(readWebAppsCacheRecord()->pending) << "pending survives a restart";
  // Back online: the next pass pushes the local catalog first.
  server_->call("POST", "/api/dev/web-apps/fail", json::object());
  runTask(apps().syncNow());
  EXPECT_FALSE(state().pendingSync);
  EXPECT_FALSE(state().error);
  std::vector<std::string> onServer;
  const json after = serverSide();
  for (const auto& e : after["catalog"]["entries"]) onServer.push_back(e["name"]);
  // The server ends up with the earlier pushed entry and the local one, in local order; "Other
  // device" was not merged in.
  EXPECT_EQ(onServer, (std::vector<std::string>{"Pushed", "Local"}));
}

TEST_F(WebAppsNotifierTest, AnAnswerWithoutACatalogKeepsTheLocalOneAndMarksItLoaded) {
  signIn("demo1@example.com", false);
  // Set before the first read of the state, so the first pull already gets the null catalog.
  server_->call("POST", "/api/dev/raw-answers",
                {{"method", "GET"}, {"path", "/api/users/me/web-apps"}, {"body", R"({"catalog":null})"}});
  ASSERT_TRUE(settled());
  EXPECT_TRUE(state().catalog.entries.empty());
  // A null catalog is a valid answer: loading finishes with an empty list and no error.
  EXPECT_FALSE(state().error);
  // This fixture's TearDown does not undo raw answers, so the test clears its own.
  server_->call("POST", "/api/dev/raw-answers", {{"clear", true}});
}

TEST_F(WebAppsNotifierTest, TwoQuickSavesEndWithBothOnTheServerAndNothingPending) {
  signIn();
  ASSERT_TRUE(settled());
  // The delay keeps the first upload busy long enough for the second save to fall within it.
  server_->call("POST", "/api/dev/web-apps/fail", {{"delayMs", 150}});
  // Both tasks are created before either is waited for; waiting for the first one here would turn
  // this into two separate saves.
  auto first = apps().save(newApp("One"));
  auto second = apps().save(newApp("Two"));
  runTask(std::move(first));
  runTask(std::move(second));
  // Waits for both flags, as a change made during an upload needs a further pass before nothing is
  // pending.
  ASSERT_TRUE(pumpUntil([&] { return !state().pendingSync && !state().syncing; }));
  EXPECT_EQ(names(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(serverSide()["catalog"]["entries"].size(), 2u);
  EXPECT_GE(serverSide()["puts"].get<int>(), 2);
}

TEST_F(WebAppsNotifierTest, RowSizeChangesOnlyForANewAllowedValue) {
  signIn("demo1@example.com", false);
  ASSERT_TRUE(settled());
  // Taken as a baseline, so the checks below look at the change in the count and not at its
  // absolute value.
  const int puts = serverSide()["puts"];
  // 6 is not an allowed size and 4 is already set, so neither call sends a PUT; 5 is both allowed
  // and new.
  runTask(apps().setIconsPerRow(6));
  runTask(apps().setIconsPerRow(4));
  EXPECT_EQ(serverSide()["puts"].get<int>(), puts);
  runTask(apps().setIconsPerRow(5));
  EXPECT_EQ(state().catalog.iconsPerRow, 5);
  EXPECT_EQ(serverSide()["catalog"]["iconsPerRow"], 5);
}

TEST_F(WebAppsNotifierTest, SavingKeepsPictureOrComposedIconFieldsApartAndRefusesA26thApp) {
  signIn("demo1@example.com", false);
  ASSERT_TRUE(settled());
  // Fills picture, letters and shade together. The picture wins, and the saved entry carries
  // neither of the other two.
  auto pic = newApp("Pic");
  pic.galleryIconUrl = "/api/media/files/f1";
  pic.letterIconText = "ab";
  pic.iconShade = "mint";
  const auto withPicture = runTask(apps().save(pic));
  EXPECT_FALSE(withPicture.letterIconText);
  EXPECT_FALSE(withPicture.iconShade);
  const auto plain = runTask(apps().save(newApp("Plain")));
  // With no picture and no shade given, saving fills in violet.
  EXPECT_EQ(plain.iconShade, std::optional<std::string>("violet"));
  EXPECT_EQ(plain.id.rfind("app_", 0), 0u);
  // Counts the characters behind the last underscore of the id, which must be 24.
  EXPECT_EQ(plain.id.size() - plain.id.rfind('_') - 1, 24u);
  // Editing the picture app into a letter icon clears the picture.
  auto edit = newApp("Pic");
  // Passing the existing entry makes this an update: the id stays and the catalog still holds two
  // apps afterwards.
  edit.editing = withPicture;
  edit.letterIconText = "p q";
  const auto edited = runTask(apps().save(edit));
  EXPECT_EQ(edited.id, withPicture.id);
  EXPECT_FALSE(edited.galleryIconUrl);
  // The letters are put in capitals and the space is dropped: "p q" becomes "PQ".
  EXPECT_EQ(edited.letterIconText, std::optional<std::string>("PQ"));
  EXPECT_EQ(state().catalog.entries.size(), 2u);
  // Two apps exist already, and i from 2 to 24 adds 23 more, which makes exactly 25.
  for (int i = 2; i < 25; ++i) runTask(apps().save(newApp("app" + std::to_string(i))));
  ASSERT_EQ(state().catalog.entries.size(), 25u);
  EXPECT_THROW(runTask(apps().save(newApp("TooMany"))), WebAppsCatalogFull);
  // The refused save leaves both the local list and the server's at 25.
  EXPECT_EQ(state().catalog.entries.size(), 25u);
  EXPECT_EQ(serverSide()["catalog"]["entries"].size(), 25u);
  runTask(apps().deleteApp(plain.id));
  EXPECT_EQ(state().catalog.entries.size(), 24u);
}

TEST_F(WebAppsNotifierTest, APictureIconIsUploadedAsA256PixelPng) {
  signIn("demo1@example.com", false);
  ASSERT_TRUE(settled());
  // 640 x 480 is neither square nor 256 wide, so the size found below has to come from the
  // preparation.
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 640, 480);
  gdk_pixbuf_fill(p, 0x33AA55FF);
  const auto path = (dir_->path() / "pic.jpg").string();
  ASSERT_TRUE(gdk_pixbuf_save(p, path.c_str(), "jpeg", nullptr, nullptr));
  g_object_unref(p);
  const std::string url = runTask(apps().uploadGalleryIcon(path));
  ASSERT_EQ(url.rfind("/api/media/files/", 0), 0u);
  // The picture is fetched back from the server, so the size check covers what was stored there
  // and not a local result.
  const std::string bytes = runTask(apiGetBytes(*api_, url)).body;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr));
  gdk_pixbuf_loader_close(loader, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(gdk_pixbuf_loader_get_pixbuf(loader)), 256);
  EXPECT_EQ(gdk_pixbuf_get_height(gdk_pixbuf_loader_get_pixbuf(loader)), 256);
  g_object_unref(loader);
  // From here the server accepts the icon but answers without a url, which the upload must report
  // as a failure.
  server_->call("POST", "/api/dev/web-apps/fail", {{"iconWithoutUrl", true}});
  try {
    runTask(apps().uploadGalleryIcon(path));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Icon upload failed");
  }
  std::ofstream(dir_->path() / "junk.png") << "junk";
  EXPECT_THROW(runTask(apps().uploadGalleryIcon((dir_->path() / "junk.png").string())), std::runtime_error);
}
