/*
 * Keeps the photo-quality default in one process-wide atomic flag, readable from several threads.
 */
#include "application/core/chat/prefs/upload_defaults.h"

#include <atomic>

namespace vantrel {

namespace {
std::atomic<bool> gImageHq{false};
}  // namespace

bool defaultUploadImageHq() { return gImageHq.load(); }
void setDefaultUploadImageHq(bool hq) { gImageHq.store(hq); }

}  // namespace vantrel
