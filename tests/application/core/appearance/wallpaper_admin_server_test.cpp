// The wallpaper store's administration against the devserver: an administrator makes a category,
// uploads into it, moves a picture there and deletes one, and the catalog the app reads follows;
// the same requests forged by someone else are refused with 403.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "application/core/appearance/wallpaper_catalog.h"
#include "application/core/media/wallpaper_store_upload.h"
#include "platform/async/async.h"
#include "support/main_loop_pumps.h"
#include "support/shared_state_fixture.h"

using namespace vantrel;
using nlohmann::json;

namespace {

// Makes each change over HTTP and then checks it through the app's own catalog provider, so the
// server's answer and the parsed catalog must agree. The steps form one chain: the new category's
// id goes into the upload, the move and the delete, and the picture left at the end is what the
// forged requests aim at. A helper turns a refused call into text, so a refusal can be checked
// like a value.
class WallpaperAdminServerTest : public testsupport::SharedStateTest {
 protected:
  // Invalidating first forces a new fetch; otherwise the provider could still hold the catalog
  // from before the last change. A failed load has no value and gives an empty catalog, so the
  // caller's comparison of ids fails instead of a null being read.
  ChatBackgroundCatalog catalog() {
    container_->invalidate(chatBackgroundCatalogProvider);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !container_->read(chatBackgroundCatalogProvider).isLoading(); }));
    const auto* c = container_->read(chatBackgroundCatalogProvider).valueOrNull();
    return c ? *c : ChatBackgroundCatalog{};
  }
  // Keeps the catalog's order, so the comparisons below check the order of the pictures too. An
  // unknown category gives an empty list.
  std::vector<std::string> idsIn(const ChatBackgroundCatalog& c, const std::string& category) {
    std::vector<std::string> out;
    for (const auto& cat : c.categories)
      if (cat.id == category)
        for (const auto& i : cat.images) out.push_back(i.id);
    return out;
  }
  // The status a forged request got.
  std::string refusal(const std::string& path, const json& body, const std::string& token) {
    // A refused call throws, and the exception's text carries the status. "accepted" contains no
    // "403", so a request that got through fails the check below.
    try {
      server_->call("POST", path, body, token);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "accepted";
  }
};

TEST_F(WallpaperAdminServerTest, AnAdministratorUploadsIntoANewCategoryMovesAndDeletesAndOthersAreRefused) {
  signIn("demo1@example.com", false);  // an administrator
  const std::string category = server_->call("POST", "/api/chat-backgrounds/categories", {{"name", "kitten_face"}}, token_)["id"];
  const auto png = dir_->path() / "tabby.png";
  {
    // Binary mode keeps the line-break bytes as they are on every platform. The inner scope closes
    // the stream, so the whole file is on disk before the upload reads it.
    std::ofstream out(png, std::ios::binary);
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  const int uploaded =
      platform::blockOn(uploadFilesToWallpaperStoreCategory(api_, category, {png.string()}, [](double) {}));
  EXPECT_EQ(uploaded, 1);
  auto c = catalog();
  EXPECT_EQ(idsIn(c, category), (std::vector<std::string>{"photo:" + category + "/tabby.png"}));

  // A picture's id contains its category, so a move changes the id: photo:nature/lake.png becomes
  // "photo:", the new category's id and "/lake.png". The server answers with the new ids.
  const json moved = server_->call("POST", "/api/chat-backgrounds/images/move",
                                   {{"ids", {"photo:nature/lake.png"}}, {"categoryId", category}}, token_)["moved"];
  EXPECT_EQ(moved, (json{"photo:" + category + "/lake.png"}));
  c = catalog();
  EXPECT_EQ(idsIn(c, category), (std::vector<std::string>{"photo:" + category + "/tabby.png", "photo:" + category + "/lake.png"}));
  EXPECT_EQ(c.findById(std::string("photo:nature/lake.png")), nullptr) << "gone from where it was";

  // One of the two ids names no picture. It is left out of the answer and does not stop the other
  // from being deleted.
  const json deleted = server_->call("POST", "/api/chat-backgrounds/images/delete",
                                     {{"ids", {"photo:" + category + "/tabby.png", "photo:none/x.png"}}}, token_)["deleted"];
  EXPECT_EQ(deleted.size(), 1u);
  EXPECT_EQ(idsIn(catalog(), category), (std::vector<std::string>{"photo:" + category + "/lake.png"}));

  // Someone else's forged requests.
  const std::string other = server_->login("demo2@example.com")["accessToken"];
  // The token belongs to a real account, and the category and lake.png exist, so these requests
  // are refused for who sends them and not for a missing target.
  for (const auto& [path, body] : std::vector<std::pair<std::string, json>>{
           {"/api/chat-backgrounds/categories", {{"name", "mine"}}},
           {"/api/chat-backgrounds/images/delete", {{"ids", {"photo:" + category + "/lake.png"}}}},
           {"/api/chat-backgrounds/images/move", {{"ids", {"photo:city/bridge.png"}}, {"categoryId", category}}}}) {
    SCOPED_TRACE(path);
    EXPECT_NE(refusal(path, body, other).find("403"), std::string::npos);
  }
  // Read again after all three: lake.png was not deleted and bridge.png did not arrive.
  EXPECT_EQ(idsIn(catalog(), category), (std::vector<std::string>{"photo:" + category + "/lake.png"})) << "nothing changed";
}

}  // namespace
