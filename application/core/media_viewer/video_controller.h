#pragma once
// A video player's controller apart from any view: the player that decodes one source and the
// state a view reads (initialised, playing, position, duration, picture size). A view draws its
// newest frame and drives it; exactly one owner destroys it (the gallery's page, or the floating
// window's session once the page handed it over).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/async/task.h"

namespace vantrel {

// One decoded picture, 4 bytes a pixel in cairo's RGB24 layout.
struct VideoFrame {
  std::vector<unsigned char> pixels;
  int width = 0, height = 0, stride = 0;
  bool valid() const { return width > 0 && height > 0 && stride >= width * 4 && !pixels.empty(); }
};

class VideoController {
 public:
  VideoController() = default;
  VideoController(const VideoController&) = delete;
  VideoController& operator=(const VideoController&) = delete;
  virtual ~VideoController() = default;

  // The first frame is ready and the duration may be read.
  virtual bool initialized() const = 0;
  virtual bool playing() const = 0;
  virtual bool failed() const = 0;
  // Reached its end and stopped there.
  virtual bool ended() const = 0;
  virtual std::int64_t positionMs() const = 0;
  virtual std::int64_t durationMs() const = 0;
  // The decoded picture's size in pixels (0 x 0 before the first frame).
  virtual int videoWidth() const = 0;
  virtual int videoHeight() const = 0;
  // Width / height; 0 while unknown.
  double aspectRatio() const;

  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void seek(std::int64_t ms) = 0;
  // 0 (muted) to 1.
  virtual void setVolume(double volume) = 0;
  virtual double volume() const = 0;
  // The URI the decoder reads (empty before one is set).
  virtual std::string uri() const = 0;

  // Takes the newest decoded frame, if one came since the last call (main loop only).
  virtual bool pullFrame() = 0;
  virtual const VideoFrame& frame() const = 0;
  virtual int framesDecoded() const = 0;

  // Completes once initialised; fails when the source does not play.
  virtual platform::Task<void> initialize() = 0;

  // Called on every change of state (play, pause, seek, initialised, end, failure).
  platform::Subscription addListener(std::function<void()> listener);

 protected:
  void notifyListeners();

 private:
  std::shared_ptr<std::map<int, std::function<void()>>> listeners_ = std::make_shared<std::map<int, std::function<void()>>>();
  int nextListener_ = 0;
};

// The players' clock text: "1:05", and "1:02:03" past an hour.
std::string formatPlaybackTime(std::int64_t ms);

}  // namespace vantrel
