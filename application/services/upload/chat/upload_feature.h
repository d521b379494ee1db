#pragma once
// The upload pipeline's registration: it installs the chat's media uploader and GStreamer's
// media tools (probe, frame grabber, transcoder).
namespace vantrel {

class FeatureRegistry;

void registerUploadFeature(FeatureRegistry& registry);

}  // namespace vantrel
