#pragma once
// The shared board's records. Positions are fractions of the board frame (x of its width, y of
// its height, (0,0) top-left), so a point lands on the same spot on every screen; stroke widths
// are logical pixels of the frame that draws them. All are values; a change is a copy.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/json_time.h"

namespace vantrel {

enum class BoardTool { pen, eraser };
// Exactly "eraser" is the eraser; everything else, a missing value too, is the pen.
BoardTool boardToolFromJson(const nlohmann::json& value);
std::string_view boardToolName(BoardTool tool);

// ARGB, alpha in the top byte.
using BoardColor = std::uint32_t;
// Strips one "#", six digits get an opaque alpha, anything else is the hex number itself;
// text that does not parse is opaque black.
BoardColor boardColorFromHex(std::string_view text);
// "#RRGGBB" in upper case from 0..1 channels; alpha is never written.
std::string boardColorHex(double red, double green, double blue);
std::string boardColorHex(BoardColor color);

struct BoardPoint {
  double x = 0;
  double y = 0;
  static BoardPoint fromJson(const nlohmann::json& object);  // throws when x or y is no number
  nlohmann::ordered_json toJson() const;
  bool operator==(const BoardPoint&) const = default;
};
// A list of point objects; any other value gives no points.
std::vector<BoardPoint> boardPointsFromJson(const nlohmann::json& value);

struct BoardStroke {
  std::string id;
  std::string userId;
  std::vector<BoardPoint> points;
  BoardColor color = 0xFF000000;
  double width = 4;
  BoardTool tool = BoardTool::pen;
  static BoardStroke fromJson(const nlohmann::json& object);  // throws when a field does not read
  bool operator==(const BoardStroke&) const = default;
};

struct BoardImageLayer {
  std::string id;
  std::string userId;
  std::string mediaUrl;
  std::optional<std::string> thumbUrl;
  double x = 0, y = 0, width = 0, height = 0;
  double rotation = 0;  // degrees, clockwise
  std::optional<Timestamp> createdAt;
  static BoardImageLayer fromJson(const nlohmann::json& object);
  nlohmann::ordered_json toJson() const;
  bool operator==(const BoardImageLayer&) const = default;
};
// Stacking order, bottom first: by creation time, undated layers at the epoch; stable.
void sortBoardImages(std::vector<BoardImageLayer>& layers);

struct BoardViewport {
  double width = 390;
  double height = 844;
  std::optional<std::string> sourceUserId;
  // A missing object, or one without width or height, is the default 390 x 844.
  static BoardViewport fromJson(const nlohmann::json& value);
  bool operator==(const BoardViewport&) const = default;
};

struct LiveBoardStroke {
  std::vector<BoardPoint> points;
  BoardColor color = 0xFF000000;
  double width = 4;
  BoardTool tool = BoardTool::pen;
  bool operator==(const LiveBoardStroke&) const = default;
};

struct BoardViewState {
  std::vector<BoardStroke> strokes;
  std::vector<BoardImageLayer> images;
  BoardViewport referenceViewport;
  bool archiveAvailable = false;
  std::optional<Timestamp> archivedAt;
  // Other users' strokes in progress, one per user, in insertion order.
  std::vector<std::pair<std::string, LiveBoardStroke>> liveStrokes;
  std::optional<std::string> syncError;
  bool loading = true;

  struct Changes {
    std::optional<std::vector<BoardStroke>> strokes;
    std::optional<std::vector<BoardImageLayer>> images;
    std::optional<BoardViewport> referenceViewport;
    std::optional<bool> archiveAvailable;
    std::optional<std::optional<Timestamp>> archivedAt;
    std::optional<std::vector<std::pair<std::string, LiveBoardStroke>>> liveStrokes;
    std::optional<std::string> syncError;
    std::optional<bool> loading;
    bool clearSyncError = false;
  };
  BoardViewState copyWith(Changes c) const;
  const LiveBoardStroke* liveStrokeOf(const std::string& userId) const;
  bool operator==(const BoardViewState&) const = default;
};

// The snapshot answer of GET /api/whiteboard, read into a state (live strokes empty, no error,
// not loading). Throws when any record does not read.
BoardViewState boardSnapshotFromJson(const nlohmann::json& body, const BoardViewState& previous);

// The stroke payload of "whiteboard:stroke" and "whiteboard:stroke:live".
nlohmann::ordered_json boardStrokePayload(const std::vector<BoardPoint>& points, BoardColor color, double width,
                                          BoardTool tool);

}  // namespace vantrel
