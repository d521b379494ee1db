// The car prefs file's quick replies, chip size and altitude-bubble keys: how each reads, which
// damage makes the file unreadable, and how a reply list is cleaned up.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "application/core/car_mode/car_reading_prefs.h"

namespace vantrel {
namespace {

using nlohmann::json;
using Replies = std::vector<std::string>;

// Entries are trimmed, cut to 60 UTF-16 units and compared without regard to case, and at most
// eight are kept. The first spelling wins: "  ok " becomes "ok", so the later "OK" is dropped, and
// the number 5 is skipped without spoiling the list. Input that is not a list gives an empty one.
TEST(CarQuickReplyRules, ListsAreTrimmedCutDeduplicatedAndCapped) {
  const std::string seventy(70, 'x');
  struct Case {
    const char* name;
    json list;
    Replies want;
  };
  const Case cases[] = {
      {"mixed junk", json::array({"  ok ", "OK", "", 5, "On my way"}), {"ok", "On my way"}},
      {"not a list", json("OK"), {}},
      {"null", json(nullptr), {}},
      {"nine distinct", json::array({"1", "2", "3", "4", "5", "6", "7", "8", "9"}), {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"seventy characters", json::array({seventy}), {std::string(60, 'x')}},
      {"case is compared beyond ASCII", json::array({"Ágnes", "ÁGNES", "ágnes"}), {"Ágnes"}},
      // An emoji is two UTF-16 units: 59 letters and one emoji would be 61, so the emoji goes.
      {"cut by UTF-16 units", json::array({std::string(59, 'a') + "\U0001F697"}), {std::string(59, 'a')}},
      {"blank only", json::array({" \t ", "\u00A0"}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeCarQuickReplies(c.list), c.want) << c.name;
}

// A number outside its range is clamped and an unknown text falls back to the default, but a wrong
// type is either ignored or rejects the whole file, depending on the key.
TEST(CarReadingPrefsFile, EachCarKeyReadsWithItsDefaultAndClamp) {
  const auto read = [](json j) { return carReadingPrefsFromJson(j); };
  // Nothing stored: the four built-in replies, compact chips, the bubble on at 0.5 / 0 in metres.
  const auto none = read(json::object());
  ASSERT_TRUE(none);
  EXPECT_EQ(none->quickReplies, (Replies{"OK", "On my way", "Can't talk \u2014 driving", "Call you later"}));
  EXPECT_EQ(none->quickReplySize, CarQuickReplySize::compact);
  EXPECT_TRUE(none->altitudeBubble);
  EXPECT_EQ(none->altitudeUnit, CarAltitudeUnit::meters);
  EXPECT_EQ(none->altitudeOffsetMeters, 0);
  EXPECT_DOUBLE_EQ(none->altitudeBubbleFx, 0.5);
  EXPECT_DOUBLE_EQ(none->altitudeBubbleFy, 0.0);

  struct Case {
    const char* name;
    json file;
    std::function<void(const CarReadingPrefs&)> check;
  };
  // Offsets are rounded to whole metres and held within 200 either way, so 250.4 gives 200. The
  // text "5" is not converted and reads as 0. The bubble turns off only for a real false, so "no"
  // leaves it on. A stored manualOff is ignored, so a loaded value has it false even when the file
  // says true.
  const Case cases[] = {
      {"empty reply list stays empty", {{"quickReplies", json::array()}}, [](auto& p) { EXPECT_TRUE(p.quickReplies.empty()); }},
      {"large chips", {{"quickReplySize", "large"}}, [](auto& p) { EXPECT_EQ(p.quickReplySize, CarQuickReplySize::large); }},
      {"unknown size", {{"quickReplySize", "huge"}}, [](auto& p) { EXPECT_EQ(p.quickReplySize, CarQuickReplySize::compact); }},
      {"bubble off only for false", {{"altitudeBubble", "no"}}, [](auto& p) { EXPECT_TRUE(p.altitudeBubble); }},
      {"bubble off", {{"altitudeBubble", false}}, [](auto& p) { EXPECT_FALSE(p.altitudeBubble); }},
      {"feet", {{"altitudeUnit", "feet"}}, [](auto& p) { EXPECT_EQ(p.altitudeUnit, CarAltitudeUnit::feet); }},
      {"offset rounded and clamped", {{"altitudeOffsetMeters", 250.4}}, [](auto& p) { EXPECT_EQ(p.altitudeOffsetMeters, 200); }},
      {"offset halves away from zero", {{"altitudeOffsetMeters", -12.5}}, [](auto& p) { EXPECT_EQ(p.altitudeOffsetMeters, -13); }},
      {"offset as text", {{"altitudeOffsetMeters", "5"}}, [](auto& p) { EXPECT_EQ(p.altitudeOffsetMeters, 0); }},
      {"fy below its range", {{"altitudeBubbleFy", -1}}, [](auto& p) { EXPECT_DOUBLE_EQ(p.altitudeBubbleFy, -0.35); }},
      {"fx above its range", {{"altitudeBubbleFx", 2}}, [](auto& p) { EXPECT_DOUBLE_EQ(p.altitudeBubbleFx, 1.0); }},
      {"manual off never loads", {{"manualOff", true}}, [](auto& p) { EXPECT_FALSE(p.manualOff); }},
  };
  for (const auto& c : cases) {
    const auto p = read(c.file);
    ASSERT_TRUE(p) << c.name;
    c.check(*p);
  }
  // A wrongly typed list or enumeration makes the whole file unreadable.
  EXPECT_FALSE(read({{"quickReplies", "OK"}}));
  // Compare "huge" above: a text with an unknown value is tolerated, while a number in the same
  // key yields no preferences at all.
  EXPECT_FALSE(read({{"quickReplySize", 2}}));
  EXPECT_FALSE(read({{"altitudeUnit", true}}));
}

TEST(CarReadingPrefsFile, OffsetClampHoldsAtBothEnds) {
  EXPECT_EQ(clampCarAltitudeOffsetMeters(-205), -200);
  EXPECT_EQ(clampCarAltitudeOffsetMeters(201), 200);
  // Stepping down by 10 from -195 reaches -205, which stops at the end of the range and not at the
  // last value before it.
  EXPECT_EQ(clampCarAltitudeOffsetMeters(-195 - 10), -200);
  EXPECT_EQ(clampCarAltitudeOffsetMeters(17), 17);
}

// The four car enumerations read back by their exact stored names; anything else (other case,
// empty, none) is the first value.
TEST(CarReadingPrefValues, StoredNamesReadBackExactlyAndAnythingElseIsTheFirstValue) {
  using S = std::optional<std::string>;
  EXPECT_EQ(carQuickReplySizeFromStorage("large"), CarQuickReplySize::large);
  EXPECT_EQ(carQuickReplySizeFromStorage("Large"), CarQuickReplySize::compact);
  EXPECT_EQ(carAltitudeUnitFromStorage(S("feet")), CarAltitudeUnit::feet);
  EXPECT_EQ(carAltitudeUnitFromStorage(S("Feet")), CarAltitudeUnit::meters);
  EXPECT_EQ(carReadingTtsOutputFromStorage(S("speaker")), CarReadingTtsOutput::speaker);
  EXPECT_EQ(carBluetoothTriggerModeFromStorage(S("selectedDevice")), CarBluetoothTriggerMode::selectedDevice);
  // Neither case folding nor trimming is applied: " speaker" with its leading space falls back
  // just like an absent value.
  for (const S& other : {S(), S(""), S("SPEAKER"), S("selecteddevice"), S(" speaker")}) {
    EXPECT_EQ(carReadingTtsOutputFromStorage(other), CarReadingTtsOutput::bluetooth) << other.value_or("none");
    EXPECT_EQ(carBluetoothTriggerModeFromStorage(other), CarBluetoothTriggerMode::autoGuess) << other.value_or("none");
  }
  // Each value's stored name reads back as itself.
  for (auto v : {CarReadingTtsOutput::bluetooth, CarReadingTtsOutput::speaker})
    EXPECT_EQ(carReadingTtsOutputFromStorage(S(carReadingTtsOutputName(v))), v);
  for (auto v : {CarBluetoothTriggerMode::autoGuess, CarBluetoothTriggerMode::selectedDevice})
    EXPECT_EQ(carBluetoothTriggerModeFromStorage(S(carBluetoothTriggerModeName(v))), v);
  for (auto v : {CarAltitudeUnit::meters, CarAltitudeUnit::feet})
    EXPECT_EQ(carAltitudeUnitFromStorage(S(carAltitudeUnitName(v))), v);
  // The file keeps them; a value of another type there reads as the first value, not a broken file.
  const auto p = carReadingPrefsFromJson(json{{"ttsOutput", "speaker"}, {"btTriggerMode", 3}, {"btAuto", true}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ttsOutput, CarReadingTtsOutput::speaker);
  EXPECT_EQ(p->btTriggerMode, CarBluetoothTriggerMode::autoGuess);
  EXPECT_TRUE(p->btAuto);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The target index of a move counts positions before the entry is taken out, so moving 0 to 2 puts
// "a" right after "b", and 0 to 3 puts it last; 4 lies past the end and changes nothing. Adds and
// updates keep the list clean: "B" repeats "b", a ninth reply is refused, and changing "c" to "A"
// repeats "a", so that entry disappears. Updating to blank removes the entry, and an index outside
// the list leaves it as it was.
TEST(CarQuickReplyEdits, AddUpdateRemoveAndReorderFollowTheSettingsPage) {
  const std::vector<std::string> three = {"a", "b", "c"};
  struct Case {
    std::vector<std::string> got, want;
  };
  const std::vector<std::string> eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
  for (const auto& c : std::vector<Case>{
           {carQuickRepliesReordered(three, 0, 2), {"b", "a", "c"}},
           {carQuickRepliesReordered(three, 0, 3), {"b", "c", "a"}},
           {carQuickRepliesReordered(three, 0, 4), three},
           {carQuickRepliesReordered(three, 2, 0), {"c", "a", "b"}},
           {carQuickRepliesAdded(three, "B"), three},
           {carQuickRepliesAdded(eight, "9"), eight},
           {carQuickRepliesAdded(three, "  d  "), {"a", "b", "c", "d"}},
           {carQuickRepliesUpdated(three, 2, "A"), {"a", "b"}},
           {carQuickRepliesUpdated(three, 1, ""), {"a", "c"}},
           {carQuickRepliesUpdated(three, 5, "x"), three},
           {carQuickRepliesRemoved(three, 0), {"b", "c"}},
           {carQuickRepliesRemoved(three, -1), three}})
    EXPECT_EQ(c.got, c.want);
}

// The offset cancels the given altitude, so the corrected reading at that spot is about zero.
// Halves round away from zero: 123.5 gives -124 and -0.5 gives 1. At 350 the clamp to -200 leaves
// 150 metres uncancelled, and NaN gives 0, which is no correction.
TEST(CarQuickReplyEdits, AGpsAltitudeSetsItsNegationRoundedAndClamped) {
  EXPECT_EQ(carAltitudeOffsetForSeaLevel(123.5), -124);
  EXPECT_EQ(carAltitudeOffsetForSeaLevel(-0.5), 1);
  EXPECT_EQ(carAltitudeOffsetForSeaLevel(350), -200);
  EXPECT_EQ(carAltitudeOffsetForSeaLevel(std::nan("")), 0);
}

}  // namespace
}  // namespace vantrel

#include <filesystem>
#include <fstream>

#include "platform/state/state.h"
#include "tests/support/scoped_test_prefs.h"
#include "tests/support/test_env.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The path is cleared before and after each test, since a file left there would change what the
// next load finds. prefs_ is built from dir_.path(), so dir_ must stay declared above it.
class CarPrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    std::error_code ec;
    // remove_all takes a plain file as well as the folder that one test puts at this path, and
    // with ec a missing path or a failed removal does not throw.
    fs::remove_all(carReadingPrefsFile(), ec);
  }
  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
};

// With no car file yet, the load takes the mode from the old key and writes the new file in the
// same call. Setting one old key still yields all nine entries, with ttsOutput at its default.
TEST_F(CarPrefsFileTest, TheLegacyKeysMigrateOnceIntoANineKeyFile) {
  prefs_.prefs().setBool("car_reading_mode_enabled", true);
  // Starts as true so that the check below passes only if the load really sets it to false.
  bool unreadable = true;
  const auto p = loadCarReadingPrefs(unreadable);
  EXPECT_FALSE(unreadable);
  EXPECT_TRUE(p.mode);
  std::ifstream in(carReadingPrefsFile());
  ASSERT_TRUE(in);
  const auto j = nlohmann::json::parse(in);
  EXPECT_EQ(j.size(), 9u);
  EXPECT_EQ(j["mode"], true);
  EXPECT_EQ(j["ttsOutput"], "bluetooth");
}

TEST_F(CarPrefsFileTest, ASaveReplacesTheFileAndAnUnreadFileIsNeverOverwritten) {
  {
    platform::state::ProviderContainer c;
    platform::state::notifierOf(c, carReadingPrefsProvider).setAltitudeOffsetMeters(42);
    c.dispose();
  }
  // This load happens after the container is disposed, so 42 comes from what was stored and not
  // from the notifier's state.
  EXPECT_EQ(loadCarReadingPrefs().altitudeOffsetMeters, 42);
  for (const auto& e : fs::directory_iterator(carReadingPrefsFile().parent_path()))
    EXPECT_NE(e.path().extension(), ".tmp") << "no temporary file is left: " << e.path();
  // The file there but unreadable (here: a folder in its place): the user's settings are not
  // replaced with defaults by the next change.
  clear();
  fs::create_directories(carReadingPrefsFile());
  {
    platform::state::ProviderContainer c;
    auto& car = platform::state::notifierOf(c, carReadingPrefsProvider);
    car.setAltitudeOffsetMeters(7);
    // The change still applies in memory, so readers of the provider get 7; only the write is
    // withheld.
    EXPECT_EQ(c.read(carReadingPrefsProvider).altitudeOffsetMeters, 7);
    c.dispose();
  }
  EXPECT_TRUE(fs::is_directory(carReadingPrefsFile()));
}

}  // namespace
}  // namespace vantrel
