#pragma once
// Test pictures: a PNG of 20,000 x 20,000 grey pixels that is a few hundred kB on disk (a
// decompression bomb), a small ordinary PNG, and the process's peak memory.
#include <gio/gio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::uint32_t pngCrc(const std::string& typeAndData) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : typeAndData) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline void pngChunk(std::string& out, const std::string& type, const std::string& data) {
  auto be32 = [&out](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  out += type;
  out += data;
  be32(pngCrc(type + data));
}

// A PNG of `side` x `side` 8-bit grey pixels, all black, made without ever holding the pixels.
inline std::string greyPng(std::uint32_t side) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  for (std::uint32_t v : {side, side})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<char>((v >> s) & 0xFF));
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // depth 8, grey, deflate, no filter, no interlace
  pngChunk(png, "IHDR", ihdr);
  GZlibCompressor* z = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
  const std::vector<char> row(side + 1, 0);  // filter byte 0, then the row
  std::string idat;
  std::vector<char> buf(1 << 16);
  auto pump = [&](const char* in, gsize inSize, GConverterFlags flags) {
    for (;;) {
      gsize read = 0, written = 0;
      const GConverterResult r = g_converter_convert(G_CONVERTER(z), in, inSize, buf.data(), buf.size(), flags,
                                                     &read, &written, nullptr);
      idat.append(buf.data(), written);
      in += read;
      inSize -= read;
      if (r == G_CONVERTER_ERROR || r == G_CONVERTER_FINISHED || (inSize == 0 && written == 0)) return;
    }
  };
  for (std::uint32_t y = 0; y < side; ++y) pump(row.data(), row.size(), G_CONVERTER_NO_FLAGS);
  pump(nullptr, 0, G_CONVERTER_INPUT_AT_END);
  g_object_unref(z);
  pngChunk(png, "IDAT", idat);
  pngChunk(png, "IEND", "");
  return png;
}

inline std::filesystem::path writePng(const std::filesystem::path& file, const std::string& png) {
  std::ofstream(file, std::ios::binary) << png;
  return file;
}

// The process's peak resident memory since the last reset, in kB.
inline long peakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Starts the peak over from the present resident memory.
inline bool resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace testsupport
