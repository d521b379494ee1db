#pragma once
// Registers the board's pages: the board, the picture placement and the chat picker.
namespace vantrel {

class FeatureRegistry;
void registerWhiteboardScreensFeature(FeatureRegistry& registry);

}  // namespace vantrel
