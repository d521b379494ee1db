/*
 * Pure functions on millisecond positions, caption text and a zoom state; nothing is kept between
 * calls. Play and strip positions are held inside the trim range by one clamp, and a position
 * close to the range's end counts as its end, both for stopping and for starting over. Zooming and
 * panning finish in one helper that keeps the view covered by the picture.
 */
#include "application/widgets/capture_preview/capture_preview_rules.h"

#include <algorithm>
#include <cmath>

#include "application/core/common/text_trim.h"

namespace vantrel {

long long defaultTrimStartMs(long long durationMs, bool cameraRecording) {
  return cameraRecording && durationMs > kCameraRecordingLeadInMs + 1000 ? kCameraRecordingLeadInMs : 0;
}

// The last frame sits at end - 1, inside the half-open range: 0..10000 gives 0, 1111, 2222 and so
// on up to 9999. A range of 1 ms or less repeats its start.
std::array<long long, kTrimStripFrames> trimStripFrameTimesMs(long long startMs, long long endMs, long long durationMs) {
  const long long a = startMs;
  const long long b = a >= endMs ? durationMs : endMs;
  std::array<long long, kTrimStripFrames> out{};
  for (int i = 0; i < kTrimStripFrames; ++i) {
    if (b - a <= 1) {
      out[i] = a;
    } else {
      out[i] = a + std::llround(static_cast<double>(b - a - 1) * i / (kTrimStripFrames - 1));
    }
  }
  return out;
}

// std::clamp is undefined when its upper bound lies below the lower one, so an inverted range
// collapses to its start.
long long clampIntoTrimRange(long long t, long long startMs, long long endMs) {
  return std::clamp(t, startMs, std::max(startMs, endMs));
}

// With a range of 0..5000, a position of 4930 starts over from 0, while 4900 plays on.
long long playStartPositionMs(long long positionMs, long long startMs, long long endMs) {
  const long long p = clampIntoTrimRange(positionMs, startMs, endMs);
  return p >= endMs - kPlayRestartWindowMs ? startMs : p;
}

bool playbackReachedRangeEnd(long long positionMs, long long endMs) { return positionMs >= endMs - kPlayRestartWindowMs; }

std::optional<std::string> previewCaption(const std::string& text) {
  std::string t = trimmedText(text);
  if (t.empty()) return std::nullopt;
  return t;
}

PreviewEnterAction previewEnterAction(bool busy, bool shift) {
  if (busy) return PreviewEnterAction::swallow;
  return shift ? PreviewEnterAction::newLine : PreviewEnterAction::send;
}

bool trimCutsVideo(long long startMs, long long endMs, long long durationMs, long long openingStartMs) {
  if (durationMs <= 0 || endMs <= startMs) return false;
  return (startMs > 0 && startMs != openingStartMs) || endMs < durationMs;
}

TalvoCameraResult buildTalvoCameraResult(const PreviewResultInputs& in) {
  TalvoCameraResult r;
  r.path = in.path;
  r.isVideo = in.isVideo;
  r.fileName = in.fileName;
  if (in.isVideo) {
    r.durationMs = in.trimEndMs - in.trimStartMs;
    r.uploadQuality = in.quality;
  } else {
    r.uploadImageHq = in.imageHq;
  }
  r.caption = previewCaption(in.captionText);
  r.bubbleEffect = in.bubbleEffect;
  return r;
}

namespace {
// At scale 2 a 100 px wide view allows tx from -100 to 0; at scale 1 only 0 is left.
PreviewZoom keepCovered(PreviewZoom z, double w, double h) {
  z.tx = std::clamp(z.tx, std::min(0.0, w * (1 - z.scale)), 0.0);
  z.ty = std::clamp(z.ty, std::min(0.0, h * (1 - z.scale)), 0.0);
  return z;
}
}  // namespace

PreviewZoom zoomPreviewAbout(PreviewZoom z, double factor, double focusX, double focusY, double w, double h) {
  // The negated test also turns away NaN, which is not greater than 0.
  if (!(factor > 0) || !std::isfinite(factor)) return z;
  const double scale = std::clamp(z.scale * factor, kPreviewMinZoom, kPreviewMaxZoom);
  // The content point under the focus stays under it.
  const double cx = (focusX - z.tx) / z.scale, cy = (focusY - z.ty) / z.scale;
  return keepCovered({scale, focusX - cx * scale, focusY - cy * scale}, w, h);
}

PreviewZoom panPreview(PreviewZoom z, double dx, double dy, double w, double h) {
  z.tx += dx;
  z.ty += dy;
  return keepCovered(z, w, h);
}

}  // namespace vantrel
