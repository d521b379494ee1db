// A cat's row pieces under a real display: the battery's form and colour by level and its bolt,
// the name line's parts, the title row and zone line redrawing themselves every 30 s only while
// shown (the fake clock), and the tracker column's picture and pill.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "application/widgets/pets/kitten_pet_views.h"
#include "support/gui_helpers.h"

using namespace vantrel;
using testsupport::pumpUntilDone;

namespace {

// Puts the row widgets into a real window and compares their texts, colours, pixels and timers
// with expected values. The pet's times are set relative to the fixture's fake clock, so advancing
// that clock ages the pet without real waiting. Tests that draw or tick pack their widgets into a
// box, show it through the helper and only then read pixels or timers; the others query widgets
// that are never shown.
class KittenPetViewsGuiTest : public testsupport::GuiTest {
 protected:
  // The cast brings the fake clock's wall time to the unit of the pet's timestamps, so that ages
  // can be subtracted from it directly.
  Timestamp petViewsNow() { return std::chrono::time_point_cast<Timestamp::duration>(clock_.wallNow()); }
  TractivePet petViewsPet() {
    TractivePet p;
    p.id = "pet-borak";
    p.name = "Borak";
    p.batteryPercent = 82;
    p.lat = 47.5;
    p.lng = 19.0;
    // The two ages differ on purpose: at 100 s the position is already over a minute old, while
    // the last sync at 20 s still reads as "just now". The title's text therefore shows which of
    // the two it follows.
    p.lastUpdateAt = petViewsNow() - std::chrono::seconds(100);
    p.lastSyncedAt = petViewsNow() - std::chrono::seconds(20);
    return p;
  }
  // Waits for a finished paint, since pixels and timers mean nothing before the widgets are on
  // screen. The window holds a single child, so several widgets have to come inside one box.
  void showInWindow(Gtk::Widget& w) {
    window_->add(w);
    window_->show_all();
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
  }
};

TEST_F(KittenPetViewsGuiTest, TheBatteryTakesItsFormAndColourFromTheLevel) {
  // The percentages sit in pairs on both sides of each border: 13/14, 34/35 and 64/65. Values
  // outside 0 to 100 fall into the end bands, so -5 looks like 13 and 250 like 65. Only the lowest
  // band has the alert form.
  struct Case {
    int percent;
    bool alert;
    std::uint32_t colour;
  } cases[] = {{-5, true, 0xFFE53935},  {13, true, 0xFFE53935},  {14, false, 0xFFE65100}, {34, false, 0xFFE65100},
               {35, false, 0xFFFF9800}, {64, false, 0xFFFF9800}, {65, false, 0xFF43A047}, {250, false, 0xFF43A047}};
  for (const auto& c : cases) {
    KittenBatteryIcon icon(c.percent, false);
    EXPECT_EQ(icon.alertForm(), c.alert) << c.percent;
    EXPECT_EQ(icon.colour(), c.colour) << c.percent;
  }
  // Drawn: the full cell in green; charging, the amber bolt over its top right corner.
  Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 0);
  KittenBatteryIcon full(82, false), charging(82, true);
  box.pack_start(full, Gtk::PACK_SHRINK);
  box.pack_start(charging, Gtk::PACK_SHRINK);
  showInWindow(box);
  EXPECT_EQ(testsupport::drawnPixel(full, 7, 13), (std::array<int, 3>{0x43, 0xA0, 0x47}));
  EXPECT_EQ(testsupport::drawnPixel(charging, 15, 4), (std::array<int, 3>{0xFF, 0xB3, 0x00}));
  // The same spot on the icon that is not charging must not be amber, which ties the colour to the
  // bolt and not to the cell.
  EXPECT_NE(testsupport::drawnPixel(full, 15, 4), (std::array<int, 3>{0xFF, 0xB3, 0x00}));
}

TEST_F(KittenPetViewsGuiTest, TheNameLineShowsOnlyWhatItKnows) {
  // Known parts are joined by " - " and a missing one takes its separator with it. The battery
  // widget exists only when there is a percentage; a suffix alone does not create it.
  struct Case {
    std::optional<int> battery;
    std::optional<std::string> suffix;
    std::string text;
    bool batteryShown;
  } cases[] = {{std::nullopt, std::nullopt, "Tessu", false},
               {std::nullopt, "just now", "Tessu - just now", false},
               {31, std::nullopt, "Tessu - 31%", true},
               {31, "2 minutes ago", "Tessu - 31% - 2 minutes ago", true}};
  for (const auto& c : cases) {
    KittenPetNameWithBattery line;
    line.set({.name = "Tessu", .batteryPercent = c.battery, .suffix = c.suffix});
    EXPECT_EQ(line.text(), c.text);
    EXPECT_EQ(line.battery() != nullptr, c.batteryShown) << c.text;
  }
}

TEST_F(KittenPetViewsGuiTest, TitleAndZoneLinesRedrawEveryThirtySecondsWhileShown) {
  Gtk::Box rows(Gtk::ORIENTATION_VERTICAL, 0);
  KittenTrackingPetTitleRow title;
  KittenPetZoneActivityLine zone;
  auto pet = petViewsPet();
  // Has to be set before the pet is handed to the title, whose text then starts with "Live".
  pet.liveActive = true;
  title.setPet(pet);
  zone.set(pet, {.zone = "House", .activity = "Sleeping", .zoneEmphasis = true});
  rows.pack_start(title, Gtk::PACK_SHRINK);
  rows.pack_start(zone, Gtk::PACK_SHRINK);
  EXPECT_FALSE(title.ticking()) << "no timer before it shows";
  showInWindow(rows);
  EXPECT_TRUE(title.ticking());
  EXPECT_TRUE(zone.ticking());
  EXPECT_EQ(title.text(), "Live · Borak - 82% - just now");
  // The fix is 100 s old but the tracker reported since: no pin age yet.
  EXPECT_EQ(zone.plainText(), "House · Sleeping");
  // After 30 s the sync is 50 s old and the text is still "just now", so the redraw count is the
  // only sign that the timer fired.
  const int before = title.redraws();
  clock_.advance(std::chrono::seconds(30));
  ASSERT_TRUE(pumpUntilDone([&] { return title.redraws() == before + 1; }));
  EXPECT_EQ(title.text(), "Live · Borak - 82% - just now");
  // Now the sync is 80 s old, which turns the text to "1 minute ago".
  clock_.advance(std::chrono::seconds(30));
  ASSERT_TRUE(pumpUntilDone([&] { return title.text() == "Live · Borak - 82% - 1 minute ago"; })) << title.text();

  // Hidden, they stop; shown again, they read the time at once and tick from then on.
  rows.hide();
  EXPECT_FALSE(title.ticking());
  EXPECT_FALSE(zone.ticking());
  const int hidden = title.redraws();
  // Three periods pass without a redraw, and the sync age grows from 80 s to 170 s. That is why
  // the text reads "2 minutes ago" on showing again, before the clock moves; 30 s later, at 200 s,
  // it is "3 minutes ago".
  clock_.advance(std::chrono::seconds(90));
  EXPECT_EQ(title.redraws(), hidden);
  rows.show();
  ASSERT_TRUE(pumpUntilDone([&] { return title.ticking(); }));
  EXPECT_EQ(title.text(), "Live · Borak - 82% - 2 minutes ago");
  clock_.advance(std::chrono::seconds(30));
  ASSERT_TRUE(pumpUntilDone([&] { return title.text() == "Live · Borak - 82% - 3 minutes ago"; })) << title.text();
  // Takes the box out of the window while it and its rows, all locals of this test, still exist.
  window_->remove();
}

TEST_F(KittenPetViewsGuiTest, TheTrackerColumnPicksThePictureAndPill) {
  struct Case {
    std::optional<std::string> model, edition, status;
    std::optional<std::string> asset, pill;
  } cases[] = {
      {"tg7cat6", "lilac", "online", "assets/trackers/cat-6-mini-lavender.png", "Online"},
      {std::nullopt, "mint", "initializing", "assets/trackers/cat5-mint.png", "Initializing"},
      {"TRNJA4", "red", "something new", "assets/trackers/cat5-brown.png", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    TractivePet p;
    p.trackerModelNumber = c.model;
    p.trackerHwEdition = c.edition;
    p.trackerStatus = c.status;
    KittenTrackerDeviceColumn column(p);
    EXPECT_EQ(column.asset(), c.asset) << c.edition.value_or("-");
    EXPECT_EQ(column.pillText(), c.pill) << c.status.value_or("-");
  }
}

}  // namespace
