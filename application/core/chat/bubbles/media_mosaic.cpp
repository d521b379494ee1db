/*
 * Groups neighbouring pictures or videos into mosaics and computes where each tile goes. A full
 * build walks the messages newest first, finds maximal runs of candidates and cuts them into
 * groups keyed by the newest member's id. The incremental update compares the chunks of two lists
 * by address, takes the groups around the differences out of the plan and rebuilds just those
 * runs. Both ways share the candidate test, the run rule and the group cutting, and must keep
 * doing so to reach the same plan. The geometry functions are separate and depend only on count
 * and box size.
 */
#include "application/core/chat/bubbles/media_mosaic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <unordered_map>

namespace vantrel {
namespace {

// Compares calendar days in the local time zone, so two pictures sent at 23:59 and 00:01 never
// share a mosaic.
bool sameLocalDay(Timestamp a, Timestamp b) {
  auto toTm = [](Timestamp t) {
    const std::time_t s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    std::tm tm{};
    localtime_r(&s, &tm);
    return tm;
  };
  const std::tm x = toTm(a), y = toTm(b);
  return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

// The limit of five minutes applies between neighbours, not to the whole run: pictures at 0, 4 and
// 8 minutes form one run. The absolute gap also accepts neighbours whose times are slightly out of
// order.
bool continuesMediaRun(const Message& newer, const Message& older) {
  if (newer.senderId != older.senderId || !sameLocalDay(newer.createdAt, older.createdAt)) return false;
  const auto gap = newer.createdAt - older.createdAt;
  return std::chrono::abs(gap) <= std::chrono::microseconds(300'000'000);
}

// The groups of the run of `n` candidates from `i` (newest first), into `plan`: cut from the
// oldest end, so the newest images are the ones left over.
template <typename At>
void addRunGroups(ChatImageMosaicPlan& plan, const At& at, std::size_t i, std::size_t n, std::size_t maxSize) {
  if (n < 2) return;
  // With 14 pictures and a maximum of 12, the 12 oldest form one group and the 2 newest another.
  // With 13, the newest is left over and stays an ordinary message.
  for (std::size_t r = n; r > 0;) {
    const std::size_t m = std::min(r, maxSize);
    if (m >= 2) {
      ChatImageMosaicGroup g;
      // Walks the indices downwards, because the list is newest first while a group is stored
      // oldest first. The test before the decrement lets the unsigned index end correctly at 0.
      for (std::size_t k = i + r; k-- > i + r - m;) g.messages.push_back(at(k));
      const std::string newest = g.messages.back()->id;
      // The newest member maps to itself, which is how isHiddenChild tells the visible row from
      // the folded ones.
      for (const auto& member : g.messages) plan.visibleIdByMember[member->id] = newest;
      plan.groups[newest] = std::move(g);
    }
    r -= m;
  }
}

// `at(i)` is the i-th message's shared record, newest first.
template <typename At>
ChatImageMosaicPlan buildPlan(const std::set<std::string>& hidden, std::size_t size, const At& at,
                              const std::string& type, std::size_t maxSize) {
  ChatImageMosaicPlan plan;
  if (size < 2) return plan;
  for (std::size_t i = 0; i < size;) {
    if (!isChatMediaMosaicCandidate(*at(i), hidden, type)) {
      ++i;
      continue;
    }
    // The run grows until a neighbour fails either test, and the next search starts at that
    // message, so runs never overlap. A text message between two pictures therefore splits them.
    std::size_t n = 1;
    while (i + n < size && isChatMediaMosaicCandidate(*at(i + n), hidden, type) &&
           continuesMediaRun(*at(i + n - 1), *at(i + n)))
      ++n;
    addRunGroups(plan, at, i, n, maxSize);
    i += n;
  }
  return plan;
}

// Images and videos are planned in separate passes. A message has one type, so it can join a group
// in just one of them. The limits 12 and 3 are repeated in runKindOf and must match, or an updated
// plan would differ from a full build.
template <typename At>
ChatImageMosaicPlan buildMediaPlan(bool enabled, const std::set<std::string>& hidden, std::size_t size, const At& at) {
  if (!enabled || size < 2) return ChatImageMosaicPlan::empty();
  return buildPlan(hidden, size, at, "image", 12).merge(buildPlan(hidden, size, at, "video", 3));
}

// RunKind keeps pointers to these strings, so they must outlive every run visit.
const std::string kImage = "image";
const std::string kVideo = "video";

struct RunKind {
  const std::string* type = nullptr;
  std::size_t maxSize = 0;
};

// The kind of mosaic a message may join; no type for any other message.
RunKind runKindOf(const Message& m, const std::set<std::string>& hidden) {
  if (isChatMediaMosaicCandidate(m, hidden, kImage)) return {&kImage, 12};
  if (isChatMediaMosaicCandidate(m, hidden, kVideo)) return {&kVideo, 3};
  return {};
}

// The positions of `list` whose run may differ in `other`: every entry of a chunk `other` does not
// hold, and each end of a shared chunk whose neighbour on that side is another chunk there (or
// none). Ascending. Both lists are alive, so a chunk's entries' address names it.
std::vector<std::size_t> touchedPositions(const MessageList& list, const MessageList& other) {
  // Maps each chunk's storage address to its index in the other list, so that shared chunks are
  // recognised without comparing messages.
  std::unordered_map<const MessagePtr*, std::size_t> inOther;
  inOther.reserve(other.chunkCount());
  for (std::size_t c = 0; c < other.chunkCount(); ++c) inOther.emplace(other.chunk(c).data(), c);
  const auto chunkAt = [](const MessageList& l, std::size_t c) -> const MessagePtr* {
    return c < l.chunkCount() ? l.chunk(c).data() : nullptr;
  };
  std::vector<std::size_t> out;
  for (std::size_t c = 0; c < list.chunkCount(); ++c) {
    const std::size_t start = list.chunkStart(c), size = list.chunk(c).size();
    const auto it = inOther.find(list.chunk(c).data());
    // With chunks A B C before and A B2 C after, the result for the old list is the last entry of
    // A, all of B and the first entry of C.
    if (it == inOther.end()) {
      for (std::size_t k = 0; k < size; ++k) out.push_back(start + k);
      continue;
    }
    const std::size_t o = it->second;
    // A missing neighbour is null on both sides, so a shared chunk that is first in both lists is
    // not reported for its front edge.
    if ((c == 0 ? nullptr : chunkAt(list, c - 1)) != (o == 0 ? nullptr : chunkAt(other, o - 1))) out.push_back(start);
    if (chunkAt(list, c + 1) != chunkAt(other, o + 1)) out.push_back(start + size - 1);
  }
  return out;
}

// Calls `fn(first, count, kind)` once for each run of `list` that holds or borders one of
// `positions` (ascending).
template <typename Fn>
void forRunsAround(const MessageList& list, const std::set<std::string>& hidden, const std::vector<std::size_t>& positions,
                   const Fn& fn) {
  const std::size_t size = list.size();
  std::size_t covered = 0;  // positions below this one are visited
  for (const std::size_t d : positions) {
    // Looks one position to each side as well, since a message that came or went may join or split
    // the runs next to it. Raising d to at least 1 before subtracting keeps the unsigned start
    // from wrapping.
    for (std::size_t p = std::max(d, std::size_t{1}) - 1; p <= d + 1 && p < size; ++p) {
      if (p < covered) continue;
      const RunKind kind = runKindOf(list[p], hidden);
      if (!kind.type) {
        covered = p + 1;
        continue;
      }
      const auto joins = [&](std::size_t newer, std::size_t older) {
        return isChatMediaMosaicCandidate(list[older], hidden, *kind.type) &&
               isChatMediaMosaicCandidate(list[newer], hidden, *kind.type) && continuesMediaRun(list[newer], list[older]);
      };
      // A run ends where the one visited before it did, so this never reaches below `covered`.
      std::size_t first = p;
      while (first > 0 && joins(first - 1, first)) --first;
      std::size_t end = p + 1;
      while (end < size && joins(end - 1, end)) ++end;
      fn(first, end - first, kind);
      // Later positions inside this run are skipped, so fn gets the run once even when several
      // positions, or the same one twice, point into it.
      covered = end;
    }
  }
}

// Compares storage, not content. Equal messages held in different chunks count as a difference,
// which costs a rebuild but gives the same plan.
bool sameChunks(const MessageList& a, const MessageList& b) {
  if (a.chunkCount() != b.chunkCount()) return false;
  for (std::size_t c = 0; c < a.chunkCount(); ++c)
    if (a.chunk(c).data() != b.chunk(c).data()) return false;
  return true;
}

// snap(v) = round(v x d) / d, halves away from zero.
double snap(double v, double d) { return std::round(v * d) / d; }

// Returns the end edge of every cell but the last. Length 100 in three with gap 3 at ratio 1 gives
// 31 and 66, so the cells are 0-31, 34-66 and 69-100. Positions are snapped rather than widths, so
// rounding errors do not add up along the row.
std::vector<double> cuts(double length, int k, double g, double d) {
  std::vector<double> q;
  if (k <= 1) return q;
  const double c = (length - (k - 1) * g) / k;
  for (int i = 1; i < k; ++i) q.push_back(snap(i * c + (i - 1) * g, d));
  return q;
}
std::pair<double, double> cell(int j, int k, double length, const std::vector<double>& q, double g) {
  const double start = j == 0 ? 0 : q[j - 1] + g;
  // The last cell ends at the full length itself, so the tiles reach the edge of the box whatever
  // was rounded before.
  const double end = j == k - 1 ? length : q[j];
  return {start, end};
}

// Fills row by row; when there are fewer tiles than cells, the end of the last row stays empty.
std::vector<TileRect> grid(int cols, int rows, int tiles, double W, double H, double g, double d) {
  const auto qc = cuts(W, cols, g, d), qr = cuts(H, rows, g, d);
  std::vector<TileRect> out;
  for (int t = 0; t < tiles; ++t) {
    const auto [l, r] = cell(t % cols, cols, W, qc, g);
    const auto [tp, b] = cell(t / cols, rows, H, qr, g);
    out.push_back({l, tp, r, b});
  }
  return out;
}

// All rows have equal height, but each splits the full width by its own count, so a short row is
// still filled to the edge.
std::vector<TileRect> bands(const std::vector<int>& perRow, double W, double H, double g, double d) {
  const int rows = static_cast<int>(perRow.size());
  const auto qr = cuts(H, rows, g, d);
  std::vector<TileRect> out;
  for (int r = 0; r < rows; ++r) {
    const auto [tp, b] = cell(r, rows, H, qr, g);
    const auto qc = cuts(W, perRow[r], g, d);
    for (int c = 0; c < perRow[r]; ++c) {
      const auto [l, rt] = cell(c, perRow[r], W, qc, g);
      out.push_back({l, tp, rt, b});
    }
  }
  return out;
}

}  // namespace

// A caption, a reply or a reaction keeps a message on its own row, as does a failed send; a
// pending one may join. Text of whitespace alone is no caption.
bool isChatMediaMosaicCandidate(const Message& m, const std::set<std::string>& hiddenIds, const std::string& type) {
  if (m.type != type || !m.media || m.deleted || m.failed || hiddenIds.count(m.id) || m.replyTo ||
      !m.reactions.empty())
    return false;
  return !m.text || m.text->find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

ChatImageMosaicPlan ChatImageMosaicPlan::merge(const ChatImageMosaicPlan& other) const {
  if (other.groups.empty()) return *this;
  if (groups.empty()) return other;
  ChatImageMosaicPlan out = other;
  for (const auto& [k, v] : groups) out.groups.emplace(k, v);  // other's entries win
  for (const auto& [k, v] : visibleIdByMember) out.visibleIdByMember.emplace(k, v);
  return out;
}
// An id outside every group comes back unchanged, so any message id can be passed in.
std::string ChatImageMosaicPlan::visibleMessageId(const std::string& id) const {
  auto it = visibleIdByMember.find(id);
  return it == visibleIdByMember.end() ? id : it->second;
}
bool ChatImageMosaicPlan::isHiddenChild(const std::string& id) const {
  auto it = visibleIdByMember.find(id);
  return it != visibleIdByMember.end() && it->second != id;
}
const ChatImageMosaicPlan& ChatImageMosaicPlan::empty() {
  static const ChatImageMosaicPlan plan;
  return plan;
}

ChatImageMosaicPlan buildChatImageMosaicPlan(const std::set<std::string>& hiddenIds, const std::vector<MessagePtr>& messages) {
  // The explicit reference return type matters: without it the lambda would return a copy of the
  // shared pointer on every access.
  return buildPlan(hiddenIds, messages.size(), [&](std::size_t i) -> const MessagePtr& { return messages[i]; }, "image", 12);
}
ChatImageMosaicPlan buildChatVideoMosaicPlan(const std::set<std::string>& hiddenIds, const std::vector<MessagePtr>& messages) {
  return buildPlan(hiddenIds, messages.size(), [&](std::size_t i) -> const MessagePtr& { return messages[i]; }, "video", 3);
}
ChatImageMosaicPlan buildChatMediaMosaicPlan(bool enabled, const std::set<std::string>& hiddenIds,
                                             const std::vector<MessagePtr>& messages) {
  return buildMediaPlan(enabled, hiddenIds, messages.size(), [&](std::size_t i) -> const MessagePtr& { return messages[i]; });
}
ChatImageMosaicPlan buildChatMediaMosaicPlan(bool enabled, const std::set<std::string>& hiddenIds,
                                             const MessageList& messages) {
  return buildMediaPlan(enabled, hiddenIds, messages.size(),
                        [&](std::size_t i) -> const MessagePtr& { return messages.pointer(i); });
}

std::vector<std::string> updateChatMediaMosaicPlan(ChatImageMosaicPlan& plan, bool enabled,
                                                   const std::set<std::string>& hiddenIds, const MessageList& before,
                                                   const MessageList& after) {
  if (!enabled) {
    const ChatImageMosaicPlan was = std::move(plan);
    // The plan is assigned afresh because a moved-from map has no guaranteed content.
    plan = {};
    return mosaicRowsChanged(was, plan);
  }
  // Nothing is built here when the lists share all chunks, even if the plan is empty. Turning the
  // switch on or changing the hidden ids therefore needs a full build.
  if (sameChunks(before, after)) return {};
  // A run whose entries and neighbours both lists share is the same run in both, with the same
  // groups: only the runs around what differs leave the plan and come back rebuilt.
  ChatImageMosaicPlan gone, came;
  // Old groups are removed for all touched runs before a new one is written. A rebuilt group often
  // keeps its key, and removing it later would delete the new entry.
  forRunsAround(before, hiddenIds, touchedPositions(before, after), [&](std::size_t first, std::size_t count, RunKind) {
    for (std::size_t k = first; k < first + count; ++k) {
      const auto member = plan.visibleIdByMember.find(before[k].id);
      // The first member found removes the entries of its whole group, so the other members of
      // that group end here.
      if (member == plan.visibleIdByMember.end()) continue;
      auto group = plan.groups.find(member->second);
      if (group == plan.groups.end()) continue;
      for (const auto& m : group->second.messages) {
        gone.visibleIdByMember[m->id] = group->first;
        plan.visibleIdByMember.erase(m->id);
      }
      // Extracting moves the map node without copying the group. It must come after the loop,
      // which still reads the group's key and messages.
      gone.groups.insert(plan.groups.extract(group));
    }
  });
  const auto at = [&](std::size_t i) -> const MessagePtr& { return after.pointer(i); };
  forRunsAround(after, hiddenIds, touchedPositions(after, before), [&](std::size_t first, std::size_t count, RunKind kind) {
    addRunGroups(came, at, first, count, kind.maxSize);
  });
  for (const auto& [id, group] : came.groups) plan.groups[id] = group;
  for (const auto& [member, shower] : came.visibleIdByMember) plan.visibleIdByMember[member] = shower;
  // Untouched groups are in neither part, so comparing the two parts gives the same ids as
  // comparing the whole plans.
  return mosaicRowsChanged(gone, came);
}

// When c joins a group of a and b, b becomes folded and c shows the group, so b and c are
// returned; a was folded before and stays so. The set removes duplicates and sorts the ids.
std::vector<std::string> mosaicRowsChanged(const ChatImageMosaicPlan& before, const ChatImageMosaicPlan& after) {
  std::set<std::string> out;
  // A member that moves from one group to another stays folded: only its groups' rows change.
  for (const auto* plan : {&before, &after})
    for (const auto& member : plan->visibleIdByMember)
      if (before.isHiddenChild(member.first) != after.isHiddenChild(member.first)) out.insert(member.first);
  for (const auto& [id, group] : after.groups) {
    auto it = before.groups.find(id);
    // The same shared records in the same order: an edited member is a new record.
    if (it == before.groups.end() || it->second.messages != group.messages) out.insert(id);
  }
  for (const auto& group : before.groups)
    if (!after.groups.count(group.first)) out.insert(group.first);
  return {out.begin(), out.end()};
}

// Height comes before width in the parameters.
std::vector<TileRect> mosaicTileRects(int n, double d, double H, double W) {
  if (d <= 0) d = 1;
  // The gap is 3 rounded to device pixels, but at least one pixel and never wider than the box:
  // ratio 1.5 gives 5 pixels, or about 3.33.
  const double g = std::min(std::max(snap(3, d), 1 / d), W);
  switch (n) {
    case 2: return grid(2, 1, 2, W, H, g, d);
    case 3: {
      const auto qw = cuts(W, 3, g, d);
      // The second of three column cuts makes the large tile two columns wide. At width 300 and
      // ratio 1 it spans 0-199, with two stacked tiles at 202-300.
      const double v = qw[1];
      const auto qh = cuts(H, 2, g, d);
      return {{0, 0, v, H}, {v + g, 0, W, qh[0]}, {v + g, qh[0] + g, W, H}};
    }
    case 4: return grid(2, 2, 4, W, H, g, d);
    case 5: {
      // Two tiles on top take five ninths of the height without the gap, three below take the
      // rest: height 300 at ratio 1 splits into 165 and 132.
      const double t = snap((H - g) * 5 / 9, d);
      const auto q2 = cuts(W, 2, g, d), q3 = cuts(W, 3, g, d);
      std::vector<TileRect> out;
      for (int j = 0; j < 2; ++j) {
        auto [l, r] = cell(j, 2, W, q2, g);
        out.push_back({l, 0, r, t});
      }
      for (int j = 0; j < 3; ++j) {
        auto [l, r] = cell(j, 3, W, q3, g);
        out.push_back({l, t + g, r, H});
      }
      return out;
    }
    case 6: return grid(3, 2, 6, W, H, g, d);
    case 7: return bands({3, 4}, W, H, g, d);
    case 8: return grid(4, 2, 8, W, H, g, d);
    case 9: return grid(3, 3, 9, W, H, g, d);
    case 10: return bands({3, 3, 4}, W, H, g, d);
    case 11: return bands({4, 4, 3}, W, H, g, d);
    case 12: return grid(4, 3, 12, W, H, g, d);
    default: break;
  }
  if (n <= 0) return {};
  if (n == 1) return {{0, 0, W, H}};
  // Counts above 12 use four columns and as many rows as needed: 13 tiles need (13 + 3) / 4 = 4
  // rows.
  return grid(4, (n + 3) / 4, n, W, H, g, d);
}

MosaicSize mosaicBoxSize(int members, double chatWidth, bool compact, bool carMode) {
  // Car mode ignores compact. Otherwise a chat 400 wide gives 288, or 224 when compact, and four
  // members then make the 288 box about 236 high.
  const double w = carMode ? std::clamp(chatWidth - 20, 0.0, 720.0) : std::clamp(chatWidth * (compact ? 0.56 : 0.72), 0.0, 440.0);
  double ratio = 0.74;
  if (members == 2) ratio = 0.62;
  else if (members == 3 || members == 4) ratio = 0.82;
  else if (members == 5) ratio = 0.9;
  else if (members == 6) ratio = 0.74;
  else if (members == 7 || members == 8) ratio = 0.88;
  else if (members == 9) ratio = 1.0;
  else if (members >= 10 && members <= 12) ratio = 1.08;
  return {w, w * ratio};
}

}  // namespace vantrel
