/*
 * Reads, writes and trims 16-bit PCM WAV files and measures the level of sample blocks. WavWriter
 * starts with a header that declares no data, streams samples behind it, and in finish goes back
 * to write the real size. trimWavFile joins both sides: readWavInfo locates the samples, and the
 * selected frames are copied through a WavWriter. Numbers are packed and unpacked byte by byte, so
 * the little-endian layout does not depend on the machine.
 */
#include "application/core/chat/voice/wav_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vantrel {

namespace {

void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void makeHeader(unsigned char* h, std::uint32_t rate, std::uint16_t channels, std::uint64_t dataBytes) {
  // The RIFF size is the data plus 36 header bytes, so the data size is capped where that sum
  // still fits in 32 bits.
  const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);
  put16(h + 22, channels);
  put32(h + 24, rate);
  // Bytes per second at two bytes a sample: 16000 Hz mono gives 32000.
  put32(h + 28, rate * channels * 2);
  put16(h + 32, static_cast<std::uint16_t>(channels * 2));
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data);
}

}  // namespace

std::uint64_t WavInfo::frames() const {
  // Zero for a default WavInfo, which the next line must not divide by.
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(channels) * (bitsPerSample / 8);
  return frameBytes ? dataBytes / frameBytes : 0;
}

std::int64_t WavInfo::durationMs() const {
  return sampleRate ? static_cast<std::int64_t>(frames() * 1000 / sampleRate) : 0;
}

WavInfo readWavInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open " + path);
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0);
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    throw std::runtime_error("Not a WAV file: " + path);
  WavInfo info;
  bool fmt = false;
  std::uint64_t pos = 12;
  // Walks the chunks by their declared lengths and passes over unknown ones. The walk stops at the
  // data chunk, so the format chunk has to come before it.
  while (pos + 8 <= size) {
    unsigned char ch[8];
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char*>(ch), 8)) break;
    const std::uint32_t len = get32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0 && len >= 16) {
      unsigned char f[16];
      // Only the first 16 bytes matter; a longer format chunk is still skipped whole, because pos
      // advances by its declared length.
      if (!in.read(reinterpret_cast<char*>(f), 16)) break;
      if (get16(f) != 1) throw std::runtime_error("Not PCM: " + path);
      info.channels = get16(f + 2);
      info.sampleRate = get32(f + 4);
      info.bitsPerSample = get16(f + 14);
      fmt = true;
    } else if (std::memcmp(ch, "data", 4) == 0) {
      // At least 20 here, so an offset of 0 after the loop means that no data chunk was found.
      info.dataOffset = pos + 8;
      // A recorder killed before it fixed its header leaves a size that overshoots the file.
      info.dataBytes = std::min<std::uint64_t>(len, size - info.dataOffset);
      break;
    }
    // Chunks are padded to an even length: one of 5 bytes moves pos by 8 + 5 + 1 = 14.
    pos += 8 + len + (len & 1);
  }
  if (!fmt || info.dataOffset == 0 || info.bitsPerSample != 16 || info.channels == 0 || info.sampleRate == 0)
    throw std::runtime_error("Unsupported WAV file: " + path);
  return info;
}

WavWriter::WavWriter(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels)
    : rate_(sampleRate), channels_(channels) {
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) throw std::runtime_error("Cannot write " + path);
  unsigned char h[44];
  makeHeader(h, rate_, channels_, 0);
  // The destructor does not run when a constructor throws, so the file has to be closed here.
  if (std::fwrite(h, 1, 44, f_) != 44) {
    std::fclose(f_);
    f_ = nullptr;
    throw std::runtime_error("Cannot write " + path);
  }
}

WavWriter::~WavWriter() {
  // An exception must not leave a destructor. Callers who need to know whether the header was
  // written call finish themselves.
  try {
    finish();
  } catch (...) {
  }
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  if (!f_ || samples.empty()) return;
  std::vector<unsigned char> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) put16(bytes.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
  if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) throw std::runtime_error("WAV write failed");
  // Counted only after a complete write, and over all channels together, so the header size is
  // simply twice this number.
  samples_ += samples.size();
}

void WavWriter::finish() {
  // A second call does nothing, which lets the destructor run after an explicit finish.
  if (!f_) return;
  unsigned char h[44];
  makeHeader(h, rate_, channels_, samples_ * 2);
  const bool ok = std::fseek(f_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, f_) == 44;
  // The file is closed even when the header failed, and f_ is cleared before the throw, so the
  // destructor does not close it again.
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!ok || !closed) throw std::runtime_error("WAV header write failed");
}

std::int64_t trimWavFile(const std::string& inPath, const std::string& outPath, std::int64_t startMs,
                         std::int64_t endMs) {
  const WavInfo info = readWavInfo(inPath);
  const std::uint64_t total = info.frames();
  auto frameAt = [&](std::int64_t ms) {
    if (ms <= 0) return std::uint64_t{0};
    return std::min<std::uint64_t>(total, static_cast<std::uint64_t>(ms) * info.sampleRate / 1000);
  };
  // The length comes from the selection's length, not from two roundings, so the written file
  // lasts exactly end - start (when the recording holds that much).
  const std::uint64_t from = frameAt(startMs);
  // A negative start counts as 0 and does not lengthen the selection: -500 to 1000 spans 1000 ms.
  const std::int64_t spanMs = std::max<std::int64_t>(0, endMs - std::max<std::int64_t>(0, startMs));
  // At 11025 Hz, 39 to 40 ms starts at frame 429 and takes 11 frames; rounding down both ends
  // would give 429 to 441, which is 12.
  const auto wanted = static_cast<std::uint64_t>(std::llround(static_cast<double>(spanMs) * info.sampleRate / 1000.0));
  const std::uint64_t to = std::min(total, from + wanted);
  // Thrown before the writer exists, so an empty selection leaves outPath untouched.
  if (to <= from) throw std::runtime_error("Empty trim selection");
  std::ifstream in(inPath, std::ios::binary);
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(info.channels) * 2;
  in.seekg(static_cast<std::streamoff>(info.dataOffset + from * frameBytes));
  // Opening the writer empties its file, so outPath must not name the input, which is still to be
  // read.
  auto writer = std::make_unique<WavWriter>(outPath, info.sampleRate, info.channels);
  // Counts single samples, not frames; they are copied in blocks of at most 32768.
  std::uint64_t left = (to - from) * info.channels;
  std::vector<std::int16_t> block(std::min<std::uint64_t>(left, 1 << 15));
  std::vector<unsigned char> raw(block.size() * 2);
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(n * 2)))
      throw std::runtime_error("WAV read failed: " + inPath);
    for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<std::int16_t>(get16(raw.data() + 2 * i));
    writer->append(std::span<const std::int16_t>(block.data(), n));
    left -= n;
  }
  // Called here so that a failed header write reaches the caller; the destructor would swallow it.
  writer->finish();
  return std::llround(static_cast<double>(to - from) * 1000.0 / info.sampleRate);
}

double pcmLevelDbfs(std::span<const std::int16_t> samples) {
  if (samples.empty()) return -160;
  double sum = 0;
  for (auto s : samples) sum += static_cast<double>(s) * s;
  // Dividing by 32768 makes full scale 1.0. A block of constant 16384 gives 0.5, about -6 dBFS.
  const double rms = std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
  // 1e-8 corresponds to -160 dB, and returning here keeps a zero out of the logarithm.
  if (rms <= 1e-8) return -160;
  return std::max(-160.0, 20 * std::log10(rms));
}

}  // namespace vantrel
