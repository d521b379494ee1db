/*
 * Speaks text with an installed voice pack through the sherpa-onnx C library, opened at run time.
 * speakAs picks the pack, has its engine loaded, synthesises, pads the samples, writes them to a
 * WAV file and plays it, with the heavy steps in workers. generation_ ties this together: stop and
 * a new utterance raise it, and a step that resumes to a different number gives up. One engine is
 * kept for short texts, while longer ones build their own in piperGenerate. The library's entry
 * points are shared by the process behind a mutex.
 */
#include "application/services/speech/piper_speech_engine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "application/core/read_aloud/read_aloud_piper_text.h"
#include "application/services/read_aloud/read_aloud_private_files.h"
#include "application/services/read_aloud/voice_pack_service.h"
#include "application/services/voice/audio_player.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace fs = std::filesystem;

// The engine's configuration is passed as a zeroed block with only the VITS model's fields at
// its start: the library fills every field left zero with its default (one thread on the CPU,
// one sentence per batch, silence scale 0.2), so later versions that add model families behind
// these fields read zeros, never past the block.
struct SherpaVitsConfig {
  // These fields are copied as raw bytes to the start of the block, so their order and types must
  // match the library's own struct exactly; a field moved here would make it read the wrong
  // pointer.
  const char* model;
  const char* lexicon;
  const char* tokens;
  const char* dataDir;
  float noiseScale;
  float noiseScaleW;
  float lengthScale;
  const char* dictDir;
};
// Laid out like the library's result struct, with n counting floats. The memory is the library's
// and goes back through destroyAudio.
struct SherpaGeneratedAudio {
  const float* samples;
  std::int32_t n;
  std::int32_t sampleRate;
};

// dlsym checks no types, so these signatures have to agree with the library by hand.
struct SherpaOnnxApi {
  void* (*create)(const void* config) = nullptr;
  void (*destroy)(const void* tts) = nullptr;
  const SherpaGeneratedAudio* (*generate)(const void* tts, const char* text, std::int32_t sid, float speed) = nullptr;
  void (*destroyAudio)(const SherpaGeneratedAudio* audio) = nullptr;
};

namespace {

constexpr const char* kSoname = "libsherpa-onnx-c-api.so";

// Guards the three statics below: path override, loaded table and tried mark. As function statics
// they are built on first use, whatever the start-up order.
std::mutex& libraryMutex() {
  static std::mutex m;
  return m;
}
std::string& libraryPathOverride() {
  static std::string p;
  return p;
}
const SherpaOnnxApi*& loadedApi() {
  static const SherpaOnnxApi* api = nullptr;
  return api;
}
// Tells "not tried yet" from "tried and failed", which a null table alone cannot, so a missing
// library is not searched for at each utterance.
bool& loadTried() {
  static bool tried = false;
  return tried;
}

// Runs with libraryMutex held by sherpaOnnxApi. A set override is the only candidate, with no
// fallback; otherwise the copy beside the assets comes before the system's search path.
const SherpaOnnxApi* openLibrary() {
  std::vector<std::string> candidates;
  if (!libraryPathOverride().empty()) candidates.push_back(libraryPathOverride());
  else {
    // An assets root of "/opt/app/assets" leads to "/opt/app/lib/sherpa-onnx/" plus the library
    // name.
    if (!brennic_ui::assetsRoot().empty())
      candidates.push_back((fs::path(brennic_ui::assetsRoot()).parent_path() / "lib/sherpa-onnx" / kSoname).string());
    candidates.emplace_back(kSoname);
  }
  for (const auto& c : candidates) {
    // RTLD_NOW makes a missing dependency fail here, where the next candidate can be tried, and
    // not in the middle of speech. RTLD_LOCAL keeps the library's symbols from being used to
    // resolve those of others.
    void* h = ::dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) continue;
    static SherpaOnnxApi api;
    api.create = reinterpret_cast<decltype(api.create)>(::dlsym(h, "SherpaOnnxCreateOfflineTts"));
    api.destroy = reinterpret_cast<decltype(api.destroy)>(::dlsym(h, "SherpaOnnxDestroyOfflineTts"));
    api.generate = reinterpret_cast<decltype(api.generate)>(::dlsym(h, "SherpaOnnxOfflineTtsGenerate"));
    api.destroyAudio = reinterpret_cast<decltype(api.destroyAudio)>(::dlsym(h, "SherpaOnnxDestroyOfflineTtsGeneratedAudio"));
    if (api.create && api.destroy && api.generate && api.destroyAudio) return &api;
    g_debug("VantrelReadAloudPiper %s lacks the offline TTS entry points", c.c_str());
  }
  g_debug("VantrelReadAloudPiper %s not found: the natural voice cannot speak", kSoname);
  return nullptr;
}

// A created engine, freed when the last holder lets go.
class PiperEngine {
 public:
  PiperEngine(const SherpaOnnxApi* api, const ReadAloudVoicePackPaths& paths) : api_(api) {
    // Named strings, because the config holds bare pointers into them and they must last until
    // create returns.
    const std::string model = paths.modelPath.string(), tokens = paths.tokensPath.string(), data = paths.dataDir.string();
    // Static per thread, so 16 KiB stay off the worker's stack and two threads can each build an
    // engine. A later engine on the same thread reuses the block, so it is zeroed each time.
    alignas(16) static thread_local unsigned char block[16384];
    std::memset(block, 0, sizeof block);
    SherpaVitsConfig vits{model.c_str(), "", tokens.c_str(), data.c_str(), 0.667f, 0.8f, 1.0f, ""};
    std::memcpy(block, &vits, sizeof vits);
    tts_ = api_->create(block);
    // The destructor does not run when a constructor throws; with tts_ null there is nothing to
    // free.
    if (!tts_) throw std::runtime_error("the engine refused the voice pack " + model);
  }
  ~PiperEngine() {
    if (tts_) api_->destroy(tts_);
  }
  PiperEngine(const PiperEngine&) = delete;
  PiperEngine& operator=(const PiperEngine&) = delete;

  // Samples and rate of one text; empty when the engine gave none.
  PiperGenerateResult generate(const std::string& text, double rate) {
    // One text at a time for each engine: a worker still busy with a stopped utterance may share
    // the kept engine with the next one.
    std::lock_guard lock(mutex_);
    PiperGenerateResult r;
    const SherpaGeneratedAudio* audio = api_->generate(tts_, text.c_str(), 0, static_cast<float>(rate));
    if (!audio) return r;
    if (audio->samples && audio->n > 0) r.samples.assign(audio->samples, audio->samples + audio->n);
    r.sampleRate = audio->sampleRate;
    // Comes after the samples are copied and the rate is read, as both lie in the library's
    // memory.
    api_->destroyAudio(audio);
    return r;
  }

 private:
  const SherpaOnnxApi* api_;
  void* tts_ = nullptr;
  std::mutex mutex_;
};

// 16-bit mono PCM into a new file (exclusive, 0600).
void writeWav(const fs::path& path, const std::vector<float>& samples, int rate) {
  const int fd = ReadAloudPrivateFiles::createExclusive(path);
  std::string bytes;
  // Writes the lowest byte first whatever the machine's own order, as WAV requires: 16 becomes 10
  // 00 00 00 in hex.
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&](std::uint16_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  };
  // Two bytes a sample. The RIFF size counts all that follows its first 8 bytes, 36 of header plus
  // the data: 22050 samples are 44100 data bytes and a size of 44136.
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  bytes += "RIFF";
  u32(36 + dataBytes);
  bytes += "WAVEfmt ";
  // The format chunk: 16 bytes long, format 1 for PCM, one channel, the rate, bytes per second,
  // bytes per frame and bits per sample. A rate of 22050 gives 44100 bytes per second.
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  bytes += "data";
  u32(dataBytes);
  bytes.reserve(bytes.size() + dataBytes);
  for (float s : samples) {
    // Clamped before scaling, since 1.2 would become about 39320 and wrap to a negative sample; it
    // becomes 32767 instead. The cast through a signed type keeps the two's complement bits of
    // negative values.
    const float c = std::clamp(s, -1.0f, 1.0f);
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that fails or takes nothing also removes the partial file before it throws.
    if (n <= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      throw std::runtime_error("could not write the speech file");
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

class PiperSpeechEngine final : public SpeechEngine {
 public:
  // Fills in the real lookups where the options leave them empty, so later calls need no test.
  explicit PiperSpeechEngine(PiperSpeechOptions options) : options_(std::move(options)) {
    if (!options_.resolvePaths) options_.resolvePaths = resolveVoicePackPaths;
    if (!options_.isInstalled) options_.isInstalled = isVoicePackInstalled;
  }
  ~PiperSpeechEngine() override { stop(); }

  platform::Task<bool> speak(std::string text, std::string tag) override {
    return speakAs(std::move(text), std::move(tag), PiperVoiceGender::female);
  }

  // True only when the clip ran to its end, or to its time limit, and no stop or newer utterance
  // came in between. A missing pack, blank text or a failed step gives false, not an exception.
  platform::Task<bool> speakAs(std::string text, std::string tag, PiperVoiceGender gender) override {
    const auto* pack = ReadAloudVoiceCatalog::resolveInstalledPack(tag, gender, options_.isInstalled);
    if (!pack) co_return false;
    auto loading = loadModel(pack->id);
    // kept_ is tested as well, because releaseIdleEngine can drop the engine before this coroutine
    // resumes.
    if (!co_await platform::guarded(life_, std::move(loading)) || !kept_) co_return false;
    const int generation = ++generation_;
    const std::string trimmed = trimmedCopy(text);
    if (trimmed.empty()) co_return false;
    fs::path wav;
    std::uint64_t clipMs = 0;
    try {
      auto synth = synthesize(trimmed, ReadAloudPiperText::speedFor(trimmed));
      PiperGenerateResult r = co_await platform::guarded(life_, std::move(synth));
      if (r.samples.empty() || r.sampleRate < 1 || generation != generation_) co_return false;
      // Taken before the padding, so it is the length of the speech alone: 33075 samples at 22050
      // are 1500 ms. Multiplying first keeps the fraction of a second.
      clipMs = r.samples.size() * 1000 / static_cast<std::size_t>(r.sampleRate);
      r.samples = ReadAloudPiperText::padSamples(std::move(r.samples), r.sampleRate);
      // This only picks a name; writeWav creates the file. Until here wav is empty, which tells
      // the handler below that there is nothing to remove.
      wav = ReadAloudPrivateFiles::newPath("read_aloud_", ".wav");
      // Shared so that the samples move into the worker's closure without a copy.
      auto samples = std::make_shared<std::vector<float>>(std::move(r.samples));
      const int rate = r.sampleRate;
      auto writing = platform::runInWorker([wav, samples, rate] { writeWav(wav, *samples, rate); });
      co_await platform::guarded(life_, std::move(writing));
      if (generation != generation_) {
        removeQuietly(wav);
        co_return false;
      }
    } catch (const platform::OwnerGone&) {
      // The engine object is gone, so no member may be touched on the way out.
      throw;
    } catch (const std::exception& e) {
      g_debug("VantrelReadAloudPiper speak failed: %s", e.what());
      if (!wav.empty()) removeQuietly(wav);
      co_return false;
    }
    const bool played = co_await play(wav, clipMs, generation);
    // Removed only after play has returned, since the player was given the path and not the data.
    removeQuietly(wav);
    co_return played && generation == generation_;
  }

  // The number goes up first, so a coroutine resumed by the steps below already sees itself
  // outdated. The wait is settled and cleared before the player stops, so a late report from it
  // finds nothing to complete.
  void stop() override {
    ++generation_;
    if (waiting_) waiting_->complete(false);
    waiting_.reset();
    limit_.cancel();
    if (player_) player_->stop();
  }

  platform::Task<bool> warmUp() override { return warmUpFor("hu-HU", PiperVoiceGender::female); }

  // Picks the pack just as speakAs does, so the engine loaded here is the one a later utterance
  // with the same tag and gender finds.
  platform::Task<bool> warmUpFor(std::string tag, PiperVoiceGender gender) override {
    const auto* pack = ReadAloudVoiceCatalog::resolveInstalledPack(tag, gender, options_.isInstalled);
    if (!pack) co_return false;
    auto loading = loadModel(pack->id);
    co_return co_await platform::guarded(life_, std::move(loading));
  }

  // Drops this object's hold only. A worker that is still generating has its own pointer, and the
  // engine is freed when that one goes.
  void releaseIdleEngine() override {
    kept_.reset();
    keptId_.clear();
    keptPaths_.reset();
  }

 private:
  static std::string trimmedCopy(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    // For "  hi \n" the first kept index is 2 and the last is 3, so two characters are taken.
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  }
  static void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
  }

  // One engine is kept: another pack replaces it. The load runs in a worker.
  platform::Task<bool> loadModel(std::string packId) {
    // The common case: the same pack again costs no worker and no load.
    if (kept_ && keptId_ == packId) co_return true;
    const auto paths = options_.resolvePaths(packId);
    if (!paths) co_return false;
    // The old engine is let go before the new one is built, so two models need not be in memory
    // together.
    releaseIdleEngine();
    try {
      // The paths are copied into the closure. A throw in the worker comes out at the co_await
      // below and ends in the handler.
      auto making = platform::runInWorker([p = *paths]() -> std::shared_ptr<PiperEngine> {
        const SherpaOnnxApi* api = sherpaOnnxApi();
        if (!api) throw std::runtime_error("libsherpa-onnx-c-api.so is not available");
        return std::make_shared<PiperEngine>(api, p);
      });
      kept_ = co_await platform::guarded(life_, std::move(making));
      keptId_ = packId;
      keptPaths_ = *paths;
      g_debug("VantrelReadAloudPiper loaded %s", packId.c_str());
      co_return true;
    } catch (const platform::OwnerGone&) {
      throw;
    } catch (const std::exception& e) {
      g_debug("VantrelReadAloudPiper load failed %s: %s", packId.c_str(), e.what());
      // Clears pointer, id and paths together, so no id is left without its engine.
      releaseIdleEngine();
      co_return false;
    }
  }

  // Needs a successful loadModel before it, because both routes use what that left behind: the
  // kept paths or the kept engine.
  platform::Task<PiperGenerateResult> synthesize(std::string text, double rate) {
    auto chunks = ReadAloudPiperText::chunkForSynthesis(text);
    if (chunks.empty()) co_return PiperGenerateResult{};
    // A long text, or one cut into several chunks, gets an engine of its own, freed when the job
    // ends. The kept engine's lock is then not held through a long synthesis, and a short text can
    // use it meanwhile.
    if (ReadAloudPiperText::utf16Length(text) >= ReadAloudPiperText::kKeptEngineUnits || chunks.size() > 1) {
      g_debug("VantrelReadAloudPiper generate off-UI chars=%zu chunks=%zu", ReadAloudPiperText::utf16Length(text),
              chunks.size());
      PiperGenerateJob job{*keptPaths_, std::move(chunks), rate};
      auto work = platform::runInWorker([job = std::move(job)] { return piperGenerate(job); });
      co_return co_await std::move(work);
    }
    // A copy of the pointer keeps the engine alive for the worker even if another pack replaces it
    // or this object goes.
    auto engine = kept_;
    std::string chunk = chunks.front();
    auto work = platform::runInWorker([engine, chunk, rate] {
      PiperGenerateResult r = engine->generate(chunk, rate);
      if (r.samples.empty() || r.sampleRate <= 0) return PiperGenerateResult{};
      return r;
    });
    co_return co_await std::move(work);
  }

  platform::Task<bool> play(fs::path wav, std::uint64_t clipMs, int generation) {
    if (!player_) {
      player_ = options_.makePlayer ? options_.makePlayer() : makeAudioPlayer(options_.sink);
      player_->onState([this](AudioPlayerState s) {
        // Other states are ignored on purpose of order: play itself stops the player after opening
        // the new wait, and a stopped report from that must not end it.
        if (s == AudioPlayerState::completed && waiting_) {
          waiting_->complete(true);
          waiting_.reset();
          limit_.cancel();
        }
      });
    }
    if (generation != generation_) co_return false;
    if (waiting_) waiting_->complete(false);  // a newer utterance ends the older one's wait
    waiting_ = std::make_shared<platform::Completer<bool>>();
    // Taken before the player starts, so an end reported at once still reaches this wait.
    auto done = waiting_->task();
    // A player that never reports its end still lets the item go: the clip's length plus grace.
    const auto limit = std::chrono::milliseconds((clipMs + 999) / 1000 * 1000) + options_.completionGrace;
    // The length is rounded up to whole seconds: 1500 ms becomes 2000 ms plus the grace. The timer
    // holds its own wait weakly, so a late one cannot complete a newer utterance's, and running
    // out counts as played.
    limit_ = platform::Timer::once(limit, [w = std::weak_ptr<platform::Completer<bool>>(waiting_)] {
      if (auto c = w.lock()) c->complete(true);
    });
    player_->stop();
    player_->play(wav.string(), 0);
    co_return co_await platform::guarded(life_, std::move(done));
  }

  PiperSpeechOptions options_;
  std::shared_ptr<PiperEngine> kept_;
  std::string keptId_;
  std::optional<ReadAloudVoicePackPaths> keptPaths_;
  int generation_ = 0;
  std::unique_ptr<AudioPlayer> player_;
  std::shared_ptr<platform::Completer<bool>> waiting_;
  platform::Timer limit_;
  platform::Lifetime life_;
};

}  // namespace

// The lock is held during the load, so two workers arriving together open the library once and the
// second gets the first one's result.
const SherpaOnnxApi* sherpaOnnxApi() {
  std::lock_guard lock(libraryMutex());
  if (!loadTried()) {
    loadTried() = true;
    loadedApi() = openLibrary();
  }
  return loadedApi();
}

// Forgets the earlier outcome, so the next use searches again; an empty path brings back the usual
// places.
void setSherpaOnnxLibraryPath(const std::string& path) {
  std::lock_guard lock(libraryMutex());
  libraryPathOverride() = path;
  loadTried() = false;
  loadedApi() = nullptr;
}

// Builds an engine for this job alone and joins the chunks' samples in order. Blank chunks and
// chunks that yield nothing are left out, so three chunks with a silent middle one give the first
// and third back to back. The result is empty only when no chunk gave sound; a missing library or
// a refused pack throws.
PiperGenerateResult piperGenerate(const PiperGenerateJob& job) {
  const SherpaOnnxApi* api = sherpaOnnxApi();
  if (!api) throw std::runtime_error("libsherpa-onnx-c-api.so is not available");
  PiperEngine engine(api, job.paths);  // freed on every way out
  PiperGenerateResult out;
  for (const auto& chunk : job.chunks) {
    if (chunk.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    PiperGenerateResult r = engine.generate(chunk, job.rate);
    if (r.samples.empty() || r.sampleRate < 1) continue;
    out.samples.insert(out.samples.end(), r.samples.begin(), r.samples.end());
    out.sampleRate = r.sampleRate;
  }
  if (out.samples.empty() || out.sampleRate <= 0) return {};
  return out;
}

std::unique_ptr<SpeechEngine> makePiperSpeechEngine(PiperSpeechOptions options) {
  return std::make_unique<PiperSpeechEngine>(std::move(options));
}

// Hands over the installed check next to the factory, so the receiver can ask about a pack without
// building an engine.
void installPiperReadAloudVoice() {
  setReadAloudNaturalVoice({[] { return makePiperSpeechEngine(); }, isVoicePackInstalled});
}

}  // namespace vantrel
