#pragma once
// The shared whiteboard of a conversation: the realtime events it will draw from.
#include <string_view>

namespace vantrel {

class FeatureRegistry;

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

void registerWhiteboardFeature(FeatureRegistry& registry);

}  // namespace vantrel
