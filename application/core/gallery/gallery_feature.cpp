#include "application/core/gallery/gallery_feature.h"

#include "application/core/gallery/ubuntu_touch_pictures_gallery.h"
#include "application/core/media/media_quick_offer.h"
#include "application/core/shell/feature_registry.h"

namespace vantrel {

namespace {
std::function<void()>& changeNotice() {
  static std::function<void()> f;
  return f;
}
}  // namespace

void setGalleryChangeNotice(std::function<void()> notice) { changeNotice() = std::move(notice); }

void registerGalleryFeature(FeatureRegistry& r) {
  // The quick offers' cache folder starts empty in every run.
  r.addLaunchWork(LaunchPhase::beforeSession, [](const LaunchContext&) { MediaQuickOfferCache::prepareOnAppStart(); });
  r.addPhoneResumeEffect({std::chrono::milliseconds(350), true, [] {
                            if (changeNotice()) changeNotice()();
                            // The gallery views load afresh on the way back to the foreground.
                            UbuntuTouchPicturesGallery::notifyChanged();
                          }});
}

}  // namespace vantrel
