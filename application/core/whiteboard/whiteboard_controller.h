#pragma once
// The client's copy of the one shared board: a snapshot from GET /api/whiteboard, kept in step by
// the board's realtime events. Commands never touch strokes or layers here: every change comes
// back as the server's broadcast, so all clients converge on what the server says.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/whiteboard/whiteboard_models.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/providers.h"

namespace vantrel {

class WhiteboardNotifier : public platform::state::Notifier<BoardViewState> {
 public:
  // Another user's live messages closer together than this are dropped (a fast sender cannot make
  // every receiver redraw more often).
  static constexpr std::chrono::milliseconds kLiveAcceptGap{30};

  BoardViewState build() override;

  // Never fails: a failure is the state's syncError (strokes and layers stay).
  platform::Task<void> load(bool background = false);
  // Announces this client with its window size; silent when not connected or refused.
  platform::Task<void> join(double viewportWidth, double viewportHeight);
  void leave();
  bool joined() const { return joined_; }

  // Sends nothing for fewer than two points.
  platform::Task<void> commitStroke(BoardColor color, std::vector<BoardPoint> points, BoardTool tool, double width);
  void emitLiveStroke(BoardColor color, const std::vector<BoardPoint>& points, BoardTool tool, double width);
  void clearLocalLive(const std::string& userId);

  platform::Task<nlohmann::json> undo();
  platform::Task<nlohmann::json> clearMine();
  platform::Task<nlohmann::json> clearAll();
  platform::Task<nlohmann::json> blankBoard();
  platform::Task<nlohmann::json> restoreBoard();
  platform::Task<BoardImageLayer> addImage(std::string mediaUrl, std::optional<std::string> thumbUrl, double x,
                                           double y, double width, double height);

  // The inbound events, by name (what the socket's streams call).
  void handleEvent(const std::string& event, const nlohmann::json& payload);

 private:
  platform::Task<nlohmann::json> command(std::string event);
  void onStroke(const nlohmann::json& p);
  void onLiveStroke(const nlohmann::json& p);
  void onUndo(const nlohmann::json& p);
  void onClear(const nlohmann::json& p);
  void onBlank(const nlohmann::json& p);
  void onRestore(const nlohmann::json& p);
  void onViewport(const nlohmann::json& p);
  void onImageAdded(const nlohmann::json& p);
  void onImageUpdated(const nlohmann::json& p);
  void onImageRemoved(const nlohmann::json& p);

  bool joined_ = false;
  std::map<std::string, std::chrono::steady_clock::time_point> lastLive_;
  platform::SubscriptionBag subs_;
};

// Lives in the signed-in account's scope: created by the board screen's first read, it keeps
// following the board after the screen closes, and ends at sign-out.
extern const platform::state::NotifierProvider<WhiteboardNotifier> whiteboardProvider;

}  // namespace vantrel
