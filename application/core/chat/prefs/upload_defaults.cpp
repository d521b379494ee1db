#include "application/core/chat/prefs/upload_defaults.h"

namespace vantrel {

namespace {
UploadVideoQuality gQuality = UploadVideoQuality::hd;
UploadVideoEncoder gEncoder = UploadVideoEncoder::auto_;
bool gImageHq = false;
}  // namespace

UploadVideoQuality defaultUploadVideoQuality() { return gQuality; }
void setDefaultUploadVideoQuality(UploadVideoQuality q) { gQuality = q; }
UploadVideoEncoder defaultUploadVideoEncoder() { return gEncoder; }
void setDefaultUploadVideoEncoder(UploadVideoEncoder e) { gEncoder = e; }
bool defaultUploadImageHq() { return gImageHq; }
void setDefaultUploadImageHq(bool hq) { gImageHq = hq; }

}  // namespace vantrel
