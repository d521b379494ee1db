#pragma once
// The capture preview's rules, free of widgets: where a video's range starts, which times the
// trim strip's frames show, how play and the strip's taps clamp into the range, what a send
// returns, what Enter does, and when an HQ photo goes at standard quality.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "application/core/media/talvo_camera_result.h"

namespace vantrel {

inline constexpr long long kCameraRecordingLeadInMs = 120;
inline constexpr long long kPlayRestartWindowMs = 80;
inline constexpr long long kPreviewMinTrimSpanMs = 1000;
inline constexpr int kTrimStripFrames = 10;

// 120 ms for a camera recording longer than 1120 ms (the shutter's own start), else 0.
long long defaultTrimStartMs(long long durationMs, bool cameraRecording);
// The strip's ten frame times over the range [start, end) (end = duration when start >= end).
std::array<long long, kTrimStripFrames> trimStripFrameTimesMs(long long startMs, long long endMs, long long durationMs);
// `t` clamped into [start, end].
long long clampIntoTrimRange(long long t, long long startMs, long long endMs);
// Where play starts from the shown position: clamped into the range, and from the range start
// when within 80 ms of its end.
long long playStartPositionMs(long long positionMs, long long startMs, long long endMs);
// Whether playback reached the end of the range (then it stops at the range start).
bool playbackReachedRangeEnd(long long positionMs, long long endMs);
// The caption without surrounding white space, none when that leaves nothing.
std::optional<std::string> previewCaption(const std::string& text);

// What Enter does: swallowed while busy, left to the field with Shift (a new line), else sends.
enum class PreviewEnterAction { swallow, newLine, send };
PreviewEnterAction previewEnterAction(bool busy, bool shift);

// Whether the chosen range cuts anything off the video. A start still where the preview opened
// the range (`openingStartMs`: a camera recording's lead-in) is no cut the user made.
bool trimCutsVideo(long long startMs, long long endMs, long long durationMs, long long openingStartMs = 0);

struct PreviewResultInputs {
  std::string path;  // the exported file
  bool isVideo = false;
  std::string fileName;
  long long trimStartMs = 0, trimEndMs = 0;
  std::string captionText;
  UploadVideoQuality quality = UploadVideoQuality::hd;
  bool imageHq = false;
  std::optional<std::string> bubbleEffect;
};
TalvoCameraResult buildTalvoCameraResult(const PreviewResultInputs& in);

// The picture's zoom and pan: a point p of the unzoomed view shows at scale * p + (tx, ty).
inline constexpr double kPreviewMinZoom = 1, kPreviewMaxZoom = 4;
struct PreviewZoom {
  double scale = 1, tx = 0, ty = 0;
  bool operator==(const PreviewZoom&) const = default;
};
// Scaled by `factor` about the focus (view coordinates), the scale kept in 1..4 and the view of
// w x h kept covered (no pan beyond the picture's area).
PreviewZoom zoomPreviewAbout(PreviewZoom z, double factor, double focusX, double focusY, double w, double h);
// Moved by (dx, dy), kept covered.
PreviewZoom panPreview(PreviewZoom z, double dx, double dy, double w, double h);

}  // namespace vantrel
