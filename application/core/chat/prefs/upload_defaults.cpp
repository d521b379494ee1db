#include "application/core/chat/prefs/upload_defaults.h"

#include <atomic>

namespace vantrel {

namespace {
std::atomic<bool> gImageHq{false};
}  // namespace

UploadVideoQuality defaultUploadVideoQuality() { return currentUploadVideoQuality(); }
void setDefaultUploadVideoQuality(UploadVideoQuality q) { setCurrentUploadVideoQuality(q); }
UploadVideoEncoder defaultUploadVideoEncoder() { return currentUploadVideoEncoder(); }
void setDefaultUploadVideoEncoder(UploadVideoEncoder e) { setCurrentUploadVideoEncoder(e); }
bool defaultUploadImageHq() { return gImageHq.load(); }
void setDefaultUploadImageHq(bool hq) { gImageHq.store(hq); }

}  // namespace vantrel
