#pragma once
// How a text reaches the natural voice: cut into chunks of at most 280 characters at sentence
// ends, spoken a little slower the shorter it is, and padded with silence so the first and last
// sounds are not clipped. Lengths are counted in UTF-16 code units. Pure rules.
#include <string>
#include <vector>

namespace vantrel::ReadAloudPiperText {

inline constexpr std::size_t kChunkUnits = 280;
// Texts shorter than this, in one chunk, are synthesised with the kept engine.
inline constexpr std::size_t kKeptEngineUnits = 80;

std::size_t utf16Length(const std::string& text);
std::vector<std::string> chunkForSynthesis(const std::string& text);
std::vector<float> padSamples(std::vector<float> samples, int sampleRate);
double speedFor(const std::string& text);

}  // namespace vantrel::ReadAloudPiperText
