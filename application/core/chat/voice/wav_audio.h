#pragma once
// 16-bit PCM WAV files for voice messages: the writer the recorder streams into, the header
// reader, the trim that cuts a selection into a new file, and the level of a block of samples.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace vantrel {

struct WavInfo {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataBytes = 0;
  std::uint64_t frames() const;
  std::int64_t durationMs() const;
};

// Throws std::runtime_error for a file that is no 16-bit PCM WAV.
WavInfo readWavInfo(const std::string& path);

// Streams samples into a WAV file; the header is made right by finish() (and by the destructor).
class WavWriter {
 public:
  WavWriter(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  void append(std::span<const std::int16_t> samples);
  void finish();
  std::uint64_t framesWritten() const { return samples_ / channels_; }

 private:
  std::FILE* f_ = nullptr;
  std::uint32_t rate_;
  std::uint16_t channels_;
  std::uint64_t samples_ = 0;
};

// Writes frames [startMs, endMs) of `in` to `out` (same format) and answers the written
// duration in ms. Bounds are clamped to the recording; an empty selection fails.
std::int64_t trimWavFile(const std::string& in, const std::string& out, std::int64_t startMs, std::int64_t endMs);

// The RMS level of the samples in dBFS (-160 for silence or no samples).
double pcmLevelDbfs(std::span<const std::int16_t> samples);

}  // namespace vantrel
