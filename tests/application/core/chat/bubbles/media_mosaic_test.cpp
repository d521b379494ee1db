// Mosaic grouping over the loaded messages and the snapped tile geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "application/core/chat/bubbles/media_mosaic.h"
#include "tests/application/core/chat/bubbles/bubble_test_messages.h"

using namespace vantrel;
using namespace std::chrono_literals;

namespace {

// Newest first: image i was sent `gaps` minutes after image i - 1.
std::vector<MessagePtr> run(int n, std::chrono::minutes gap, const std::string& type = "image",
                            Timestamp newest = bubbletest::kT0) {
  std::vector<MessagePtr> out;
  for (int i = 0; i < n; ++i) {
    auto m = bubbletest::message(type);
    // Ids count from the oldest: a run of three holds image2, image1, image0 in list order, so the
    // highest number is the newest row.
    m.id = type + std::to_string(n - 1 - i);
    m.media = bubbletest::media(100, 100);
    m.createdAt = newest - gap * i;
    out.push_back(bubbletest::ptr(m));
  }
  return out;
}

// One message of a table chat, oldest first: `at` after the chat's first message.
struct Sent {
  std::string id;
  // May be negative, which puts a message before the chat's first one or stamps a later entry
  // earlier than the one it follows.
  std::chrono::microseconds at;
  std::string type = "image";
  std::string sender = "peer";
  // Runs last, on the finished message, so it can override any field set before it.
  std::function<void(Message&)> change = nullptr;
};

// The table's messages, newest first as a chat keeps them. With a pool, an unchanged message
// keeps its shared record from one list to the next, as a chat's list does.
std::vector<MessagePtr> chat(const std::vector<Sent>& oldestFirst, std::map<std::string, MessagePtr>* pool = nullptr) {
  std::vector<MessagePtr> out;
  for (const auto& s : oldestFirst) {
    // The plans compare records by pointer, so an untouched message must come back as the same
    // record; a rebuilt copy would look like an edit. Changed messages skip the pool in both
    // directions, or the altered record would be handed out later as the plain one.
    if (pool && !s.change && pool->count(s.id)) {
      out.insert(out.begin(), pool->at(s.id));
      continue;
    }
    auto m = bubbletest::message(s.type);
    m.id = s.id;
    m.senderId = s.sender;
    m.createdAt = bubbletest::kT0 + s.at;
    if (s.type == "image" || s.type == "video") m.media = bubbletest::media(100, 100);
    else m.text = "words";
    if (s.change) s.change(m);
    out.insert(out.begin(), bubbletest::ptr(m));
    if (pool && !s.change) (*pool)[s.id] = out.front();
  }
  return out;
}

// The plan's groups as their members' ids, oldest first, groups in time order: "ab|cd".
std::string groupsOf(const ChatImageMosaicPlan& plan) {
  // The map is keyed by the showing row's id, not by time. Sorting the joined ids gives time order
  // as long as a table names its messages alphabetically from the oldest, as the tables using this
  // do.
  std::vector<std::string> groups;
  for (const auto& [shower, group] : plan.groups) {
    std::string ids;
    for (const auto& m : group.messages) ids += m->id;
    groups.push_back(ids);
  }
  std::sort(groups.begin(), groups.end());
  std::string out;
  for (const auto& g : groups) out += (out.empty() ? "" : "|") + g;
  return out;
}

std::vector<Sent> burst(const std::string& ids, std::chrono::microseconds step, const std::string& type = "image") {
  // Each character of `ids` is one message, `step` after the one before, so "abc" at 10s gives a
  // at 0, b at 10 and c at 20 seconds.
  std::vector<Sent> out;
  for (std::size_t i = 0; i < ids.size(); ++i) out.push_back({std::string(1, ids[i]), step * static_cast<int>(i), type});
  return out;
}

}  // namespace

TEST(MosaicPlan, GroupsRunsByNeighbourGap) {
  // Four minutes lie within the five-minute limit between neighbours, and six further down lie
  // past it. The newer row shows the mosaic and the older one is hidden behind it;
  // visibleMessageId leads from a hidden member to the row shown, and gives back an id it does not
  // know unchanged.
  const auto near = buildChatMediaMosaicPlan(true, {}, run(2, 4min));
  ASSERT_EQ(near.groups.size(), 1u);
  EXPECT_EQ(near.groups.begin()->first, "image1");  // shown on the newer row
  EXPECT_TRUE(near.isHiddenChild("image0"));
  EXPECT_FALSE(near.isHiddenChild("image1"));
  EXPECT_EQ(near.visibleMessageId("image0"), "image1");
  EXPECT_EQ(near.visibleMessageId("other"), "other");
  EXPECT_TRUE(buildChatMediaMosaicPlan(true, {}, run(2, 6min)).groups.empty());
  EXPECT_TRUE(buildChatMediaMosaicPlan(false, {}, run(2, 4min)).groups.empty());
  // The limit is between neighbours: 16 minutes first to last still groups.
  const auto five = buildChatMediaMosaicPlan(true, {}, run(5, 4min));
  ASSERT_EQ(five.groups.size(), 1u);
  EXPECT_EQ(five.groups.begin()->second.messages.size(), 5u);
  EXPECT_EQ(five.groups.begin()->second.messages.front()->id, "image0");  // oldest first
}

TEST(MosaicPlan, CutsLongRunsFromTheOldestEnd) {
  // A group holds at most twelve images, so image0 to image11 fill the first and image12 and
  // image13 the second. As the cut starts at the oldest end, a full group stays as it is when a
  // newer picture arrives.
  const auto fourteen = buildChatMediaMosaicPlan(true, {}, run(14, 1min));
  ASSERT_EQ(fourteen.groups.size(), 2u);
  EXPECT_EQ(fourteen.groups.at("image11").messages.size(), 12u);
  EXPECT_EQ(fourteen.groups.at("image13").messages.size(), 2u);
  const auto thirteen = buildChatMediaMosaicPlan(true, {}, run(13, 1min));
  ASSERT_EQ(thirteen.groups.size(), 1u);
  // The thirteenth image has no partner left, so it stays an ordinary row without an entry in the
  // member map. The same happens to the fourth video below, where a group holds three.
  EXPECT_FALSE(thirteen.visibleIdByMember.count("image12"));  // left alone
  const auto videos = buildChatMediaMosaicPlan(true, {}, run(4, 1min, "video"));
  ASSERT_EQ(videos.groups.size(), 1u);
  EXPECT_EQ(videos.groups.at("video2").messages.size(), 3u);
}

TEST(MosaicPlan, BreakersAndMixedKinds) {
  struct Case {
    const char* name;
    std::function<void(Message&)> change;
  };
  const std::vector<Case> cases = {
      {"caption", [](Message& m) { m.text = "hi"; }},
      {"reply", [](Message& m) { m.replyTo = ReplyRef{.messageId = "x"}; }},
      {"reaction", [](Message& m) { m.reactions.push_back({"u", "👍"}); }},
      {"failed", [](Message& m) { m.failed = true; }},
      {"deleted", [](Message& m) { m.deleted = true; }},
      {"other sender", [](Message& m) { m.senderId = "you"; }},
  };
  // The middle one of three is changed, so a rule that breaks the run leaves a single image on
  // each side and no group at all. A rule that merely skipped the message would still join the
  // outer two, and the check would fail.
  for (const auto& c : cases) {
    auto list = run(3, 1min);
    // The list holds const shared records, so the change is made on a copy that then takes the
    // record's place.
    Message middle = *list[1];
    c.change(middle);
    list[1] = bubbletest::ptr(middle);
    EXPECT_TRUE(buildChatMediaMosaicPlan(true, {}, list).groups.empty()) << c.name;
  }
  // An id in the hidden set breaks the run in the same way, without any change to the message.
  EXPECT_TRUE(buildChatMediaMosaicPlan(true, {"image1"}, run(3, 1min)).groups.empty());
  // Crossing local midnight splits a run even a minute apart.
  std::tm tm{};
  // Thirty seconds past midnight on 2 January 2026 in local time, so the older image falls at
  // 23:59:30 the day before. mktime reads the fields in the machine's zone, and tm_isdst = -1 lets
  // it work out daylight saving, so the case holds in any zone.
  tm.tm_year = 126, tm.tm_mon = 0, tm.tm_mday = 2, tm.tm_hour = 0, tm.tm_min = 0, tm.tm_sec = 30, tm.tm_isdst = -1;
  const auto justAfterMidnight = Timestamp(std::chrono::seconds(std::mktime(&tm)));
  EXPECT_TRUE(buildChatMediaMosaicPlan(true, {}, run(2, 1min, "image", justAfterMidnight)).groups.empty());
  // An image run followed by a video run gives two mosaics.
  auto mixed = run(2, 1min, "video");
  // The images end two minutes before the newest video, which keeps one minute between all four
  // neighbours. Only the change of kind can split them.
  for (auto& m : run(2, 1min, "image", bubbletest::kT0 - 2min)) mixed.push_back(m);
  EXPECT_EQ(buildChatMediaMosaicPlan(true, {}, mixed).groups.size(), 2u);
}

TEST(MosaicTiles, SnappedGeometry) {
  // The arguments are count, pixel ratio, height, width, with a gap of 3 between tiles. Half of
  // 288 - 3 is 142.5, which snaps to 143 at ratio 1, so the second tile starts at 146. At ratio 2,
  // as with five tiles below, 142.5 is already a whole device pixel and stays.
  const auto two = mosaicTileRects(2, 1, 178.56, 288);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], (TileRect{0, 0, 143, 178.56}));
  EXPECT_EQ(two[1], (TileRect{146, 0, 288, 178.56}));
  // The columns are (288 - 2 x 3) / 3 = 94 wide. The large tile spans two of them and their gap,
  // 94 + 3 + 94 = 191, and the two small ones share the last column from 194.
  const auto three = mosaicTileRects(3, 1, 236.16, 288);
  EXPECT_EQ(three[0], (TileRect{0, 0, 191, 236.16}));
  EXPECT_EQ(three[1], (TileRect{194, 0, 288, 117}));
  EXPECT_EQ(three[2], (TileRect{194, 120, 288, 236.16}));
  const auto five = mosaicTileRects(5, 2, 288 * 0.9, 288);
  EXPECT_EQ(five[0], (TileRect{0, 0, 142.5, 142.5}));
  EXPECT_EQ(five[1], (TileRect{145.5, 0, 288, 142.5}));
  EXPECT_EQ(five[2].top, 145.5);
  EXPECT_EQ(five[2].right, 94);
  EXPECT_EQ(five[3].left, 97);
  EXPECT_EQ(five[3].right, 191);
  EXPECT_EQ(five[4], (TileRect{194, 145.5, 288, 259.2}));
  // Every count tiles the box: the last tile reaches the far edges, and tiles never overlap.
  for (int n = 2; n <= 16; ++n) {
    for (double d : {1.0, 1.5, 2.0, 3.0}) {
      // The odd width of 287.3 does not fall on a device pixel at any of these ratios, so the
      // snapping really has to work.
      const auto tiles = mosaicTileRects(n, d, 300, 287.3);
      ASSERT_EQ(tiles.size(), static_cast<size_t>(n));
      double maxRight = 0, maxBottom = 0;
      for (const auto& t : tiles) {
        EXPECT_LT(t.left, t.right);
        EXPECT_LT(t.top, t.bottom);
        maxRight = std::max(maxRight, t.right), maxBottom = std::max(maxBottom, t.bottom);
        // Left and top edges must fall on whole device pixels. Right and bottom are left out
        // because the outermost ones follow the box, which need not be snapped.
        for (double v : {t.left, t.top}) EXPECT_NEAR(v * d, std::round(v * d), 1e-9) << n << " at " << d;
      }
      // Compared exactly: the last tiles take the box's own edges, and a rounded edge would leave
      // a thin strip or stick out.
      EXPECT_EQ(maxRight, 287.3);
      EXPECT_EQ(maxBottom, 300);
      for (size_t i = 0; i < tiles.size(); ++i)
        for (size_t j = i + 1; j < tiles.size(); ++j) {
          // Two tiles are apart when one ends before the other starts on at least one axis;
          // touching edges would count as apart too.
          const bool apart = tiles[i].right <= tiles[j].left || tiles[j].right <= tiles[i].left ||
                             tiles[i].bottom <= tiles[j].top || tiles[j].bottom <= tiles[i].top;
          EXPECT_TRUE(apart) << n << " tiles " << i << "," << j;
        }
    }
  }
  // At 400 the box is 0.72 of the room, and two tiles make it 0.62 as high as wide: 288 x 0.62 =
  // 178.56. At 1000 the same share would be 720, which is cut to 440 unless the last flag lifts
  // the cap.
  EXPECT_DOUBLE_EQ(mosaicBoxSize(2, 400, false, false).width, 288);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(2, 400, false, false).height, 178.56);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(9, 1000, false, false).width, 440);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(3, 400, true, false).width, 224);
  EXPECT_DOUBLE_EQ(mosaicBoxSize(3, 1000, false, true).width, 720);
}

// The limit includes exactly five minutes and ends one microsecond later, so times must not be
// rounded to seconds or minutes before they are compared. The distance counts in both directions,
// as a newer message may carry an earlier stamp. Anything between two pictures breaks the run even
// when the outer two are close enough, and a deleted message breaks it too instead of being passed
// over.
TEST(MosaicPlan, RunBoundariesTable) {
  using std::chrono::microseconds;
  const microseconds fiveMin = 5min;
  auto deleted = [](Message& m) { m.deleted = true; };
  struct Case {
    const char* name;
    std::vector<Sent> sent;
    std::string groups;
  };
  const std::vector<Case> cases = {
      {"exactly five minutes apart", {{"a", 0us}, {"b", fiveMin}}, "ab"},
      {"a microsecond past five minutes", {{"a", 0us}, {"b", fiveMin + 1us}}, ""},
      {"the newer one stamped earlier", {{"a", 0us}, {"b", -fiveMin}}, "ab"},
      {"another sender", {{"a", 0us}, {"b", 1min, "image", "me"}}, ""},
      {"senders alternating", {{"a", 0us}, {"b", 1min, "image", "me"}, {"c", 2min}, {"d", 3min, "image", "me"}}, ""},
      {"a text in between", {{"a", 0us}, {"t", 1min, "text"}, {"b", 2min}}, ""},
      {"a text before and after", {{"s", 0us, "text"}, {"a", 1min}, {"b", 2min}, {"t", 3min, "text"}}, "ab"},
      {"a deleted one in between", {{"a", 0us}, {"b", 1min, "image", "peer", deleted}, {"c", 2min}}, ""},
      {"the newest deleted", {{"a", 0us}, {"b", 1min}, {"c", 2min, "image", "peer", deleted}}, "ab"},
      {"twelve pictures", burst("abcdefghijkl", 10s), "abcdefghijkl"},
      {"twenty-four pictures", burst("abcdefghijklmnopqrstuvwx", 10s), "abcdefghijkl|mnopqrstuvwx"},
      {"thirteen: the newest left alone", burst("abcdefghijklm", 10s), "abcdefghijkl"},
      {"six videos", burst("abcdef", 10s, "video"), "abc|def"},
      {"pictures then videos", {{"a", 0us}, {"b", 1min}, {"c", 2min, "video"}, {"d", 3min, "video"}}, "ab|cd"},
      {"one picture between videos", {{"a", 0us, "video"}, {"b", 1min}, {"c", 2min, "video"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(groupsOf(buildChatMediaMosaicPlan(true, {}, chat(c.sent))), c.groups) << c.name;
}

TEST(MosaicPlan, RegroupingNamesOnlyTheRowsThatChange) {
  using std::chrono::microseconds;
  auto deleted = [](Message& m) { m.deleted = true; };
  auto captioned = [](Message& m) { m.text = "look"; };
  std::map<std::string, MessagePtr> pool;
  // Both plans of a case draw on one pool, so messages that appear unchanged in `before` and
  // `after` are the same records and just the real differences show up.
  auto plan = [&pool](const std::vector<Sent>& sent) {
    return buildChatMediaMosaicPlan(true, {}, MessageList::fromPointers(chat(sent, &pool)));
  };
  auto join = [](const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += id;
    return out;
  };
  const std::vector<Sent> abc = {{"a", 0us}, {"b", 1min}, {"c", 2min}};
  struct Case {
    const char* name;
    std::vector<Sent> before, after;
    std::string rows;
  };
  // A row is named when it folds, unfolds, or shows a mosaic whose members changed. When a picture
  // arrives the mosaic moves from c to d, so both are named, while a and b are hidden before and
  // after. When the newest is deleted, b takes over the mosaic and c becomes a row of its own. The
  // expected rows are in id order, which is why the older page gives "cyz" and not "yzc".
  const std::vector<Case> cases = {
      {"nothing changed", abc, abc, ""},
      // b and c fold under the newcomer; a stays folded and keeps its row.
      {"a picture arrives", abc, {{"a", 0us}, {"b", 1min}, {"c", 2min}, {"d", 3min}}, "cd"},
      {"a text arrives", abc, {{"a", 0us}, {"b", 1min}, {"c", 2min}, {"t", 3min, "text"}}, ""},
      {"the newest is deleted", abc, {{"a", 0us}, {"b", 1min}, {"c", 2min, "image", "peer", deleted}}, "bc"},
      {"the middle one is deleted", abc, {{"a", 0us}, {"b", 1min, "image", "peer", deleted}, {"c", 2min}}, "abc"},
      {"the oldest gets a caption", abc, {{"a", 0us, "image", "peer", captioned}, {"b", 1min}, {"c", 2min}}, "ac"},
      {"an older page brings two more", abc, {{"y", -2min}, {"z", -1min}, {"a", 0us}, {"b", 1min}, {"c", 2min}}, "cyz"},
      {"no mosaic either side", {{"a", 0us}, {"t", 1min, "text"}}, {{"a", 0us}, {"t", 1min, "text"}, {"b", 2min}}, ""},
  };
  for (const auto& c : cases) {
    // The cases reuse the same ids with other times, so a record left over from the previous case
    // would carry the wrong one.
    pool.clear();
    const auto before = plan(c.before);
    EXPECT_EQ(join(mosaicRowsChanged(before, plan(c.after))), c.rows) << c.name;
  }
  // An edited member is a new record: only its mosaic's row is drawn again.
  const auto list = chat(abc);
  auto edited = list;
  // The copy has the same content, so the new pointer alone has to be enough to redraw the
  // mosaic's row. The hidden row b itself is not named.
  Message b = *edited[1];
  edited[1] = bubbletest::ptr(b);
  EXPECT_EQ(join(mosaicRowsChanged(buildChatMediaMosaicPlan(true, {}, list), buildChatMediaMosaicPlan(true, {}, edited))), "c");
  // Switching grouping off unfolds every member and drops the mosaic's row.
  EXPECT_EQ(join(mosaicRowsChanged(buildChatMediaMosaicPlan(true, {}, list), buildChatMediaMosaicPlan(false, {}, list))), "abc");
  // A member the user hides leaves its mosaic.
  EXPECT_EQ(join(mosaicRowsChanged(buildChatMediaMosaicPlan(true, {}, list), buildChatMediaMosaicPlan(true, {"a"}, list))), "ac");
}

namespace {

bool samePlan(const ChatImageMosaicPlan& a, const ChatImageMosaicPlan& b) {
  // The sizes are compared first because the loop below walks both maps side by side and checks
  // just the end of the first; with fewer groups in b, `y` would run past its end. Members are
  // compared as pointers, so an equal copy of a message does not pass as the same one.
  if (a.visibleIdByMember != b.visibleIdByMember || a.groups.size() != b.groups.size()) return false;
  for (auto x = a.groups.begin(), y = b.groups.begin(); x != a.groups.end(); ++x, ++y)
    if (x->first != y->first || x->second.messages != y->second.messages) return false;
  return true;
}

// Random edits of a chat's list as its publishes make them, each as a new copy sharing what it
// did not touch: older pages, new messages, edits, deletes, entries slipped in between, and
// lists put together again from the old one's chunks.
class RandomChat {
 public:
  // The seed fixes the whole sequence of edits, so a failure can be repeated from the seed and
  // step that the test prints.
  explicit RandomChat(unsigned seed) : rng_(seed) {}

  MessageList next(const MessageList& prev) {
    // The edits go to a copy, as the caller still needs the previous list unchanged to update its
    // plan from one to the other.
    MessageList list = prev;
    const std::size_t n = list.size();
    // An empty list can only get a page of messages: the other edits pick an existing entry, and
    // pick(0) has no valid range. Of the values 0 to 6, the last reaches the default and publishes
    // the list unchanged.
    switch (n == 0 ? 0 : pick(7)) {
      case 0: {
        std::vector<MessagePtr> page;
        // A page holds 1 to 70 messages, each at or before the one ahead of it, and goes to the
        // end of the list because that is its oldest side.
        for (int k = pick(70) + 1; k > 0; --k) {
          oldest_ -= gap();
          page.push_back(fresh(oldest_));
        }
        list.append(page);
        break;
      }
      case 1:
        newest_ += gap();
        list.insert(0, fresh(newest_));
        break;
      case 2: {
        const std::size_t i = pick(n);
        Message m = list[i];
        // Most of these edits switch a field back and forth, so a later step can undo them and
        // runs both break and join again.
        switch (pick(6)) {
          case 0: m.reactions.empty() ? m.reactions.push_back({"u", "x"}) : m.reactions.clear(); break;
          case 1: m.text = m.text ? std::nullopt : std::optional<std::string>("caption"); break;
          case 2: m.senderId = m.senderId == "me" ? "peer" : "me"; break;
          case 3: m.deleted = !m.deleted; break;
          case 4: m.type = m.type == "image" ? "video" : "image"; break;
          default: break;  // the same content as a new record
        }
        list.replace(i, bubbletest::ptr(m));
        break;
      }
      case 3:
        // Erases up to three entries; the list may run out on the way, so it is checked before
        // each pick.
        for (int k = pick(3) + 1; k > 0 && !list.empty(); --k) list.erase(pick(list.size()));
        break;
      case 4: {
        const std::size_t i = pick(n);
        // The newcomer sits before entry i and is stamped up to 89 seconds later, which can be
        // later than its newer neighbour. The plan therefore also meets lists whose times are out
        // of order.
        list.insert(i, fresh(list[i].createdAt + std::chrono::seconds(pick(90))));
        break;
      }
      case 5: {
        MessageList rebuilt;
        // Now and then the oldest or the newest chunk gone.
        const std::size_t keep = prev.chunkCount() - (pick(4) == 0 ? 1 : 0);
        for (std::size_t c = pick(4) == 0 ? 1 : 0; c < keep; ++c) {
          const int way = pick(8);
          if (way == 0) continue;  // a whole chunk gone
          // This way passes on the same records one by one, while the line below takes over the
          // whole chunk. The updated plan has to come out right whichever way the old messages
          // reach the new list.
          if (way == 1) rebuilt.append({prev.chunk(c).begin(), prev.chunk(c).end()});
          else rebuilt.appendChunkOf(prev, c);
        }
        list = rebuilt;
        break;
      }
      default: break;
    }
    return list;
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps round to the largest size_t.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  std::chrono::seconds gap() {
    // With up to 29 seconds added, the gaps up to 4 minutes stay inside the five-minute limit and
    // 6 lies past it, so runs both go on and break by time.
    static const int minutes[] = {0, 1, 2, 4, 6};
    return std::chrono::minutes(minutes[pick(5)]) + std::chrono::seconds(pick(30));
  }
  MessagePtr fresh(Timestamp at) {
    // Five of the eight entries are images, so runs long enough to group come up often among the
    // videos and texts.
    static const char* types[] = {"image", "image", "image", "image", "image", "video", "video", "text"};
    auto m = bubbletest::message(types[pick(8)]);
    // The counter only goes up, so an id is not used again after its message is erased, and a
    // hidden id such as "m3" stands for one message through the whole run.
    m.id = "m" + std::to_string(nextId_++);
    m.senderId = pick(4) == 0 ? "me" : "peer";
    m.createdAt = at;
    if (m.type == "text") m.text = "words";
    else m.media = bubbletest::media(100, 100);
    return bubbletest::ptr(m);
  }

  std::mt19937 rng_;
  int nextId_ = 0;
  // The outer ends of the generated time span: pages move `oldest_` back and new messages move
  // `newest_` on. Edits inside the list leave both alone.
  Timestamp newest_ = bubbletest::kT0, oldest_ = bubbletest::kT0;
};

}  // namespace

// The plan kept up to date publish by publish is the plan built afresh, and it names the rows a
// fresh plan would.
TEST(MosaicPlan, UpdatedPlanMatchesTheFullBuild) {
  struct Case {
    unsigned seed;
    bool enabled;
    std::set<std::string> hidden;
  };
  const std::vector<Case> cases = {{1, true, {}}, {2, true, {}}, {3, true, {"m3", "m40", "m41", "m90"}}, {4, false, {}}};
  for (const auto& c : cases) {
    RandomChat chat(c.seed);
    MessageList list;
    // `plan` lives through all steps and is changed in place, while `fullBefore` is the fresh plan
    // of the previous list. Both start empty, which fits the empty first list.
    ChatImageMosaicPlan plan, fullBefore;
    for (int step = 0; step < 200; ++step) {
      const MessageList next = chat.next(list);
      // The plan passed in has to be the one for `list`, since the call carries it from that list
      // to `next` and returns the rows that changed on the way.
      const auto rows = updateChatMediaMosaicPlan(plan, c.enabled, c.hidden, list, next);
      auto full = buildChatMediaMosaicPlan(c.enabled, c.hidden, next);
      // ASSERT ends the test at the first difference, because each later step builds on this plan
      // and would fail for the same cause.
      ASSERT_TRUE(samePlan(plan, full)) << "seed " << c.seed << " step " << step;
      // The rows are checked against the difference of two fresh plans, so a row named too often
      // fails just like one left out.
      ASSERT_EQ(rows, mosaicRowsChanged(fullBefore, full)) << "seed " << c.seed << " step " << step;
      list = next;
      fullBefore = std::move(full);
    }
    if (c.enabled) {
      // Without this the comparison could pass on plans that are empty throughout. The disabled
      // case is left out, as grouping switched off gives no groups.
      EXPECT_GT(plan.groups.size(), 5u) << "seed " << c.seed;  // the runs did group
    }
  }
}
