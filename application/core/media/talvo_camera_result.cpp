/*
 * Holds one process-wide opener and passes preview requests on to it, so that callers need not
 * depend on the widget code.
 */
#include "application/core/media/talvo_camera_result.h"

#include <utility>

namespace vantrel {

namespace {
MediaCapturePreviewOpener& openerSlot() {
  static MediaCapturePreviewOpener opener;
  return opener;
}
}  // namespace

// A later call replaces the earlier opener; an empty one turns the preview off again.
void setMediaCapturePreviewOpener(MediaCapturePreviewOpener opener) { openerSlot() = std::move(opener); }

platform::Task<std::optional<TalvoCameraResult>> openMediaCapturePreview(platform::state::ProviderContainer& container,
                                                                         MediaCapturePreviewRequest request) {
  if (!openerSlot()) co_return std::nullopt;
  auto open = openerSlot()(container, std::move(request));
  co_return co_await std::move(open);
}

}  // namespace vantrel
