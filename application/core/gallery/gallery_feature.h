#pragma once
// The device gallery's listeners learn of a phone's resume (350 ms later, unless an incoming
// share holds heavy work back then).
#include <functional>

namespace vantrel {

class FeatureRegistry;

void setGalleryChangeNotice(std::function<void()> notice);

void registerGalleryFeature(FeatureRegistry& registry);

}  // namespace vantrel
