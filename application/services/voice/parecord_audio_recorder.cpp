/*
 * Records by running a program that writes raw 16-bit samples to its standard output and turning
 * them into a WAV file. start() opens the writer, launches the program and begins a chain of
 * asynchronous reads; each onRead passes its bytes to Capture::take and asks for the next. The
 * chain closes through Capture::end, whether by stop(), the length cap, a failed write or the
 * program's own exit. Capture is shared by the recorder and the pending read, so a late read still
 * finds valid memory.
 */
#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "application/core/chat/voice/wav_audio.h"
#include "application/services/voice/audio_recorder.h"
#include "platform/async/completer.h"
#include "platform/async/timer.h"

namespace vantrel {

namespace {

// Everything the GIO callbacks touch; they hold it, so it outlives the recorder if need be.
struct Capture {
  GSubprocess* process = nullptr;
  // Borrowed from process, so the destructor does not release it.
  GInputStream* out = nullptr;
  GCancellable* cancel = g_cancellable_new();
  std::unique_ptr<WavWriter> writer;
  std::string path;
  AudioRecordConfig config;
  std::uint64_t maxFrames = 0;
  // Kept between reads, as a level block may span several of them.
  std::vector<std::int16_t> block;  // samples of the level block being filled
  std::size_t blockSamples = 0;
  std::string carry;  // an odd byte between two reads
  // Set once by end(); callbacks arriving later check it and leave the capture alone.
  bool ended = false;
  std::function<void(double)> amplitude;
  std::function<void()> limitReached;
  std::function<void()> noInput;
  bool stopping = false;
  std::optional<platform::Completer<void>> finished;
  platform::Timer stopLimit;

  ~Capture() {
    g_object_unref(cancel);
    if (process) g_object_unref(process);
  }

  void stopProcess() {
    // Set before the signal, so the end of stream that follows is not taken for a missing input.
    stopping = true;
    if (process && !ended) g_subprocess_send_signal(process, SIGINT);
  }

  // Takes raw little-endian samples; false once the length cap is reached.
  bool take(const char* data, std::size_t n) {
    carry.append(data, n);
    // Five bytes give two samples and leave one byte in carry for the next read. Bytes 0x34 0x12
    // become 0x1234.
    const std::size_t whole = carry.size() / 2;
    std::vector<std::int16_t> samples(whole);
    for (std::size_t i = 0; i < whole; ++i)
      samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(carry[2 * i]) |
                                             (static_cast<unsigned char>(carry[2 * i + 1]) << 8));
    carry.erase(0, whole * 2);
    // The room is counted in samples, not frames: with 100 stereo frames allowed and 90 written,
    // 20 samples still fit, and the rest of the read is dropped.
    const std::uint64_t room = maxFrames * config.channels - writer->framesWritten() * config.channels;
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(room, samples.size()));
    writer->append(std::span<const std::int16_t>(samples.data(), keep));
    for (std::size_t i = 0; i < keep; ++i) {
      block.push_back(samples[i]);
      if (block.size() >= blockSamples) {
        if (amplitude) amplitude(pcmLevelDbfs(block));
        block.clear();
      }
    }
    return writer->framesWritten() < maxFrames;
  }

  void end() {
    // Several paths may end the same capture; only the first one does the work.
    if (ended) return;
    ended = true;
    stopLimit.cancel();
    // A read still pending completes with an error, and onRead then sees ended and returns.
    g_cancellable_cancel(cancel);
    if (process) g_subprocess_force_exit(process);
    try {
      if (writer) writer->finish();
    } catch (...) {
    }
    // Last, so a waiting stop() resumes only after the writer was finished. A failure in finish()
    // is swallowed above for the same reason: stop() must not wait forever.
    if (finished) finished->complete();
  }
};

void readMore(std::shared_ptr<Capture> c);

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the heap-held pointer made in readMore, so it is freed on each way out.
  std::unique_ptr<std::shared_ptr<Capture>> holder(static_cast<std::shared_ptr<Capture>*>(data));
  auto c = *holder;
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (error) g_error_free(error);
  if (c->ended) {
    if (bytes) g_bytes_unref(bytes);
    return;
  }
  gsize n = 0;
  const char* p = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &n)) : nullptr;
  if (!bytes || n == 0) {  // end of stream: the program ended (stopped, or failed)
    if (bytes) g_bytes_unref(bytes);
    // Ended by itself with nothing recorded: it found nothing to record from.
    const bool noInput = !c->stopping && c->writer && c->writer->framesWritten() == 0 && c->carry.empty();
    // Copied before the call, as a listener that calls dispose() clears the field it came from. It
    // runs after end(), when isRecording() is already false.
    auto listener = noInput ? c->noInput : nullptr;
    c->end();
    if (listener) listener();
    return;
  }
  bool more = true;
  try {
    more = c->take(p, n);
  } catch (...) {
    more = false;  // a failing write ends the recording with what is on disk
  }
  // Released only after take(), since p points into these bytes.
  g_bytes_unref(bytes);
  if (!more) {
    auto limit = c->limitReached;
    c->end();
    if (limit) limit();
    return;
  }
  // The next read starts once this one is handled: a GIO input stream allows one pending operation
  // at a time.
  readMore(std::move(c));
}

void readMore(std::shared_ptr<Capture> c) {
  g_input_stream_read_bytes_async(c->out, 16384, G_PRIORITY_DEFAULT, c->cancel, onRead, new std::shared_ptr<Capture>(c));
}

class ParecordAudioRecorder final : public AudioRecorder {
 public:
  explicit ParecordAudioRecorder(std::string program) : program_(std::move(program)) {}
  ~ParecordAudioRecorder() override { dispose(); }

  platform::Task<bool> hasPermission() override { co_return true; }  // the desktop asks nobody

  platform::Task<void> start(std::string path, AudioRecordConfig config) override {
    // A capture that ended by itself stays here so stop() can still return its path, but it does
    // not block a new recording.
    if (capture_ && !capture_->ended) throw std::runtime_error("Already recording");
    auto c = std::make_shared<Capture>();
    c->path = path;
    c->config = config;
    // A duration count of 60000 at 16000 Hz gives 960000 frames.
    c->maxFrames = static_cast<std::uint64_t>(config.maxDuration.count()) * config.sampleRate / 1000;
    // The division comes before the channel factor to keep whole frames: 25 at 11025 Hz gives 275
    // frames, or 550 stereo samples, where dividing last would give 551 and split a frame.
    c->blockSamples = std::max<std::size_t>(
        1, static_cast<std::size_t>(config.amplitudeInterval.count()) * config.sampleRate / 1000 * config.channels);
    c->writer = std::make_unique<WavWriter>(path, config.sampleRate, config.channels);
    const std::string rate = "--rate=" + std::to_string(config.sampleRate);
    const std::string channels = "--channels=" + std::to_string(config.channels);
    // Asking for a latency of one level interval makes the samples arrive at the pace of the
    // levels instead of in large bursts.
    const std::string latency = "--latency-msec=" + std::to_string(config.amplitudeInterval.count());
    // The array points into the strings above, which must live until the program is launched.
    const gchar* argv[] = {program_.c_str(), "--raw", "--format=s16le", rate.c_str(), channels.c_str(),
                           latency.c_str(), nullptr};
    GError* error = nullptr;
    c->process = g_subprocess_newv(argv, static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                                     G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                   &error);
    if (!c->process) {
      // Copied into a string before the error that owns the text is freed.
      const std::string message = error ? error->message : "Could not start " + program_;
      if (error) g_error_free(error);
      // The writer goes before the file at its path is removed. capture_ is not set yet, so the
      // failed start leaves no new capture behind.
      c->writer.reset();
      g_remove(path.c_str());
      throw std::runtime_error(message);
    }
    c->out = g_subprocess_get_stdout_pipe(c->process);
    c->amplitude = amplitude_;
    c->limitReached = limit_;
    c->noInput = noInput_;
    capture_ = c;
    // Returns before any data has come; a program that starts but records nothing is reported
    // later through noInput.
    readMore(c);
    co_return;
  }

  platform::Task<std::optional<std::string>> stop() override {
    auto c = capture_;
    if (!c) co_return std::nullopt;
    // No levels are reported for the samples drained after the stop.
    c->amplitude = nullptr;
    if (!c->ended) {
      // Made before the signal, so that end() finds it to complete.
      c->finished.emplace();
      auto done = c->finished->task();
      c->stopProcess();  // parecord flushes what it has and exits; the reader then sees the end
      // The timer is stored in the capture itself; a shared pointer in its callback would keep the
      // capture alive in a cycle.
      std::weak_ptr<Capture> weak = c;
      c->stopLimit = platform::Timer::once(std::chrono::seconds(3), [weak] {
        if (auto alive = weak.lock()) alive->end();  // a program that ignores the signal
      });
      co_await std::move(done);
    }
    capture_.reset();
    co_return c->path;
  }

  bool isRecording() const override { return capture_ && !capture_->ended; }

  void onAmplitude(std::function<void(double)> listener) override {
    amplitude_ = std::move(listener);
    // A listener set during a recording takes effect at once; otherwise start() copies it into the
    // next capture.
    if (capture_) capture_->amplitude = amplitude_;
  }
  void onLimitReached(std::function<void()> listener) override {
    limit_ = std::move(listener);
    if (capture_) capture_->limitReached = limit_;
  }
  void onNoInput(std::function<void()> listener) override {
    noInput_ = std::move(listener);
    if (capture_) capture_->noInput = noInput_;
  }

  std::uint64_t framesWritten() const override {
    return capture_ && capture_->writer ? capture_->writer->framesWritten() : 0;
  }

  // Drops the listeners, then kills the program and finishes the file without waiting for it to
  // flush. A second call finds no capture and returns.
  void dispose() override {
    amplitude_ = nullptr;
    limit_ = nullptr;
    noInput_ = nullptr;
    if (!capture_) return;
    capture_->amplitude = nullptr;
    capture_->limitReached = nullptr;
    capture_->noInput = nullptr;
    capture_->end();
    capture_.reset();
  }

 private:
  std::string program_;
  std::shared_ptr<Capture> capture_;
  std::function<void(double)> amplitude_;
  std::function<void()> limit_;
  std::function<void()> noInput_;
};

}  // namespace

// The program is launched only by start(), so a missing one shows there as an exception, not here.
std::unique_ptr<AudioRecorder> makeAudioRecorder(std::string program) {
  return std::make_unique<ParecordAudioRecorder>(std::move(program));
}

}  // namespace vantrel
