/*
 * Writes 16-bit mono recordings into a temporary directory, reads them back through their headers,
 * and checks trimming, header parsing and level measurement. A ramp file is the common input: the
 * sample reader finds its data through the parsed header, so the trim checks depend on header
 * reading being right as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "application/core/chat/voice/wav_audio.h"
#include "support/test_env.h"

namespace vantrel {
namespace {

// Each sample holds its frame number (mod 32768), so a trim shows which frames it kept.
std::string writeRamp(const testsupport::TempDir& dir, int frames) {
  const std::string path = (dir.path() / "ramp.wav").string();
  WavWriter w(path, 44100, 1);
  std::vector<std::int16_t> s(frames);
  for (int i = 0; i < frames; ++i) s[i] = static_cast<std::int16_t>(i % 32768);
  w.append(s);
  w.finish();
  return path;
}

// Takes 16-bit mono data, where one element is one frame; with two channels the vector would hold
// two elements per frame.
std::vector<std::int16_t> samplesOf(const std::string& path) {
  const auto info = readWavInfo(path);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(info.dataOffset));
  std::vector<std::int16_t> s(info.dataBytes / 2);
  in.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(info.dataBytes));
  return s;
}

TEST(WavAudio, WriterMakesAReadableHeader) {
  testsupport::TempDir dir;
  const auto path = writeRamp(dir, 44100 * 2);
  const auto info = readWavInfo(path);
  EXPECT_EQ(info.sampleRate, 44100u);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bitsPerSample, 16);
  EXPECT_EQ(info.frames(), 88200u);
  EXPECT_EQ(info.durationMs(), 2000);
}

TEST(WavAudio, TrimKeepsExactlyTheSelection) {
  testsupport::TempDir dir;
  const auto in = writeRamp(dir, 44100 * 3);
  // firstFrame is the start time times 44.1 rounded to a frame: 1 ms gives 44.1, so 44. The ramp
  // wraps, so a start at frame 110250 is recognised by the value 110250 - 3 * 32768 = 11946.
  struct Case {
    std::int64_t start, end, wantMs;
    std::uint64_t firstFrame;
  };
  const std::vector<Case> cases = {
      {500, 1500, 1000, 22050},
      {1, 1001, 1000, 44},
      {0, 3000, 3000, 0},
      {2500, 9000, 500, 110250},  // the end is cut at the recording's end
      {-20, 700, 700, 0},
  };
  for (const auto& c : cases) {
    // The path is the same for every case, so trimming onto an existing file has to work too.
    const std::string out = (dir.path() / "out.wav").string();
    EXPECT_EQ(trimWavFile(in, out, c.start, c.end), c.wantMs) << c.start << ".." << c.end;
    const auto info = readWavInfo(out);
    EXPECT_EQ(info.durationMs(), c.wantMs);
    const auto s = samplesOf(out);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front(), static_cast<std::int16_t>(c.firstFrame % 32768));
    EXPECT_EQ(s.size(), static_cast<std::size_t>(std::llround(c.wantMs * 44.1)));
  }
  // A start at the recording's end and an empty range both throw; neither yields an empty file.
  EXPECT_ANY_THROW(trimWavFile(in, (dir.path() / "x.wav").string(), 3000, 4000));
  EXPECT_ANY_THROW(trimWavFile(in, (dir.path() / "x.wav").string(), 1000, 1000));
}

TEST(WavAudio, RejectsOtherFilesAndReadsAnUnfinishedHeader) {
  testsupport::TempDir dir;
  const std::string junk = (dir.path() / "junk.wav").string();
  // The RIFF and WAVE tags are in place but no valid chunk follows, so checking the tags alone
  // would not be enough.
  std::ofstream(junk) << "RIFF....WAVEnothing";
  EXPECT_ANY_THROW(readWavInfo(junk));
  EXPECT_ANY_THROW(readWavInfo((dir.path() / "none.wav").string()));
  // A recorder killed before fixing its header: the data size is taken from the file.
  const auto path = writeRamp(dir, 4410);
  {
    // Opening for both reading and writing keeps the samples; the inner scope closes the stream
    // before the header is read again.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    const char big[4] = {'\xff', '\xff', '\xff', '\x7f'};
    f.write(big, 4);
  }
  EXPECT_EQ(readWavInfo(path).frames(), 4410u);
}

TEST(WavAudio, Levels) {
  EXPECT_EQ(pcmLevelDbfs({}), -160);
  std::vector<std::int16_t> silent(100, 0);
  EXPECT_EQ(pcmLevelDbfs(silent), -160);
  std::vector<std::int16_t> full(100, 32767);
  EXPECT_NEAR(pcmLevelDbfs(full), 0, 0.01);
  // 4410 samples hold exactly 44 periods of 440 Hz, so no partial period shifts the RMS.
  std::vector<std::int16_t> sine(4410);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<std::int16_t>(16384 * std::sin(i * 2 * M_PI * 440 / 44100));
  EXPECT_NEAR(pcmLevelDbfs(sine), -9.03, 0.1);  // half scale sine: -6 dB peak, -3 dB RMS
}

}  // namespace
}  // namespace vantrel
