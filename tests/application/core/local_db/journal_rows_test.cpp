/*
 * Checks how loosely typed JSON rows become journal items, ticket dates and stored install
 * releases. The date reader answers bad input with no value, while the row readers fill in
 * defaults for optional columns and throw on a bad required one.
 */
#include "application/core/local_db/journal_rows.h"

#include <gtest/gtest.h>

#include "application/models/app_update/stored_install_release.h"
#include "application/models/journal/journal_ticket_date.h"

namespace vantrel {
namespace {

using nlohmann::json;

// Fractions are cut toward zero, so 42.9 gives 42 and -1.5 gives -1. Text is trimmed but must be
// plain decimal digits, which rules out "1e3", and a boolean does not count as a number.
TEST(JournalRows, TicketDateReaderAcceptsNumbersAndDecimalText) {
  struct Case {
    json in;
    std::optional<int64_t> out;
  } cases[] = {
      {nullptr, std::nullopt}, {json(42), 42},          {json(42.9), 42},         {json(-1.5), -1},
      {json(" 17 "), 17},      {json("1e3"), std::nullopt}, {json(""), std::nullopt}, {json(true), std::nullopt},
      {json::array(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseJournalTicketDateMs(c.in), c.out) << c.in.dump();
}

TEST(JournalRows, ItemReaderDefaultsAndRequiredColumns) {
  // A null title and the absent checklist and category all fall back to defaults.
  auto item = JournalItemRow::fromMap(json{{"localId", "i1"}, {"kind", "ticket"}, {"title", nullptr},
                                           {"ticketDateMs", "123"}, {"deleted", 1}, {"dirty", 2}});
  EXPECT_EQ(item.title, "");
  EXPECT_EQ(item.checklistJson, "[]");
  EXPECT_EQ(item.ticketCategory, "other");
  EXPECT_EQ(item.ticketDateMs, 123);
  EXPECT_TRUE(item.deleted);
  EXPECT_FALSE(item.dirty) << "only 1 is true";
  EXPECT_EQ(JournalItemRow::fromMap(item.toMap()).toMap(), item.toMap());
  // The first map lacks kind, the second has a number for localId.
  EXPECT_THROW(JournalItemRow::fromMap(json{{"localId", "i1"}}), std::exception);
  EXPECT_THROW(JournalItemRow::fromMap(json{{"localId", 5}, {"kind", "k"}}), std::exception);
}

TEST(JournalRows, InstallReleaseRowNeedsEveryColumnWithItsType) {
  json row{{"platform", "linux"}, {"version", "2.8.1"}, {"buildNumber", 41}, {"label", "2.8.1"}, {"savedAtMs", 5}};
  auto r = StoredInstallRelease::fromRow(row);
  EXPECT_EQ(r.buildNumber, 41);
  EXPECT_EQ(r.label, "2.8.1");
  for (const char* key : {"platform", "version", "buildNumber", "label", "savedAtMs"}) {
    json bad = row;
    // Gives one column at a time the wrong type, text for the two integer columns and a number for
    // the others.
    bad[key] = key == std::string("buildNumber") || key == std::string("savedAtMs") ? json("x") : json(1);
    EXPECT_THROW(StoredInstallRelease::fromRow(bad), std::exception) << key;
  }
}

}  // namespace
}  // namespace vantrel
