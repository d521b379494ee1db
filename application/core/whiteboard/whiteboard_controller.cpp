/*
 * Mirrors the shared whiteboard in a view state, fed by a full snapshot request and by socket
 * events. Commands such as commitStroke, undo or addImage only send and wait for the
 * acknowledgement; strokes and pictures change in the state when a server event or a snapshot
 * arrives. Each event goes through handleEvent to one handler, which builds a change set and
 * applies it with a single setState. Live strokes are kept apart from finished ones, at most one
 * per user, and give way when that user's finished stroke arrives. A reconnect triggers a quiet
 * reload.
 */
#include "application/core/whiteboard/whiteboard_controller.h"

#include <glib.h>

#include <algorithm>

#include "application/core/data/state_inputs.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/socket_service.h"
#include "application/core/whiteboard/whiteboard_feature.h"
#include "platform/async/clock.h"
#include "platform/async/guarded.h"
#include "platform/async/main_context.h"

namespace vantrel {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::Task;

namespace {

// Lets handlers read a field without testing the payload first: a non-object and a missing key
// both give a shared null. Otherwise the reference points into o and must not outlive it.
const json& at(const json& o, const char* key) {
  static const json kNull;
  if (!o.is_object()) return kNull;
  auto it = o.find(key);
  return it == o.end() ? kNull : *it;
}

// None covers both a missing key and a value of another type, so a number sent as an id is not
// converted to text.
std::optional<std::string> textAt(const json& o, const char* key) {
  const json& v = at(o, key);
  return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
}

using LiveList = std::vector<std::pair<std::string, LiveBoardStroke>>;

// Works on its own copy of the list, so the current state stays as it is until setState.
LiveList withoutLive(LiveList list, const std::string& userId) {
  std::erase_if(list, [&](const auto& e) { return e.first == userId; });
  return list;
}

// Sorts after reading, so the result does not depend on the order the server sent. Anything but a
// list gives no layers.
std::vector<BoardImageLayer> layersFrom(const json& list) {
  std::vector<BoardImageLayer> out;
  if (list.is_array())
    for (const auto& l : list) out.push_back(BoardImageLayer::fromJson(l));
  sortBoardImages(out);
  return out;
}

// Keeps the order of the server's list, unlike the picture layers, which are sorted.
std::vector<BoardStroke> strokesFrom(const json& list) {
  std::vector<BoardStroke> out;
  if (list.is_array())
    for (const auto& s : list) out.push_back(BoardStroke::fromJson(s));
  return out;
}

}  // namespace

const platform::state::NotifierProvider<WhiteboardNotifier> whiteboardProvider(
    {.name = "whiteboardProvider", .scope = platform::state::Scope::session});

BoardViewState WhiteboardNotifier::build() {
  // Drops the listeners of an earlier build, which would otherwise handle every event a second
  // time.
  subs_.clear();
  if (auto socket = ref().read(socketProvider)) {
    for (auto event : {kWhiteboardStroke, kWhiteboardStrokeLive, kWhiteboardUndo, kWhiteboardClear, kWhiteboardBlank,
                       kWhiteboardRestore, kWhiteboardViewport, kWhiteboardImageAdded, kWhiteboardImageUpdated,
                       kWhiteboardImageRemoved}) {
      // The listener captures its own string because it runs long after the loop variable is gone.
      std::string name(event);
      subs_ += socket->events(event).listen([this, name](const json& p) { handleEvent(name, p); });
    }
    // A (re)connect may have missed events: a quiet reload catches up.
    subs_ += socket->connectedChanges().listen([this](bool up) {
      if (up) load(true).detach();
    });
  }
  ref().onDispose([this] { subs_.clear(); });
  // The first load runs once build() has returned its state.
  platform::postToMain([this, alive = lifetime()] {
    // The posted call may run after the notifier has been destroyed. The lifetime token is tested
    // before this is touched.
    if (!alive.expired()) load(false).detach();
  });
  return BoardViewState{};
}

// A background load differs only in not raising the loading flag, so a reconnect does not make the
// board look as if it were opening again. Both kinds clear the former error first and report a
// failure through syncError. Since request errors end in the state, callers can detach the task.
Task<void> WhiteboardNotifier::load(bool background) {
  if (!mounted()) co_return;
  BoardViewState::Changes start;
  start.clearSyncError = true;
  if (!background) start.loading = true;
  setState(state().copyWith(std::move(start)));
  try {
    auto api = ref().read(apiClientInputProvider);
    if (!api) throw std::runtime_error("Not signed in");
    auto request = api->http().get("/api/whiteboard");
    auto res = co_await platform::guarded(*this, std::move(request));
    // The state is read after the wait, so the snapshot is combined with what events changed
    // during the request and not with the state from before it.
    BoardViewState next = boardSnapshotFromJson(res.data, state());
    next.loading = false;
    setState(std::move(next));
  } catch (...) {
    // The wait also ends in an exception when the notifier is gone, and then there is no state
    // left to write the error to.
    if (!mounted()) co_return;
    BoardViewState::Changes failed;
    failed.loading = false;
    failed.syncError = apiErrorMessage(std::current_exception());
    setState(state().copyWith(std::move(failed)));
  }
}

// Tells the server this device's viewport and takes over the reference viewport from the answer,
// if it has one. Without a connection it returns quietly, and a failure is only logged, so callers
// cannot learn from the task whether the join worked.
Task<void> WhiteboardNotifier::join(double viewportWidth, double viewportHeight) {
  auto socket = mounted() ? ref().read(socketProvider) : nullptr;
  if (!socket || !socket->isConnected()) co_return;
  ordered_json payload;
  payload["viewportWidth"] = viewportWidth;
  payload["viewportHeight"] = viewportHeight;
  try {
    auto asking = socket->emitWithAck(std::string(kWhiteboardJoin), std::move(payload));
    auto ack = co_await platform::guarded(*this, std::move(asking));
    // Set only after the acknowledgement, so leave sends nothing for a join that failed or is
    // still waiting.
    joined_ = true;
    if (const json& vp = at(ack, "referenceViewport"); vp.is_object()) {
      BoardViewState::Changes c;
      c.referenceViewport = BoardViewport::fromJson(vp);
      setState(state().copyWith(std::move(c)));
    }
  } catch (const std::exception& e) {
    g_debug("Whiteboard join failed: %s", e.what());
  }
}

void WhiteboardNotifier::leave() {
  if (!joined_) return;
  // Reset before sending, so a second leave does nothing, and reset even when no socket is left to
  // tell.
  joined_ = false;
  if (auto socket = mounted() ? ref().read(socketProvider) : nullptr) socket->emitWhiteboardLeave();
}

Task<void> WhiteboardNotifier::commitStroke(BoardColor color, std::vector<BoardPoint> points, BoardTool tool,
                                            double width) {
  // A stroke needs two points; a single tap is dropped without an error. A missing socket, in
  // contrast, throws below, so the caller learns that a real stroke was not sent.
  if (points.size() < 2 || !mounted()) co_return;
  auto socket = ref().read(socketProvider);
  if (!socket) throw StateError("Not connected");
  auto sending = socket->emitWithAck(std::string(kWhiteboardStroke), boardStrokePayload(points, color, width, tool));
  co_await platform::guarded(*this, std::move(sending));
}

// Sends the stroke while it is being drawn, in the same payload form as commitStroke but without
// waiting for an answer. With no socket it is dropped silently, since the finished stroke is sent
// separately.
void WhiteboardNotifier::emitLiveStroke(BoardColor color, const std::vector<BoardPoint>& points, BoardTool tool,
                                        double width) {
  if (!mounted()) return;
  if (auto socket = ref().read(socketProvider)) socket->emitWhiteboardStrokeLive(boardStrokePayload(points, color, width, tool));
}

void WhiteboardNotifier::clearLocalLive(const std::string& userId) {
  // Returning early spares a state update when the user has no live stroke.
  if (!state().liveStrokeOf(userId)) return;
  BoardViewState::Changes c;
  c.liveStrokes = withoutLive(state().liveStrokes, userId);
  setState(state().copyWith(std::move(c)));
}

// Shared path of the commands that carry no data: it sends an empty object and returns the
// acknowledgement unread. A missing socket, a refused request or a disposed notifier reaches the
// caller as an exception.
Task<json> WhiteboardNotifier::command(std::string event) {
  auto socket = mounted() ? ref().read(socketProvider) : nullptr;
  if (!socket) throw StateError("Not connected");
  auto asking = socket->emitWithAck(std::move(event), ordered_json::object());
  co_return co_await platform::guarded(*this, std::move(asking));
}

Task<json> WhiteboardNotifier::undo() { return command(std::string(kWhiteboardUndo)); }
Task<json> WhiteboardNotifier::clearMine() { return command(std::string(kWhiteboardClearMine)); }
Task<json> WhiteboardNotifier::clearAll() { return command(std::string(kWhiteboardClearAll)); }
Task<json> WhiteboardNotifier::blankBoard() { return command(std::string(kWhiteboardBlank)); }
Task<json> WhiteboardNotifier::restoreBoard() { return command(std::string(kWhiteboardRestore)); }

// Returns the layer as the server recorded it but does not put it into the state. That is left to
// onImageAdded, whose id check keeps the picture from appearing twice.
Task<BoardImageLayer> WhiteboardNotifier::addImage(std::string mediaUrl, std::optional<std::string> thumbUrl, double x,
                                                   double y, double width, double height) {
  auto socket = mounted() ? ref().read(socketProvider) : nullptr;
  if (!socket) throw StateError("Not connected");
  ordered_json payload;
  payload["mediaUrl"] = mediaUrl;
  // No thumbnail is sent as an explicit null, so the key is present in each request.
  payload["thumbUrl"] = thumbUrl ? ordered_json(*thumbUrl) : ordered_json(nullptr);
  payload["x"] = x;
  payload["y"] = y;
  payload["width"] = width;
  payload["height"] = height;
  payload["rotation"] = 0.0;
  auto asking = socket->emitWithAck(std::string(kWhiteboardImageAdd), std::move(payload));
  json ack = co_await platform::guarded(*this, std::move(asking));
  const json& image = at(ack, "image");
  // An acknowledgement without an image object counts as a failure, because there would be no
  // layer to return.
  if (!image.is_object()) throw std::runtime_error("Request failed");
  co_return BoardImageLayer::fromJson(image);
}

// Handlers read what they need from the payload before they call setState, so an exception on the
// way leaves the board as it was. The error is reported here and does not reach the socket's
// listener loop.
void WhiteboardNotifier::handleEvent(const std::string& event, const json& p) {
  if (!mounted()) return;
  try {
    if (event == kWhiteboardStroke) onStroke(p);
    else if (event == kWhiteboardStrokeLive) onLiveStroke(p);
    else if (event == kWhiteboardUndo) onUndo(p);
    else if (event == kWhiteboardClear) onClear(p);
    else if (event == kWhiteboardBlank) onBlank(p);
    else if (event == kWhiteboardRestore) onRestore(p);
    else if (event == kWhiteboardViewport) onViewport(p);
    else if (event == kWhiteboardImageAdded) onImageAdded(p);
    else if (event == kWhiteboardImageUpdated) onImageUpdated(p);
    else if (event == kWhiteboardImageRemoved) onImageRemoved(p);
  } catch (...) {
    // A record that does not read changes nothing.
    platform::reportUncaughtAsyncError(std::current_exception());
  }
}

// Adds a finished stroke and removes its author's live one in the same update, so the two are not
// drawn together and no gap shows between them.
void WhiteboardNotifier::onStroke(const json& p) {
  BoardStroke stroke = BoardStroke::fromJson(p);
  BoardViewState::Changes c;
  c.liveStrokes = withoutLive(state().liveStrokes, stroke.userId);
  const auto& strokes = state().strokes;
  // The same stroke can arrive twice, for instance in a snapshot and again as an event. The copy
  // is skipped by id, but the live stroke is still removed.
  if (std::none_of(strokes.begin(), strokes.end(), [&](const BoardStroke& s) { return s.id == stroke.id; })) {
    auto next = strokes;
    next.push_back(std::move(stroke));
    c.strokes = std::move(next);
  }
  setState(state().copyWith(std::move(c)));
}

void WhiteboardNotifier::onLiveStroke(const json& p) {
  const auto userId = textAt(p, "userId");
  if (!userId || userId->empty()) return;
  const json& rawPoints = at(p, "points");
  // A missing list passes as null; any other type is an error and goes to handleEvent.
  if (!rawPoints.is_null() && !rawPoints.is_array()) throw std::invalid_argument("live stroke: 'points' is not a list");
  auto points = boardPointsFromJson(rawPoints);
  // An empty live stroke is the server's word that the author left mid-stroke: it goes at once,
  // whatever the throttle says, so it is neither drawn nor exported.
  if (points.empty()) {
    // Forgetting the time lets the same user's next live stroke through at once.
    lastLive_.erase(*userId);
    clearLocalLive(*userId);
    return;
  }
  const auto now = platform::clock().steadyNow();
  // The gap is measured from the last accepted message; dropped ones do not move the time, so a
  // steady stream still gets through at intervals. Dropping is harmless to the drawing because
  // each accepted message replaces the user's whole live stroke.
  if (auto it = lastLive_.find(*userId); it != lastLive_.end()) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - it->second);
    if (gap < kLiveAcceptGap) return;
  }
  lastLive_[*userId] = now;
  LiveBoardStroke live;
  live.points = std::move(points);
  const json& color = at(p, "color");
  // An absent or wrongly typed colour or width takes a fixed default, so such a stroke is still
  // drawn.
  live.color = color.is_string() ? boardColorFromHex(color.get<std::string>()) : 0xFF000000;
  const json& width = at(p, "width");
  live.width = width.is_number() ? width.get<double>() : 4;
  live.tool = boardToolFromJson(at(p, "tool"));
  auto list = state().liveStrokes;
  bool replaced = false;
  // Replacing in place keeps the user's position in the list and holds the list to one entry per
  // user. The value is copied here because the append below may still need it.
  for (auto& [id, s] : list)
    if (id == *userId) {
      s = live;
      replaced = true;
    }
  if (!replaced) list.emplace_back(*userId, std::move(live));
  BoardViewState::Changes c;
  c.liveStrokes = std::move(list);
  setState(state().copyWith(std::move(c)));
}

// Removes the stroke by the id the server names, whoever drew it. An id that is not on the board
// leaves the list as it was.
void WhiteboardNotifier::onUndo(const json& p) {
  const auto id = textAt(p, "strokeId");
  if (!id) return;
  auto strokes = state().strokes;
  std::erase_if(strokes, [&](const BoardStroke& s) { return s.id == *id; });
  BoardViewState::Changes c;
  c.strokes = std::move(strokes);
  setState(state().copyWith(std::move(c)));
}

// With scope "mine" the user named in the payload loses strokes and pictures, and that need not be
// the local user; live strokes stay. Scope "all" empties everything. A missing or unknown scope
// changes nothing, so an unfamiliar message cannot wipe the board.
void WhiteboardNotifier::onClear(const json& p) {
  const auto scope = textAt(p, "scope");
  BoardViewState::Changes c;
  if (scope == "mine") {
    const auto userId = textAt(p, "userId");
    if (!userId) return;
    auto strokes = state().strokes;
    std::erase_if(strokes, [&](const BoardStroke& s) { return s.userId == *userId; });
    auto images = state().images;
    std::erase_if(images, [&](const BoardImageLayer& l) { return l.userId == *userId; });
    c.strokes = std::move(strokes);
    c.images = std::move(images);
  } else if (scope == "all") {
    c.strokes = std::vector<BoardStroke>{};
    c.images = std::vector<BoardImageLayer>{};
    c.liveStrokes = LiveList{};
  } else {
    return;
  }
  setState(state().copyWith(std::move(c)));
}

// Empties the board and marks an archive as available, which onRestore takes back.
void WhiteboardNotifier::onBlank(const json& p) {
  BoardViewState::Changes c;
  c.strokes = std::vector<BoardStroke>{};
  c.images = std::vector<BoardImageLayer>{};
  c.liveStrokes = LiveList{};
  c.archiveAvailable = true;
  // An absent key and a null value differ: without the key the local clock supplies the time,
  // while a value that is not text leaves the time unknown.
  if (p.is_object() && p.contains("archivedAt")) {
    const json& v = p["archivedAt"];
    c.archivedAt = v.is_string() ? parseIsoTimeInRange(v.get<std::string>()) : std::nullopt;
  } else {
    c.archivedAt = std::optional<Timestamp>(std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::sys_time<std::chrono::system_clock::duration>(platform::clock().wallNow().time_since_epoch())));
  }
  setState(state().copyWith(std::move(c)));
}

// Replaces strokes and pictures with the lists in the payload instead of merging them; a missing
// list therefore leaves that part empty. Live strokes go too, since they belonged to the board
// being replaced.
void WhiteboardNotifier::onRestore(const json& p) {
  BoardViewState::Changes c;
  c.strokes = strokesFrom(at(p, "strokes"));
  c.images = layersFrom(at(p, "images"));
  c.liveStrokes = LiveList{};
  c.archiveAvailable = false;
  setState(state().copyWith(std::move(c)));
}

void WhiteboardNotifier::onViewport(const json& p) {
  // Both sides must be numbers, so a partial message keeps the present reference viewport.
  if (!at(p, "width").is_number() || !at(p, "height").is_number()) return;
  BoardViewState::Changes c;
  c.referenceViewport = BoardViewport::fromJson(p);
  setState(state().copyWith(std::move(c)));
}

void WhiteboardNotifier::onImageAdded(const json& p) {
  BoardImageLayer layer = BoardImageLayer::fromJson(p);
  const auto& images = state().images;
  // A picture already known from a snapshot is left untouched, and the state is not set at all.
  if (std::any_of(images.begin(), images.end(), [&](const BoardImageLayer& l) { return l.id == layer.id; })) return;
  auto next = images;
  next.push_back(std::move(layer));
  // The new layer was appended at the end, which need not be its place in the order.
  sortBoardImages(next);
  BoardViewState::Changes c;
  c.images = std::move(next);
  setState(state().copyWith(std::move(c)));
}

void WhiteboardNotifier::onImageUpdated(const json& p) {
  BoardImageLayer layer = BoardImageLayer::fromJson(p);
  auto next = state().images;
  bool found = false;
  for (auto& l : next)
    if (l.id == layer.id) {
      l = layer;
      found = true;
    }
  // An update never adds a picture: one for a layer already removed is ignored and cannot bring it
  // back.
  if (!found) return;
  BoardViewState::Changes c;
  c.images = std::move(next);
  setState(state().copyWith(std::move(c)));
}

// Without a text id nothing happens. Removing a layer that is already gone is harmless, so a
// repeated event does no damage.
void WhiteboardNotifier::onImageRemoved(const json& p) {
  const auto id = textAt(p, "id");
  if (!id) return;
  auto next = state().images;
  std::erase_if(next, [&](const BoardImageLayer& l) { return l.id == *id; });
  BoardViewState::Changes c;
  c.images = std::move(next);
  setState(state().copyWith(std::move(c)));
}

}  // namespace vantrel
