#pragma once
// The ports the application installs when its features register (toasts and questions, the
// upload queue, the read-aloud voice, the nudge banner, the shared album's payload, the capture
// preview of shared media), installed the same way for a test program that registers no
// features. Each call installs them again, so a test that replaced one can put the app's back.
#include "application/services/media/albums/gallery_album_client.h"
#include "application/services/speech/speech_engine.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/screens/capture/preview/capture_preview_feature.h"
#include "application/widgets/nudges/nudge_flying_banner.h"
#include "application/widgets/shell/app_notice_sink.h"

namespace testsupport {

inline void installAppPorts() {
  vantrel::installAppNoticeSink();
  vantrel::installMediaUploadQueuePort();
  vantrel::installEspeakReadAloudVoice();
  vantrel::installNudgeFlyingBanner();
  vantrel::GalleryAlbumClient::installShareAlbumPayloadLoader();
  vantrel::installMediaCapturePreviewOpener();
}

}  // namespace testsupport
