/*
 * Prepares text and audio for the natural voice: it splits a text into chunks, picks a speed from
 * its length and surrounds samples with silence. Chunking trims the text, cuts it into sentences
 * and packs neighbouring ones together up to kChunkUnits. The walks use GLib's UTF-8 macros, which
 * do not validate, so callers must pass valid UTF-8.
 */
#include "application/core/read_aloud/read_aloud_piper_text.h"

#include <glib.h>

#include <cmath>

#include "application/core/common/text_trim.h"

namespace vantrel::ReadAloudPiperText {

namespace {

// A line break ends a sentence as well, and 0x2026 is the single-character ellipsis.
bool endsSentence(gunichar c) { return c == '.' || c == '!' || c == '?' || c == '\n' || c == 0x2026; }

// Pieces of at most `units` UTF-16 code units.
std::vector<std::string> cutByUnits(const std::string& s, std::size_t units) {
  std::vector<std::string> out;
  std::string piece;
  std::size_t used = 0;
  for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
    // A code point above 0xFFFF is a surrogate pair in UTF-16 and is not split: with one unit
    // left, it starts the next piece.
    const std::size_t need = g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    if (used + need > units) {
      out.push_back(piece);
      piece.clear();
      used = 0;
    }
    piece.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    used += need;
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

}  // namespace

std::size_t utf16Length(const std::string& text) {
  std::size_t n = 0;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) n += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
  return n;
}

std::vector<std::string> chunkForSynthesis(const std::string& input) {
  const std::string text = trimmedText(input);
  if (text.empty()) return {};
  if (utf16Length(text) <= kChunkUnits) return {text};
  std::vector<std::string> sentences;
  std::string current;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    current.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    if (endsSentence(g_utf8_get_char(p))) {
      std::string s = trimmedText(current);
      if (!s.empty()) sentences.push_back(std::move(s));
      current.clear();
    }
  }
  if (std::string rest = trimmedText(current); !rest.empty()) sentences.push_back(std::move(rest));
  std::vector<std::string> chunks;
  std::string chunk;
  const auto close = [&] {
    if (std::string c = trimmedText(chunk); !c.empty()) chunks.push_back(std::move(c));
    chunk.clear();
  };
  for (const auto& s : sentences) {
    const std::size_t len = utf16Length(s);
    // The open chunk is closed first to keep the reading order. A 600-unit sentence of one-unit
    // characters becomes 280, 280 and 40, and the 40 is not joined with what follows.
    if (len > kChunkUnits) {
      close();
      for (const auto& piece : cutByUnits(s, kChunkUnits))
        if (std::string c = trimmedText(piece); !c.empty()) chunks.push_back(std::move(c));
      continue;
    }
    // The 1 is the joining space. Sentences of 150, 120 and 100 units give 150+1+120=271, which
    // fits, then 271+1+100=372, so the third opens a new chunk.
    if (!chunk.empty() && utf16Length(chunk) + 1 + len > kChunkUnits) close();
    if (!chunk.empty()) chunk += ' ';
    chunk += s;
  }
  close();
  if (chunks.empty()) chunks.push_back(text);
  return chunks;
}

std::vector<float> padSamples(std::vector<float> samples, int rate) {
  if (samples.empty() || rate <= 0) return samples;
  // Clips under 0.45 seconds get the longer silence. At a rate of 22050 the limit is 9922.5
  // samples, so 8000 samples gain 4851 zeros on each side.
  const double seconds = static_cast<double>(samples.size()) < 0.45 * rate ? 0.22 : 0.14;
  const auto pad = static_cast<long>(std::lround(rate * seconds));
  if (pad <= 0) return samples;
  std::vector<float> out(static_cast<std::size_t>(pad), 0.0f);
  out.insert(out.end(), samples.begin(), samples.end());
  out.insert(out.end(), static_cast<std::size_t>(pad), 0.0f);
  return out;
}

double speedFor(const std::string& text) {
  // Surrounding blanks do not count towards the length, and the limits are inclusive: four units
  // give 0.78, five give 0.86.
  const std::size_t n = utf16Length(trimmedText(text));
  if (n <= 4) return 0.78;
  if (n <= 12) return 0.86;
  if (n <= 24) return 0.9;
  return 0.95;
}

}  // namespace vantrel::ReadAloudPiperText
