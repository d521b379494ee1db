#pragma once
// The natural voice: Piper (VITS) voice packs run by the sherpa-onnx engine, whose C library
// ("libsherpa-onnx-c-api.so") is opened at run time. Without the library or a pack it cannot
// speak and says so (false), and the read-aloud service reads with the system voice. Texts under
// 80 characters in one chunk use the engine kept loaded while items wait; longer ones are
// synthesised chunk by chunk in a worker with an engine of its own. Samples are padded, written
// as a WAV in the read-aloud private folder (created exclusively, deleted after playing) and
// played through GStreamer.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/read_aloud/read_aloud_voice.h"
#include "application/core/read_aloud/voice_pack_catalog.h"

namespace vantrel {

class AudioPlayer;

struct PiperSpeechOptions {
  std::string sink;  // a GStreamer sink ("" the desktop's output)
  std::function<std::unique_ptr<AudioPlayer>()> makePlayer;  // tests: a player of their own
  std::function<std::optional<ReadAloudVoicePackPaths>(const std::string& packId)> resolvePaths;
  std::function<bool(const std::string& packId)> isInstalled;
  // How long after the clip's own length a player that never reports its end still holds the
  // utterance.
  std::chrono::seconds completionGrace{30};
};

// The sherpa-onnx C library as the engine uses it; none when it cannot be opened.
struct SherpaOnnxApi;
const SherpaOnnxApi* sherpaOnnxApi();
// Tests and builds that fetched the library elsewhere name its file; empty: search again
// (the build's copy beside the program, then the system's).
void setSherpaOnnxLibraryPath(const std::string& path);

struct PiperGenerateJob {
  ReadAloudVoicePackPaths paths;
  std::vector<std::string> chunks;
  double rate = 1.0;
};
struct PiperGenerateResult {
  std::vector<float> samples;
  int sampleRate = 0;
};
// The worker's synthesis: its own engine, every chunk in order, freed in every case. Throws when
// the library is missing or the engine cannot be made.
PiperGenerateResult piperGenerate(const PiperGenerateJob& job);

std::unique_ptr<SpeechEngine> makePiperSpeechEngine(PiperSpeechOptions options = {});
// Installs the natural voice (with the installed packs of services/read_aloud) for the service.
void installPiperReadAloudVoice();

}  // namespace vantrel
