/*
 * Speaks through espeak-ng in two steps: a worker synthesises the whole utterance into a WAV file,
 * then an audio player plays that file. Each utterance has its own cancelled flag, shared with the
 * worker; stop raises it, halts the player and ends a pending wait with false. Synthesis, voice
 * listing and warm-up run in workers and hold one process-wide mutex for their whole use of the
 * library. The library is loaded and initialised once, on first need, and the outcome, good or
 * bad, is kept for the process.
 */
#include <espeak-ng/speak_lib.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>

#include "application/core/chat/voice/wav_audio.h"
#include "application/services/read_aloud/read_aloud_private_files.h"
#include "application/services/speech/speech_engine.h"
#include "application/services/voice/audio_player.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/async/worker_pool.h"
#include "platform/system/lazy_library.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// The library keeps one global synthesiser: one utterance at a time, process-wide.
std::mutex& espeakMutex() {
  static std::mutex m;
  return m;
}

// The synthesiser opens with the first utterance, not with the app: it pulls in the sound
// servers' client libraries, a tenth of the symbols a start-up bound.
struct EspeakFunctions {
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
  decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
  decltype(&espeak_Synchronize) synchronize = nullptr;
  decltype(&espeak_ListVoices) listVoices = nullptr;
};

// The lambda runs once, so a failed load is not tried again before a restart. The table is handed
// out only when all its entries were found, so callers test one pointer and not each function.
const EspeakFunctions* espeakFunctions() {
  static const EspeakFunctions* loaded = []() -> const EspeakFunctions* {
    static platform::LazyLibrary library(VANTREL_ESPEAK_SONAME);
    if (!library.load()) return nullptr;
    static EspeakFunctions f;
#define VANTREL_ESPEAK_FUNCTION(field, name) f.field = library.function<decltype(name)>(#name)
    VANTREL_ESPEAK_FUNCTION(initialize, espeak_Initialize);
    VANTREL_ESPEAK_FUNCTION(setSynthCallback, espeak_SetSynthCallback);
    VANTREL_ESPEAK_FUNCTION(setVoiceByName, espeak_SetVoiceByName);
    VANTREL_ESPEAK_FUNCTION(synth, espeak_Synth);
    VANTREL_ESPEAK_FUNCTION(synchronize, espeak_Synchronize);
    VANTREL_ESPEAK_FUNCTION(listVoices, espeak_ListVoices);
#undef VANTREL_ESPEAK_FUNCTION
    const bool complete = f.initialize && f.setSynthCallback && f.setVoiceByName && f.synth && f.synchronize && f.listVoices;
    return complete ? &f : nullptr;
  }();
  return loaded;
}

// Sample rate once initialised; 0 when the library could not start (missing, or no voice data).
int espeakSampleRate() {
  // Synchronous output makes the library hand samples to the callback rather than play them
  // itself. Without the DONT_EXIT option it would end the whole process when its voice data is
  // missing.
  static const int rate = [] {
    const EspeakFunctions* espeak = espeakFunctions();
    const int r = espeak ? espeak->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) : 0;
    return r > 0 ? r : 0;
  }();
  return rate;
}

// The job and its writer live on synthesizeToWav's stack, so they are valid only until that call
// returns.
struct SynthJob {
  WavWriter* wav;
  std::shared_ptr<std::atomic<bool>> cancelled;
};

// The library's callback: returning 0 goes on, 1 aborts the synthesis. The job travels as the user
// data of the events, and the closing call comes with null samples, which the check before append
// lets pass.
int collectSamples(short* samples, int count, espeak_EVENT* events) {
  auto* job = events ? static_cast<SynthJob*>(events->user_data) : nullptr;
  if (!job) return 0;
  if (job->cancelled->load()) return 1;
  if (samples && count > 0) job->wav->append(std::span<const std::int16_t>(samples, static_cast<std::size_t>(count)));
  return 0;
}

// Writes the text's speech to `path`; false when the library or the voice is missing, the
// synthesis failed or it was cancelled.
bool synthesizeToWav(const std::string& text, const std::string& languageTag, const std::string& path,
                     const std::shared_ptr<std::atomic<bool>>& cancelled) {
  std::lock_guard lock(espeakMutex());
  const int rate = espeakSampleRate();
  // Read after the lock is taken: a job that waited behind another utterance may have been stopped
  // meanwhile.
  if (rate == 0 || cancelled->load()) return false;
  const EspeakFunctions& espeak = *espeakFunctions();  // it started
  espeak.setSynthCallback(collectSamples);
  // Only the start of the tag counts: "hu-HU" picks the Hungarian voice, and another tag such as
  // "de-DE" gets US English.
  const char* voice = languageTag.rfind("hu", 0) == 0 ? "hu" : "en-us";
  if (espeak.setVoiceByName(voice) != EE_OK) return false;
  WavWriter wav(path, static_cast<std::uint32_t>(rate), 1);
  SynthJob job{&wav, cancelled};
  // The size counts the closing zero byte, and an end position of 0 means no end.
  const espeak_ERROR err = espeak.synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &job);
  // Waits until the library has finished, so no callback can reach job or wav once they are gone.
  espeak.synchronize();
  wav.finish();
  // Text that yields no sound at all also counts as a failure, so an empty file is not played.
  return err == EE_OK && !cancelled->load() && wav.framesWritten() > 0;
}

class EspeakSpeechEngine final : public SpeechEngine {
 public:
  explicit EspeakSpeechEngine(EspeakSpeechOptions options) : options_(std::move(options)) {}
  ~EspeakSpeechEngine() override { stop(); }

  // A new utterance stops the one before it. The result is true only when it was made, played to
  // the end if playback is on, and not stopped meanwhile.
  platform::Task<bool> speak(std::string text, std::string languageTag) override {
    stop();
    // The coroutine keeps its own pointer, because a later speak puts a new flag in cancelled_ and
    // this one must still see its own.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    const std::string path = nextWavPath();
    auto synth = [text, languageTag, path, cancelled] { return synthesizeToWav(text, languageTag, path, cancelled); };
    // The engine may go while the worker synthesises: nothing here runs after that.
    const bool made = co_await platform::guarded(life_, platform::runInWorker(std::move(synth)));
    bool spoken = made && !cancelled->load();
    if (spoken && options_.playback) spoken = co_await play(path, cancelled);
    // The file was created before the synthesis, so it is removed after a failure too; a set
    // keepWavDir leaves it in place.
    if (options_.keepWavDir.empty()) {
      std::error_code ec;
      fs::remove(path, ec);
    }
    co_return spoken && !cancelled->load();
  }

  // The flag goes up first so the worker gives up at its next callback. Stopping the player may
  // already end the wait through its state callback; the lines after it settle a wait that is
  // still open.
  void stop() override {
    if (cancelled_) cancelled_->store(true);
    if (player_) player_->stop();
    if (playing_) playing_->complete(false);
    playing_.reset();
  }

  // The installed espeak-ng voices by name, with their first language, sorted by name.
  platform::Task<std::vector<ReadAloudVoiceOption>> listVoices() override {
    auto work = platform::runInWorker([] {
      std::vector<ReadAloudVoiceOption> out;
      std::lock_guard lock(espeakMutex());
      if (espeakSampleRate() == 0) return out;
      // The list ends with a null pointer and belongs to the library, so the strings are copied
      // while the lock is held.
      const espeak_VOICE** voices = espeakFunctions()->listVoices(nullptr);
      for (int i = 0; voices && voices[i]; ++i) {
        const espeak_VOICE* v = voices[i];
        if (!v->name || !*v->name) continue;
        std::optional<std::string> locale;
        // languages: a priority byte, then a NUL-terminated name.
        if (v->languages && v->languages[0] && v->languages[1]) locale = std::string(v->languages + 1);
        out.push_back({v->name, v->name, locale});
      }
      std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
      return out;
    });
    co_return co_await std::move(work);
  }

  // Takes the cost of loading and initialising ahead of the first utterance.
  platform::Task<bool> warmUp() override {
    co_return co_await platform::runInWorker([] {
      std::lock_guard lock(espeakMutex());
      return espeakSampleRate() > 0;
    });
  }

 private:
  // In the read-aloud private folder, made exclusively under a name no other utterance has (a
  // test's kept folder numbers them in order instead).
  std::string nextWavPath() {
    static std::atomic<int> serial{0};
    if (options_.keepWavDir.empty()) {
      const fs::path p = ReadAloudPrivateFiles::newPath("vnx_speech_", ".wav");
      ::close(ReadAloudPrivateFiles::createExclusive(p));
      return p.string();
    }
    // The process id keeps two processes sharing the folder apart: the second file of process 4242
    // is "vnx_speech_4242_2.wav".
    const std::string name = "vnx_speech_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".wav";
    return (fs::path(options_.keepWavDir) / name).string();
  }

  platform::Task<bool> play(const std::string& path, std::shared_ptr<std::atomic<bool>> cancelled) {
    if (!player_) {
      player_ = makeAudioPlayer(options_.sink);
      // The callback is set once for the player's life, so it looks up the wait that is open when
      // it runs. Clearing that wait makes a repeated report harmless.
      player_->onState([this](AudioPlayerState s) {
        if (!playing_) return;
        if (s == AudioPlayerState::completed) playing_->complete(true);
        else if (s == AudioPlayerState::stopped) playing_->complete(false);
        else return;
        playing_.reset();
      });
    }
    if (cancelled->load()) co_return false;
    // The wait is in place before the player starts, so an end reported during the play call is
    // not lost.
    playing_ = std::make_shared<platform::Completer<bool>>();
    auto done = playing_->task();
    player_->play(path, 0);
    co_return co_await platform::guarded(life_, std::move(done));
  }

  EspeakSpeechOptions options_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::unique_ptr<AudioPlayer> player_;
  std::shared_ptr<platform::Completer<bool>> playing_;
  platform::Lifetime life_;
};

}  // namespace

std::unique_ptr<SpeechEngine> makeEspeakSpeechEngine(EspeakSpeechOptions options) {
  return std::make_unique<EspeakSpeechEngine>(std::move(options));
}

void installEspeakReadAloudVoice() {
  setReadAloudVoice([] { return makeEspeakSpeechEngine(); });
}

}  // namespace vantrel
