/*
 * Turns board JSON into strokes, image layers and view state, and turns strokes and layers back
 * into JSON for sending. A snapshot is read record by record through the small field helpers, its
 * layers are sorted, and the result is laid over the previous state by copyWith. Required fields
 * of the wrong type throw std::invalid_argument, which abandons the whole snapshot, while the
 * viewport and some optional fields fall back to defaults. Nothing here keeps state between calls
 * apart from one constant null value.
 */
#include "application/models/whiteboard/whiteboard_models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vantrel {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Missing keys yield a shared static null, so callers treat absent and null alike. Otherwise the
// reference points into the given object and must not outlive it.
const json& field(const json& o, const char* key) {
  static const json kNull;
  auto it = o.find(key);
  return it == o.end() ? kNull : *it;
}

std::string requiredText(const json& o, const char* key) {
  const json& v = field(o, key);
  if (!v.is_string()) throw std::invalid_argument(std::string("board record: '") + key + "' is not text");
  return v.get<std::string>();
}

double requiredNumber(const json& o, const char* key) {
  const json& v = field(o, key);
  if (!v.is_number()) throw std::invalid_argument(std::string("board record: '") + key + "' is not a number");
  return v.get<double>();
}

// Only a missing or null value takes the fallback; a value of another type throws.
double numberOr(const json& o, const char* key, double fallback) {
  const json& v = field(o, key);
  if (v.is_null()) return fallback;
  if (!v.is_number()) throw std::invalid_argument(std::string("board record: '") + key + "' is not a number");
  return v.get<double>();
}

// Checks the type and stores nothing; a caller that wants the text reads it separately.
void textOrNull(const json& o, const char* key) {
  const json& v = field(o, key);
  if (!v.is_null() && !v.is_string())
    throw std::invalid_argument(std::string("board record: '") + key + "' is neither text nor null");
}

// Bad colours are handled in two ways: a value that is not text throws, but text that is no hex
// number becomes opaque black.
BoardColor colorField(const json& o) {
  const json& v = field(o, "color");
  if (v.is_null()) return 0xFF000000;
  if (!v.is_string()) throw std::invalid_argument("board record: 'color' is not text");
  return boardColorFromHex(v.get<std::string>());
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

BoardTool boardToolFromJson(const json& value) {
  // The type test has to come first, because get<std::string> throws on a value that is not a
  // string.
  return value.is_string() && value.get<std::string>() == "eraser" ? BoardTool::eraser : BoardTool::pen;
}

std::string_view boardToolName(BoardTool tool) { return tool == BoardTool::eraser ? "eraser" : "pen"; }

BoardColor boardColorFromHex(std::string_view text) {
  std::string s(text);
  // Just the first "#" goes; a second one fails as a digit and gives black.
  if (auto hash = s.find('#'); hash != std::string::npos) s.erase(hash, 1);
  // "#7C6FF0" has become "7C6FF0" here, turns into "FF7C6FF0" and ends as 0xFF7C6FF0.
  if (s.size() == 6) s = "FF" + s;
  // Sixteen hex digits exactly fill the 64-bit accumulator, so no digit is shifted out; the low 32
  // bits are what is returned.
  if (s.empty() || s.size() > 16) return 0xFF000000;
  std::uint64_t v = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return 0xFF000000;
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  return static_cast<BoardColor>(v & 0xFFFFFFFFu);
}

std::string boardColorHex(double red, double green, double blue) {
  auto byte = [](double c) {
    // Channels outside 0..1 are clamped, so each one fits two hex digits. 0.5 gives 127.5, which
    // rounds to 128 and prints as 80.
    const long v = std::lround(std::clamp(c, 0.0, 1.0) * 255.0);
    return static_cast<unsigned>(v);
  };
  // Room for "#", six digits and the closing zero.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(red), byte(green), byte(blue));
  return buf;
}

// Dividing by 255 and then multiplying and rounding in the other overload returns each byte
// unchanged.
std::string boardColorHex(BoardColor color) {
  return boardColorHex(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
}

BoardPoint BoardPoint::fromJson(const json& object) {
  if (!object.is_object()) throw std::invalid_argument("board record: a point is not an object");
  return {requiredNumber(object, "x"), requiredNumber(object, "y")};
}

ordered_json BoardPoint::toJson() const {
  ordered_json o;
  o["x"] = x;
  o["y"] = y;
  return o;
}

// A value that is not a list is tolerated, yet one bad point inside a list throws and discards the
// rest.
std::vector<BoardPoint> boardPointsFromJson(const json& value) {
  std::vector<BoardPoint> out;
  if (!value.is_array()) return out;
  out.reserve(value.size());
  for (const auto& p : value) out.push_back(BoardPoint::fromJson(p));
  return out;
}

BoardStroke BoardStroke::fromJson(const json& o) {
  if (!o.is_object()) throw std::invalid_argument("board record: a stroke is not an object");
  BoardStroke s;
  s.id = requiredText(o, "id");
  s.userId = requiredText(o, "userId");
  textOrNull(o, "authorName");
  s.points = boardPointsFromJson(field(o, "points"));
  s.color = colorField(o);
  s.width = numberOr(o, "width", 4);
  s.tool = boardToolFromJson(field(o, "tool"));
  // The time is checked but not kept. Since the test is for the key itself, an explicit null
  // throws here, unlike in the other optional fields.
  if (o.contains("createdAt")) {
    const json& at = o["createdAt"];
    if (!at.is_string()) throw std::invalid_argument("board record: 'createdAt' is not text");
    if (!parseIsoTime(at.get<std::string>())) throw std::invalid_argument("board record: 'createdAt' is no time");
  }
  return s;
}

BoardImageLayer BoardImageLayer::fromJson(const json& o) {
  if (!o.is_object()) throw std::invalid_argument("board record: a layer is not an object");
  BoardImageLayer l;
  l.id = requiredText(o, "id");
  l.userId = requiredText(o, "userId");
  textOrNull(o, "authorName");
  l.mediaUrl = requiredText(o, "mediaUrl");
  textOrNull(o, "thumbUrl");
  if (field(o, "thumbUrl").is_string()) l.thumbUrl = o["thumbUrl"].get<std::string>();
  l.x = requiredNumber(o, "x");
  l.y = requiredNumber(o, "y");
  l.width = requiredNumber(o, "width");
  l.height = requiredNumber(o, "height");
  l.rotation = numberOr(o, "rotation", 0);
  // A time that is not text or does not parse leaves the layer undated rather than throwing.
  if (const json& at = field(o, "createdAt"); at.is_string()) l.createdAt = parseIsoTimeInRange(at.get<std::string>());
  return l;
}

// Leaves createdAt out, so a layer read back from this output is undated.
ordered_json BoardImageLayer::toJson() const {
  ordered_json o;
  o["id"] = id;
  o["userId"] = userId;
  o["mediaUrl"] = mediaUrl;
  if (thumbUrl) o["thumbUrl"] = *thumbUrl;
  o["x"] = x;
  o["y"] = y;
  o["width"] = width;
  o["height"] = height;
  o["rotation"] = rotation;
  return o;
}

void sortBoardImages(std::vector<BoardImageLayer>& layers) {
  auto key = [](const BoardImageLayer& l) { return l.createdAt.value_or(Timestamp{}); };
  // Layers dated 5, none and 3 end up as none, 3, 5. Stability keeps layers with equal times in
  // their given order, so their stacking does not change between sorts.
  std::stable_sort(layers.begin(), layers.end(),
                   [&](const BoardImageLayer& a, const BoardImageLayer& b) { return key(a) < key(b); });
}

BoardViewport BoardViewport::fromJson(const json& v) {
  if (!v.is_object()) return {};
  const json& w = field(v, "width");
  const json& h = field(v, "height");
  // Width and height are taken together or not at all, so a default is never mixed with a given
  // size; sourceUserId is dropped as well.
  if (!w.is_number() || !h.is_number()) return {};
  BoardViewport out{w.get<double>(), h.get<double>(), std::nullopt};
  if (const json& s = field(v, "sourceUserId"); s.is_string()) out.sourceUserId = s.get<std::string>();
  return out;
}

// An unset change keeps the current value. Changes come by value so that the lists can be moved
// into the copy.
BoardViewState BoardViewState::copyWith(Changes c) const {
  BoardViewState n = *this;
  if (c.strokes) n.strokes = std::move(*c.strokes);
  if (c.images) n.images = std::move(*c.images);
  if (c.referenceViewport) n.referenceViewport = std::move(*c.referenceViewport);
  if (c.archiveAvailable) n.archiveAvailable = *c.archiveAvailable;
  // The outer optional says whether to change the time, the inner one may be empty to remove it.
  if (c.archivedAt) n.archivedAt = *c.archivedAt;
  if (c.liveStrokes) n.liveStrokes = std::move(*c.liveStrokes);
  if (c.syncError) n.syncError = std::move(c.syncError);
  if (c.loading) n.loading = *c.loading;
  // Runs after the new error is applied, so clearing wins when both are given.
  if (c.clearSyncError) n.syncError.reset();
  return n;
}

// Returns a pointer into liveStrokes, or null when the user has none; it goes stale once that list
// changes or the state is destroyed.
const LiveBoardStroke* BoardViewState::liveStrokeOf(const std::string& userId) const {
  for (const auto& [id, s] : liveStrokes)
    if (id == userId) return &s;
  return nullptr;
}

BoardViewState boardSnapshotFromJson(const json& body, const BoardViewState& previous) {
  if (!body.is_object()) throw std::invalid_argument("board snapshot is not an object");
  // Everything that can throw is read into locals first, and previous is only ever copied, so a
  // failed read leaves the caller's state as it was.
  std::vector<BoardStroke> strokes;
  if (const json& list = field(body, "strokes"); !list.is_null()) {
    if (!list.is_array()) throw std::invalid_argument("board snapshot: 'strokes' is not a list");
    for (const auto& s : list) strokes.push_back(BoardStroke::fromJson(s));
  }
  std::vector<BoardImageLayer> images;
  if (const json& list = field(body, "images"); !list.is_null()) {
    if (!list.is_array()) throw std::invalid_argument("board snapshot: 'images' is not a list");
    for (const auto& l : list) images.push_back(BoardImageLayer::fromJson(l));
  }
  sortBoardImages(images);
  std::optional<Timestamp> archivedAt;
  if (const json& at = field(body, "archivedAt"); at.is_string()) archivedAt = parseIsoTimeInRange(at.get<std::string>());
  BoardViewState::Changes c;
  c.strokes = std::move(strokes);
  c.images = std::move(images);
  c.referenceViewport = BoardViewport::fromJson(field(body, "referenceViewport"));
  // The type test also guards the lookup after it, because operator[] on a const object requires
  // the key to exist.
  c.archiveAvailable = field(body, "archiveAvailable").is_boolean() && body["archiveAvailable"].get<bool>();
  // Sets the outer optional even when no time was read, so an older archive time is cleared.
  c.archivedAt = archivedAt;
  // An empty list has to be assigned explicitly; leaving the field unset would keep the previous
  // live strokes.
  c.liveStrokes = std::vector<std::pair<std::string, LiveBoardStroke>>{};
  c.clearSyncError = true;
  return previous.copyWith(std::move(c));
}

ordered_json boardStrokePayload(const std::vector<BoardPoint>& points, BoardColor color, double width, BoardTool tool) {
  ordered_json list = ordered_json::array();
  for (const auto& p : points) list.push_back(p.toJson());
  ordered_json o;
  o["points"] = std::move(list);
  // Alpha is lost here: 0x80FF0000 is sent as "#FF0000" and reads back opaque.
  o["color"] = boardColorHex(color);
  o["width"] = width;
  o["tool"] = std::string(boardToolName(tool));
  return o;
}

}  // namespace vantrel
