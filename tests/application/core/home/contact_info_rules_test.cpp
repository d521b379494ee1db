// The contact page's small rules: shown name, battery, client labels, the page's address.
#include "application/core/home/contact_info_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace vantrel;
using nlohmann::json;

namespace {

TEST(ContactInfoRules, ShownNameTakesTheNicknameThenTheDisplayName) {
  AppUser two;
  two.displayName = "Demo Two";
  EXPECT_EQ(contactShownName(std::string("Twosie"), &two), "Twosie");
  EXPECT_EQ(contactShownName(std::nullopt, &two), "Demo Two");
  EXPECT_EQ(contactShownName(std::string(""), &two), "Demo Two");
  EXPECT_EQ(contactShownName(std::nullopt, nullptr), "...");
}

TEST(ContactInfoRules, BatteryAlertAndColour) {
  struct Case {
    std::int64_t percent;
    bool alert;
    std::uint32_t colour;
  };
  const Case cases[] = {{13, true, 0xFFE53935}, {14, false, 0xFFFF5722}, {34, false, 0xFFFF5722},
                        {35, false, 0xFFFF9800}, {65, false, 0xFF4CAF50}, {140, false, 0xFF4CAF50},
                        {-5, true, 0xFFE53935}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(contactBatteryAlert(c.percent), c.alert);
    EXPECT_EQ(contactBatteryColour(c.percent), c.colour);
  }
}

TEST(ContactInfoRules, ClientLabelsDropBlanksAndUnknown) {
  EXPECT_EQ(activeClientLabels(json{{"clients", {" Desktop ", "", "  ", "unknown", "UNKNOWN", "Phone"}}}),
            (std::vector<std::string>{"Desktop", "Phone"}));
  EXPECT_TRUE(activeClientLabels(json{{"clients", "Desktop"}}).empty());
  EXPECT_TRUE(activeClientLabels(json::array()).empty());
  AppUser u;
  u.lastClientLabel = "  Laptop ";
  EXPECT_EQ(lastKnownClientLabel(u), std::optional<std::string>("Laptop"));
  u.lastClientLabel = "   ";
  EXPECT_FALSE(lastKnownClientLabel(u));
}

TEST(ContactInfoRules, ThePageCarriesBothIds) {
  const auto page = contactInfoPage("u/1", "c:2");
  EXPECT_EQ(page.type, "ContactInfoScreen");
  const auto ids = contactInfoIdsOf(page);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->userId, "u/1");
  EXPECT_EQ(ids->conversationId, "c:2");
  EXPECT_FALSE(contactInfoIdsOf(AppPage{"ContactInfoScreen", "not json"}));
  EXPECT_FALSE(contactInfoIdsOf(AppPage{"ContactInfoScreen", R"({"userId":"u"})"}));
}

}  // namespace
