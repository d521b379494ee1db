/*
 * Reads conversations, users, connections and link states from JSON and checks defaults, refusals,
 * copies and what is written back. Most tests start from a minimal valid fixture and lay a patch
 * over it with patched, so a case shows just the fields it is about. Round trips go through dumped
 * text and compare JSON with JSON. Further tests bound the memory a record keeps: the length of
 * its texts, the spare capacity behind them, and id lists shared between conversations.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/json/bounded_json.h"

#include "application/models/social/app_user.h"
#include "application/models/social/conversation.h"
#include "application/models/social/link_state.h"
#include "application/models/social/user_connection.h"
#include "tests/application/models/model_test_util.h"

namespace vantrel {
namespace {

using modeltest::J;
using modeltest::kFormat;
using modeltest::kType;
using nlohmann::json;

// Merges `patch` into base; a null in the patch removes the key.
json patched(const char* base, const char* patch) {
  // Nested objects are merged and arrays replaced whole. {"otherUser":{"id":null}} therefore drops
  // the inner id and keeps displayName, while a new "members" list takes the place of the old one.
  // A null in a patch tests a missing key, not a null value.
  auto j = json::parse(base);
  j.merge_patch(json::parse(patch));
  return j;
}

// Holds just an id, a type and members, so any other field seen in a test comes from its patch or
// from a default.
constexpr const char* kConversation = R"({"id":"c1","type":"group","members":["u1","u2"]})";

TEST(Conversation, ReadsDefaultsAndLenientTimes) {
  auto c = Conversation::fromJson(patched(kConversation, R"({"lastMessageAt":"soon","clearedAt":null,
      "pinnedAt":"2024-05-01T10:00:00Z","lastMessageSticker":{"packId":null,"file":"f"},
      "lastMessageEmoji":{"id":"wave"}})"));
  EXPECT_TRUE(c.admins.empty());
  EXPECT_EQ(c.createdBy, "");
  // "soon" is text but no time, which reads as none. A number in the same field is refused in the
  // next test.
  EXPECT_FALSE(c.lastMessageAt);
  EXPECT_TRUE(c.pin->at);
  EXPECT_EQ(c.unreadCount, 0);
  EXPECT_EQ(c.lastMessageEmoji->id, "wave");
  EXPECT_EQ(c.lastMessageEmoji->packId, "");
  EXPECT_TRUE(c.isGroup());
  EXPECT_FALSE(Conversation::fromJson(patched(kConversation, R"({"type":"direct"})")).isGroup());
}

TEST(Conversation, RejectsMissingAndMistypedFields) {
  // Numbers are taken strictly: 2.0 is refused as e2eVersion although its value is whole. For the
  // nested sticker the reported key is the inner "url", but when the sticker itself has the wrong
  // type it is "lastMessageSticker".
  struct Case {
    const char* patch;
    const char* key;
  } cases[] = {
      {R"({"members":null})", "members"},
      {R"({"members":"u1"})", "members"},
      {R"({"members":["u1",2]})", "members"},
      {R"({"admins":[1]})", "admins"},
      {R"({"lastMessageAt":1714557600})", "lastMessageAt"},
      {R"({"unreadCount":1.5})", "unreadCount"},
      {R"({"unreadCount":"3"})", "unreadCount"},
      {R"({"e2eVersion":2.0})", "e2eVersion"},
      {R"({"e2eEnabled":"yes"})", "e2eEnabled"},
      {R"({"lastMessageEmoji":"wave"})", "lastMessageEmoji"},
      {R"({"lastMessageSticker":{"url":3}})", "url"},
      {R"({"lastMessageSticker":[]})", "lastMessageSticker"},
      {R"({"id":null})", "id"},
  };
  for (const auto& c : cases)
    modeltest::expectParseError([&] { Conversation::fromJson(patched(kConversation, c.patch)); }, kType, c.key);
}

TEST(Conversation, CopyWithChangesOnlyUnreadCountAndToJsonReadsBack) {
  auto c = Conversation::fromJson(patched(kConversation, R"({"name":"Family","admins":["u1"],"unreadCount":4,
      "pinnedMessageId":"m9","pinnedBy":"u2","pinnedAt":"2024-05-01T10:00:00Z","pinnedPreview":"p",
      "pinnedMessageType":"image","pinnedThumbUrl":"/t","pinnedSenderId":"u2","e2eEnabled":true,"e2eVersion":2,
      "lastMessageAt":"2024-05-01T09:00:00.250Z","lastMessageEmoji":{"packId":"p","id":"e"}})"));
  auto read = c.copyWith({.unreadCount = 0});
  // Zero is a real change here, distinct from leaving the count out, which keeps the 4 as checked
  // below.
  EXPECT_EQ(read.unreadCount, 0);
  auto expected = c.toJson();
  expected["unreadCount"] = 0;
  EXPECT_EQ(read.toJson(), expected);  // every other field, the pinned ones included, kept
  EXPECT_TRUE(read.hasPinnedMessage());
  EXPECT_EQ(c.copyWith({}).unreadCount, 4);
  // Passing through dumped text shows that what is written can be read again, times with fractions
  // included.
  EXPECT_EQ(Conversation::fromJson(json::parse(c.toJson().dump())).toJson(), c.toJson());
  // An empty id counts as no pinned message, the same as a missing one.
  EXPECT_FALSE(Conversation::fromJson(patched(kConversation, R"({"pinnedMessageId":""})")).hasPinnedMessage());
  EXPECT_FALSE(Conversation::fromJson(json::parse(kConversation)).hasPinnedMessage());
  // No pin costs no pin: only a conversation that names one keeps it, and a copy has its own.
  EXPECT_FALSE(Conversation::fromJson(json::parse(kConversation)).pin.holdsValue());
  EXPECT_TRUE(c.pin.holdsValue());
  Conversation other = c;
  // Writing through edit() must reach only this copy; the next line would see "changed" if both
  // still used one pin.
  other.pin.edit().preview = "changed";
  EXPECT_EQ(c.pin->preview, "p");
  EXPECT_FALSE(other.pin == c.pin);
  other.pin.edit().preview = "p";
  // Pins compare by content, so restoring the text makes them equal again although one was edited.
  EXPECT_TRUE(other.pin == c.pin);
}

// What a conversation keeps of the server's texts is bounded: a hostile server's 5,000 chats with
// names and previews of many KB cost only what their rows can show. A long name still shows its
// start, cut between characters.
TEST(Conversation, KeepsBoundedTexts) {
  const std::string emoji = "\xF0\x9F\x91\xA9";
  // After these 6 bytes the text repeats in units of 7: four for the emoji, two for the letter,
  // one for the space. 250 bytes remain up to 256, which is 35 units and 5 bytes, one byte into
  // the two-byte letter. The cut has to step back to 255.
  std::string name = "Teams ";  // the cut at 256 falls inside a character
  while (name.size() < 3000) name += emoji + "\xC3\xA9 ";
  json j = patched(kConversation, "{}");
  j["name"] = name;
  j["lastMessagePreview"] = std::string(20000, 'p');
  j["pinnedPreview"] = name;
  j["avatarUrl"] = "/media/" + std::string(10 * 1024 * 1024, 'a') + ".png";
  j["pinnedThumbUrl"] = "/media/t.png";
  const auto c = Conversation::fromJson(j);
  ASSERT_TRUE(c.name);
  EXPECT_LE(c.name->size(), Conversation::kMaxNameBytes);
  // A UTF-8 character has at most four bytes, so stepping back to its start gives up three at
  // most. A larger loss would mean that more than the split character was dropped.
  EXPECT_GT(c.name->size(), Conversation::kMaxNameBytes - 4);
  EXPECT_EQ(name.compare(0, c.name->size(), *c.name), 0) << "the start of the name";
  // Bytes of the form 10xxxxxx continue a character. The first byte left out must not be one, or
  // the kept text would end in half a character.
  EXPECT_NE(static_cast<unsigned char>(name[c.name->size()]) & 0xC0, 0x80) << "cut before a whole character";
  // One-byte letters fill the limit exactly.
  EXPECT_EQ(c.lastMessagePreview, std::string(Conversation::kMaxPreviewBytes, 'p'));
  EXPECT_EQ(c.pin->preview->size() <= Conversation::kMaxPreviewBytes && name.rfind(*c.pin->preview, 0) == 0, true);
  // Unlike a name, a link has no use when shortened, since the rest would point elsewhere.
  EXPECT_FALSE(c.avatarUrl) << "an over-long link is not kept";
  EXPECT_EQ(c.pin->thumbUrl, "/media/t.png");
  // The bound holds for the whole record as written, though more than 10 MB went in.
  EXPECT_LT(c.toJson().dump().size(), 2048u);
  // Texts within the bounds are kept whole.
  j["name"] = "Family \xF0\x9F\x91\xA9";
  j["lastMessagePreview"] = std::string(120, 'q');
  EXPECT_EQ(Conversation::fromJson(j).name, "Family \xF0\x9F\x91\xA9");
  EXPECT_EQ(Conversation::fromJson(j).lastMessagePreview, std::string(120, 'q'));
}

// A record keeps only what its texts hold: a text parsed from an answer sits in the buffer the
// parser grew it in, up to twice its length (a 2,000-byte link in 3,840 bytes), which 5,000
// hostile chats would keep as some 9 MB nobody reads.
TEST(Conversation, KeepsNoSpareRoomBehindItsTexts) {
  // The link is 2,012 bytes long: long enough for a doubling buffer to leave much spare room, and
  // short enough to be kept.
  const std::string link = "/media/" + std::string(2000, 'a') + "7.png";
  const std::string preview = std::string(300, 'p');
  const std::string answer = std::string(R"({"id":"c1","type":"group","members":["u1","u2"],"avatarUrl":")") + link +
                             R"(","pinnedPreview":")" + preview + R"(","lastMessagePreview":")" + preview + R"("})";
  std::optional<Conversation> c;
  std::string list = R"({"conversations":[)" + answer + "]}";
  // Reading through the list parser matters: the texts then arrive in the buffers it grew. Moving
  // the element in gives fromJson the chance to take those buffers over, which is what the
  // capacity checks would catch.
  ASSERT_EQ(platform::json::readListElements(list, "conversations", [&](json&& e) { c = Conversation::fromJson(std::move(e)); }),
            platform::json::ListOutcome::ok);
  // The checks below dereference these, so the test stops here if one is missing.
  ASSERT_TRUE(c && c->avatarUrl && c->pin->preview && c->lastMessagePreview);
  EXPECT_EQ(*c->avatarUrl, link);
  // The 32 bytes allow for rounding by the string or its allocator. A buffer of 3,840 bytes would
  // be far over the 2,044 allowed here.
  EXPECT_LT(c->avatarUrl->capacity(), link.size() + 32);
  EXPECT_LT(c->pin->preview->capacity(), preview.size() + 32);
  EXPECT_LT(c->lastMessagePreview->capacity(), preview.size() + 32);
}

constexpr const char* kUser = R"({"id":"u1"})";

// What the client keeps of a user is bounded: the record is shown, cached and written to the
// keyring as the signed-in profile, so a 10 MB name from the server must not get that far.
// Groups of the same people (read on any thread) hold one copy of their ids; other lists,
// the same ids in another order among them, hold their own.
TEST(Conversation, GroupsOfTheSamePeopleShareTheirIdLists) {
  const char* group = R"({"members":["u1","u2","u3","u4"],"admins":["u1","u2","u3"]})";
  // Sized before the threads start and not resized after, so the references they hold stay valid.
  // Each thread writes only its own element, and the vector needs no lock.
  std::vector<Conversation> read(8);
  {
    std::vector<std::thread> threads;
    for (auto& c : read) threads.emplace_back([&c, group] { c = Conversation::fromJson(patched(kConversation, group)); });
    // Joining comes before any element is read, and a thread still joinable when destroyed would
    // end the program.
    for (auto& t : threads) t.join();
  }
  for (const auto& c : read) {
    // Equal contents are not enough here: the lists must be the same storage, even when different
    // threads read them.
    EXPECT_TRUE(c.members.sharesStorageWith(read[0].members));
    EXPECT_TRUE(c.admins.sharesStorageWith(read[0].admins));
  }
  EXPECT_EQ(read[0].members, (std::vector<std::string>{"u1", "u2", "u3", "u4"}));
  const auto reordered = Conversation::fromJson(patched(kConversation, R"({"members":["u2","u1","u3","u4"]})"));
  EXPECT_FALSE(reordered.members.sharesStorageWith(read[0].members));
  // The order the server gave is kept; the ids are not sorted to make more lists match.
  EXPECT_EQ(reordered.members, (std::vector<std::string>{"u2", "u1", "u3", "u4"}));
  EXPECT_EQ(Conversation::fromJson(json::parse(reordered.toJson().dump())).members, reordered.members);
}

TEST(AppUser, KeepsBoundedTextsAndTimes) {
  json j = json::parse(kUser);
  std::string name = "\xC3\xA9";  // two bytes, so the cut at 256 falls after a whole one
  // Makes 201 letters, 402 bytes in all, of which the first 128 letters fill 256 bytes.
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";
  j["displayName"] = name;
  j["avatarUrl"] = std::string(10 * 1024 * 1024, 'a');
  j["lastClientLabel"] = "Linux";
  j["lastSeenAt"] = "1000-06-01T00:00:00Z";  // before anything a clock holds
  const auto u = AppUser::fromJson(j);
  EXPECT_EQ(u.displayName, name.substr(0, 256));
  EXPECT_FALSE(u.avatarUrl) << "an over-long link is not kept";
  EXPECT_EQ(u.lastClientLabel, "Linux");
  // The text is a well-formed time, but one out of range reads as none and does not fail the user.
  EXPECT_FALSE(u.lastSeenAt);
  EXPECT_LT(u.toJson().dump().size(), 1024u);
  j["displayName"] = std::string(10 * 1024 * 1024, 'n');
  EXPECT_EQ(AppUser::fromJson(j).displayName.size(), 256u);
}

TEST(AppUser, ReadsDefaultsAndRoundsLiveNumbers) {
  auto u = AppUser::fromJson(patched(kUser, R"({"speedKmh":12.5,"altitudeMeters":-3.5,"batteryPercent":50,
      "lastSeenAt":"garbage","isActive":null})"));
  EXPECT_EQ(u.displayName, "?");
  EXPECT_EQ(u.role, "user");
  EXPECT_TRUE(u.isActive);
  // Halves round away from zero: 12.5 gives 13 and -3.5 gives -4.
  EXPECT_EQ(u.speedKmh, 13);
  EXPECT_EQ(u.altitudeMeters, -4);
  EXPECT_EQ(u.batteryPercent, 50);
  EXPECT_FALSE(u.lastSeenAt);
  EXPECT_FALSE(u.isAdmin());
  EXPECT_TRUE(AppUser::fromJson(patched(kUser, R"({"role":"admin"})")).isAdmin());
  // Rounding is not offered to every number: batteryPercent refuses 50.0, while speedKmh takes
  // 12.5 but not the text "12".
  struct Case {
    const char* patch;
    const char* key;
  } bad[] = {{R"({"batteryPercent":50.0})", "batteryPercent"}, {R"({"speedKmh":"12"})", "speedKmh"},
             {R"({"online":1})", "online"},                    {R"({"isBot":"false"})", "isBot"},
             {R"({"displayName":7})", "displayName"},          {R"({"lastSeenAt":7})", "lastSeenAt"},
             {R"({"id":null})", "id"}};
  for (const auto& b : bad)
    modeltest::expectParseError([&] { AppUser::fromJson(patched(kUser, b.patch)); }, kType, b.key);
}

TEST(AppUser, PresenceCopy) {
  // Sets every field the cases can clear, so a value missing after the copy was removed by the
  // flag under test.
  auto u = AppUser::fromJson(patched(kUser, R"({"online":true,"lastSeenAt":"2024-05-01T10:00:00Z",
      "batteryPercent":40,"batteryCharging":true,"inCar":true,"altitudeMeters":120,"speedKmh":50,"email":"a@x"})"));
  auto later = *parseIsoTime("2024-05-01T11:00:00Z");
  struct Case {
    const char* name;
    AppUser::PresenceChanges changes;
    // What should still be present after the copy. Clearing depends on order: inCar takes altitude
    // and speed with it, altitude takes speed, and speed goes alone.
    bool lastSeen, battery, inCar, altitude, speed;
  } cases[] = {
      {"nothing", {}, true, true, true, true, true},
      {"clearInCar", {.clearInCar = true}, true, true, false, false, false},
      {"clearAltitude", {.clearAltitude = true}, true, true, true, false, false},
      {"clearSpeed", {.clearSpeed = true}, true, true, true, true, false},
      {"clearBattery", {.clearBattery = true}, true, false, true, true, true},
      {"clearLastSeenAt wins", {.lastSeenAt = later, .clearLastSeenAt = true}, false, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = u.copyWith(false, c.changes);
    EXPECT_FALSE(p.online);
    EXPECT_EQ(p.lastSeenAt.has_value(), c.lastSeen);
    EXPECT_EQ(p.batteryPercent.has_value(), c.battery);
    // The charging state follows the percentage: clearing the battery resets both.
    EXPECT_EQ(p.batteryCharging, c.battery);
    EXPECT_EQ(p.inCar, c.inCar);
    EXPECT_EQ(p.altitudeMeters.has_value(), c.altitude);
    EXPECT_EQ(p.speedKmh.has_value(), c.speed);
    EXPECT_EQ(p.email, "a@x");
  }
  EXPECT_EQ(u.copyWith(true, {.lastSeenAt = later}).lastSeenAt, later);
  // Going online without other changes keeps the old last-seen time.
  EXPECT_EQ(u.copyWith(true).lastSeenAt, u.lastSeenAt);
  EXPECT_EQ(AppUser::fromJson(json::parse(u.toJson().dump())).toJson(), u.toJson());
}

// A user's rarely given texts cost a pointer when absent, yet copy, compare and read like the
// optionals they were: a copy owns its own text, and an empty one reads as none.
TEST(AppUser, RarelyGivenTextsAreValuesThatReadLikeOptionals) {
  // Holds the size to one pointer; adding a flag or a second member to OptionalText stops the
  // build.
  static_assert(sizeof(OptionalText) == sizeof(void*));
  auto u = AppUser::fromJson(patched(kUser, R"({"avatarUrl":"/media/a.png","voiceSex":"female"})"));
  AppUser copy = u;
  // Changes the text in place, so a copy that shared its storage would alter u as well.
  copy.avatarUrl->append("?v=2");
  copy.voiceSex = std::nullopt;
  EXPECT_EQ(*u.avatarUrl, "/media/a.png");
  EXPECT_EQ(u.voiceSex, "female");
  EXPECT_EQ(copy.avatarUrl, std::optional<std::string>("/media/a.png?v=2"));
  EXPECT_EQ(copy.voiceSex, std::nullopt);
  EXPECT_FALSE(copy.avatarUrl == u.avatarUrl);
  // Two absent texts are equal even when they come from different fields.
  EXPECT_TRUE(copy.voiceSex == copy.birthday);  // both none
  EXPECT_EQ(copy.voiceSex.value_or("none"), "none");
  EXPECT_THROW((void)copy.voiceSex.value(), std::bad_optional_access);
  // Converts without a cast, so code that expects a std::optional can take the field as it is.
  const std::optional<std::string> asOptional = u.avatarUrl;
  EXPECT_EQ(asOptional, "/media/a.png");
  AppUser moved = std::move(copy);
  EXPECT_EQ(*moved.avatarUrl, "/media/a.png?v=2");
  EXPECT_EQ(AppUser::fromJson(json::parse(u.toJson().dump())).toJson(), u.toJson());
  EXPECT_FALSE(AppUser::fromJson(json::parse(kUser)).avatarUrl);
}

// Leaves out both status and displayStatus, so the cases below decide which of them is present.
constexpr const char* kConnection = R"({"id":"k1","requesterId":"u2","targetId":"u1",
    "createdAt":"2024-05-01T10:00:00Z","direction":"incoming","otherUser":{"id":"u2","displayName":"Bo"}})";

TEST(UserConnection, StatusFallbackAndRequiredKeys) {
  // status is used first, then displayStatus, then "pending". In the last case both are given and
  // "pending" wins over "accepted".
  struct Case {
    const char* patch;
    const char* status;
    bool incoming;
  } cases[] = {
      {R"({"displayStatus":"accepted"})", "accepted", false},
      {R"({})", "pending", true},
      {R"({"status":"pending","displayStatus":"accepted"})", "pending", true},
  };
  for (const auto& c : cases) {
    auto k = UserConnection::fromJson(patched(kConnection, c.patch));
    EXPECT_EQ(k.status, c.status) << c.patch;
    // Incoming needs both a pending status and the incoming direction: the first case has the
    // direction but is accepted, so it is not incoming.
    EXPECT_EQ(k.isIncoming(), c.incoming) << c.patch;
    EXPECT_EQ(k.otherUser.displayName, "Bo");
  }
  EXPECT_FALSE(UserConnection::fromJson(patched(kConnection, R"({"direction":null})")).isIncoming());
  // createdAt is required and strict, so "now" is a format error here, while a conversation's
  // lastMessageAt lets such text pass as none. An error inside otherUser is reported under the
  // inner key.
  struct Bad {
    const char* patch;
    ParseError::Kind kind;
    const char* key;
  } bad[] = {
      {R"({"createdAt":null})", kType, "createdAt"},      {R"({"createdAt":"now"})", kFormat, "createdAt"},
      {R"({"requesterId":null})", kType, "requesterId"},  {R"({"targetId":4})", kType, "targetId"},
      {R"({"otherUser":null})", kType, "otherUser"},      {R"({"otherUser":{"id":null}})", kType, "id"},
      {R"({"displayStatus":1})", kType, "displayStatus"},
  };
  for (const auto& b : bad)
    modeltest::expectParseError([&] { UserConnection::fromJson(patched(kConnection, b.patch)); }, b.kind, b.key);
}

TEST(LinkState, EmptyObjectIsNoLink) {
  auto s = LinkState::fromJson(J("{}"));
  // A missing status reads as the text "none", whereas a missing connectionId stays absent.
  EXPECT_EQ(s.status, "none");
  EXPECT_FALSE(s.connected);
  EXPECT_FALSE(s.connectionId);
  auto p = LinkState::fromJson(J(R"({"status":"pending_incoming","connected":false,"connectionId":"k1"})"));
  EXPECT_EQ(p.connectionId, "k1");
  modeltest::expectParseError([] { LinkState::fromJson(J(R"({"connected":"no"})")); }, kType, "connected");
}

}  // namespace
}  // namespace vantrel
