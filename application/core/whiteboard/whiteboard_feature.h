#pragma once
// The shared household board: the names of its realtime events in both directions.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

// Inbound.
inline constexpr std::string_view kWhiteboardStroke = "whiteboard:stroke";
inline constexpr std::string_view kWhiteboardStrokeLive = "whiteboard:stroke:live";
inline constexpr std::string_view kWhiteboardUndo = "whiteboard:undo";
inline constexpr std::string_view kWhiteboardClear = "whiteboard:clear";
inline constexpr std::string_view kWhiteboardBlank = "whiteboard:blank";
inline constexpr std::string_view kWhiteboardRestore = "whiteboard:restore";
inline constexpr std::string_view kWhiteboardViewport = "whiteboard:viewport";
inline constexpr std::string_view kWhiteboardImageAdded = "whiteboard:image:added";
inline constexpr std::string_view kWhiteboardImageUpdated = "whiteboard:image:updated";
inline constexpr std::string_view kWhiteboardImageRemoved = "whiteboard:image:removed";
// Outbound only (stroke, undo, blank and restore go out under their inbound names).
inline constexpr std::string_view kWhiteboardJoin = "whiteboard:join";
inline constexpr std::string_view kWhiteboardClearMine = "whiteboard:clear:mine";
inline constexpr std::string_view kWhiteboardClearAll = "whiteboard:clear:all";
inline constexpr std::string_view kWhiteboardImageAdd = "whiteboard:image:add";

void registerWhiteboardFeature(FeatureRegistry& registry);

}  // namespace vantrel
