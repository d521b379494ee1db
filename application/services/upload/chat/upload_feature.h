#pragma once
// The upload pipeline's registration: it installs the chat's media uploader.
namespace vantrel {

class FeatureRegistry;

void registerUploadFeature(FeatureRegistry& registry);

}  // namespace vantrel
