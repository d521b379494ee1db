#pragma once
// The video player: a GStreamer playbin decoding into an app sink whose frames the main loop
// takes, so no GStreamer thread touches a widget. Any view can show it (the gallery's player, the
// floating window); it belongs to whoever holds the pointer.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "application/core/media_viewer/video_controller.h"

namespace vantrel {

// What the player backend is told once at start-up (key, JSON value; see
// buildVideoPlayerOptions): "video.decoders" ["FFmpeg"] puts GStreamer's FFmpeg video decoders
// first, "maxWidth" and "maxHeight" scale larger frames down to fit. Other keys are ignored.
struct GstVideoPlayerSettings {
  bool ffmpegDecodersFirst = false;
  int maxWidth = 0;   // 0: no bound
  int maxHeight = 0;
};
void configureGstVideoPlayer(const std::vector<std::pair<std::string, std::string>>& options);
const GstVideoPlayerSettings& gstVideoPlayerSettings();

class GstVideoController : public VideoController {
 public:
  // A local path or an http(s) URL. A token in the URL's query is dropped: credentials go only as
  // `headers` of the HTTP request. With `autoplay` it plays once the first frame is ready.
  GstVideoController(const std::string& source, bool autoplay, std::map<std::string, std::string> headers = {});
  ~GstVideoController() override;

  bool initialized() const override;
  bool playing() const override;
  bool failed() const override;
  // Failed on the data it got (its first error is one of GStreamer's stream errors: no known
  // type, a decoder that would not start), not on reaching it (a refused or missing file, the
  // network, after which the source's own stream errors follow).
  bool failedOnItsData() const;
  bool ended() const override;
  // Playing is asked for (it may still be prerolling).
  bool wantsPlaying() const;
  std::int64_t positionMs() const override;
  std::int64_t durationMs() const override;
  bool hasDuration() const;
  int videoWidth() const override;
  int videoHeight() const override;
  void play() override;
  void pause() override;
  void seek(std::int64_t ms) override;
  void setVolume(double volume) override;
  double volume() const override;
  std::string uri() const override;
  bool pullFrame() override;
  const VideoFrame& frame() const override;
  int framesDecoded() const override;
  platform::Task<void> initialize() override;
  // A decrypted view this player reads, deleted when it closes (other files are left alone).
  void removeWhenClosed(std::string path) { ownedViews_.push_back(std::move(path)); }

 private:
  struct Pipeline;
  std::unique_ptr<Pipeline> p_;
  std::vector<std::string> ownedViews_;
};

// Loads a clip as the floating window steps to it: from its file, its resolver or the cache (the
// decrypted view for end-to-end media), else a signed stream or the server's own URL with the
// bearer as a header; initialised within 45 s, paused.
struct PipVideoClip;
platform::Task<std::unique_ptr<VideoController>> loadGalleryVideoController(PipVideoClip clip);

}  // namespace vantrel
