// The live-location banner owns its cards: a banner that goes away takes them with it, and with
// them the thumbnails' hold on the chat's picture store (whose decoded pictures would otherwise
// outlive the chat page).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/widgets/bubbles/bubble_image_store.h"
#include "application/widgets/pets/live_location_pinned_banner.h"
#include "application/widgets/pets/live_location_thumb.h"
#include "support/gui_helpers.h"

namespace {

vantrel::Message pinnedBannerShare(const std::string& id, const std::string& sender) {
  vantrel::Message m;
  m.id = id;
  m.conversationId = "c1";
  m.senderId = sender;
  m.type = "location";
  vantrel::LocationInfo l;
  l.lat = 47.5;
  l.lng = 19.04;
  l.isLive = true;
  l.sessionId = "s-" + id;
  l.expiresAt = vantrel::nowTimestamp() + std::chrono::minutes(15);
  m.location = l;
  return m;
}

class LiveLocationPinnedBannerGuiTest : public testsupport::GuiTest {};

TEST_F(LiveLocationPinnedBannerGuiTest, ClosingOrRebuildingTheBannerLetsGoOfItsCardsAndThePictureStore) {
  auto store = std::make_shared<vantrel::BubbleImageStore>(nullptr);
  const std::weak_ptr<vantrel::BubbleImageStore> held = store;
  auto banner = std::make_unique<vantrel::LiveLocationPinnedBanner>(false, vantrel::LiveLocationBannerActions{}, store);
  store.reset();
  window_->add(*banner);
  banner->update({pinnedBannerShare("m1", "me"), pinnedBannerShare("m2", "peer")}, "me", {});
  // Never drawn: the thumbnails ask for no map tiles.
  ASSERT_NE(banner->thumb(1), nullptr);
  EXPECT_EQ(banner->get_children().size(), 2u);
  // Another share list rebuilds the cards: the old ones and their thumbnails go.
  banner->update({pinnedBannerShare("m3", "peer")}, "me", {});
  EXPECT_EQ(banner->get_children().size(), 1u);
  EXPECT_EQ(held.use_count(), 2) << "the banner and its one thumbnail hold the store";
  window_->remove();
  banner.reset();
  testsupport::pumpUntilIdle();
  EXPECT_TRUE(held.expired()) << "a card or thumbnail of the closed banner still holds the picture store";
}

}  // namespace
