#include "application/core/read_aloud/read_aloud_service.h"

#include <glib.h>

#include <algorithm>

#include "application/core/shell/app_notices.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

ReadAloudVoice& installedVoice() {
  static ReadAloudVoice make;
  return make;
}

// Without an installed voice nothing can be spoken: every item fails as an unavailable voice does.
class NoVoice : public SpeechEngine {
 public:
  platform::Task<bool> speak(std::string, std::string) override { co_return false; }
  void stop() override {}
  platform::Task<bool> warmUp() override { co_return false; }
};

// The text's first 48 characters for the debug line.
std::string logExcerpt(const std::string& text) {
  if (g_utf8_strlen(text.c_str(), -1) <= 48) return text;
  const char* end = g_utf8_offset_to_pointer(text.c_str(), 48);
  return std::string(text.c_str(), end) + "…";
}

}  // namespace

void setReadAloudVoice(ReadAloudVoice make) { installedVoice() = std::move(make); }
const ReadAloudVoice& readAloudVoice() { return installedVoice(); }

ReadAloudState ReadAloudService::build() {
  ref().onDispose([this] {
    haltPlayback();
    engine_.reset();
  });
  return {};
}

SpeechEngine& ReadAloudService::engine() {
  if (!engine_) engine_ = installedVoice() ? installedVoice()() : std::make_unique<NoVoice>();
  return *engine_;
}

platform::Task<void> ReadAloudService::appendSequential(std::vector<ReadAloudSpeechItem> items) {
  int added = 0;
  for (auto& item : items) {
    if (item.id == state().currentMessageId) continue;
    if (std::any_of(queue_.begin(), queue_.end(), [&](const auto& q) { return q.id == item.id; })) continue;
    queue_.push_back(std::move(item));
    ++added;
  }
  if (added == 0) co_return;
  setState({state().isSpeaking, state().currentMessageId, static_cast<int>(queue_.size())});
  if (draining_) co_return;  // the running loop takes them
  if (!state().isSpeaking) setState({true, state().currentMessageId, state().queueLength});
  co_await drainQueue();
}

platform::Task<void> ReadAloudService::replaceQueue(std::vector<ReadAloudSpeechItem> items) {
  if (items.empty()) co_return;
  lastSpokenSenderId_.reset();
  // The speaking id stays until the first new body replaces it.
  haltPlayback();
  publishIdle(false);
  for (auto& item : items) queue_.push_back(std::move(item));
  setState({state().isSpeaking, state().currentMessageId, static_cast<int>(queue_.size())});
  co_await drainQueue();
}

void ReadAloudService::stop(bool deferConsumerUpdates) {
  haltPlayback();
  if (!deferConsumerUpdates) {
    publishIdle(true);
    return;
  }
  platform::state::addPostFrameCallback([this] { publishIdle(true); },
                                        [life = life_.token()] { return !life.expired(); });
}

platform::Task<bool> ReadAloudService::warmUp() {
  auto ready = engine().warmUp();
  co_return co_await platform::guarded(life_, std::move(ready));
}

void ReadAloudService::haltPlayback() {
  ++generation_;
  queue_.clear();
  lastSpokenSenderId_.reset();
  if (engine_) engine_->stop();
}

void ReadAloudService::publishIdle(bool clearSpeakingId) {
  if (!mounted()) return;
  if (clearSpeakingId) setSpeakingId(std::nullopt);
  setState({false, std::nullopt, 0});
}

void ReadAloudService::setSpeakingId(std::optional<std::string> id) {
  if (!mounted()) return;
  platform::state::notifierOf(ref().container(), readAloudSpeakingMessageIdProvider).set(std::move(id));
}

void ReadAloudService::showUnavailableToast() {
  const std::int64_t now = g_get_monotonic_time();
  if (lastToastUs_ && now - *lastToastUs_ < 8'000'000) return;
  lastToastUs_ = now;
  const bool hu = AppLocalizations::of().isHungarian();
  showAppNotice(nullptr,
                hu ? "Felolvasás nem elérhető — ellenőrizd a Szövegfelolvasást az Android beállításokban"
                   : "Read-aloud unavailable — check Text-to-speech in Android settings",
                AppNoticeKind::error);
}

platform::Task<void> ReadAloudService::drainQueue() {
  if (draining_) {
    drainRequested_ = true;
    co_return;
  }
  draining_ = true;
  drainRequested_ = false;
  const int generation = ++generation_;
  try {
    // A failed warm-up does not stop the drain: speaking the item decides.
    auto warm = engine().warmUp();
    (void)co_await platform::guarded(life_, std::move(warm));
    while (!queue_.empty() && generation == generation_) {
      ReadAloudSpeechItem item = queue_.front();
      queue_.erase(queue_.begin());
      if (!item.isIntro) setSpeakingId(item.id);
      setState({true, item.isIntro ? state().currentMessageId : std::optional(item.id), static_cast<int>(queue_.size())});
      g_debug("VantrelReadAloud speak lang=%s \"%s\"", item.languageTag.c_str(), logExcerpt(item.text).c_str());
      auto speaking = engine().speak(item.text, item.languageTag);
      const bool spoken = co_await platform::guarded(life_, std::move(speaking));
      if (generation != generation_) break;
      if (!spoken) {
        g_debug("VantrelReadAloud speak failed for %s", item.id.c_str());
        showUnavailableToast();
        break;
      }
      if (!item.isIntro) lastSpokenSenderId_ = item.senderId;
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    g_debug("VantrelReadAloud drain failed: %s", e.what());
    if (generation == generation_) showUnavailableToast();
  }
  draining_ = false;
  if (generation == generation_) publishIdle(true);
  if (drainRequested_ || (!queue_.empty() && generation != generation_)) {
    drainRequested_ = false;
    if (!queue_.empty()) drainQueue().detach();
  }
}

void ReadAloudSettingsNotifier::setAutoEnabled(bool on) {
  auto next = state();
  next.autoEnabled = on;
  setState(next);
  platform::prefs::Preferences::instance().setBool("read_aloud_auto_enabled", on);
}

void ReadAloudSettingsNotifier::setEnabled(bool on) {
  auto next = state();
  next.enabled = on;
  setState(next);
  platform::prefs::Preferences::instance().setBool("read_aloud_enabled", on);
}

void ReadAloudSettingsNotifier::setShowChatIcon(bool on) {
  auto next = state();
  next.showChatIcon = on;
  setState(next);
  platform::prefs::Preferences::instance().setBool("read_aloud_show_chat_icon", on);
}

void ReadAloudSettingsNotifier::setFlag(bool ReadAloudPrefs::*field, const char* key, bool on) {
  auto next = state();
  next.*field = on;
  setState(next);
  platform::prefs::Preferences::instance().setBool(key, on);
}

void ReadAloudSettingsNotifier::setLanguageMode(ReadAloudLanguageMode mode) {
  auto next = state();
  next.languageMode = readAloudLanguageModeName(mode);
  setState(next);
  platform::prefs::Preferences::instance().setString("read_aloud_language_mode", *next.languageMode);
}

void ReadAloudSettingsNotifier::setSlangNormalize(bool on) {
  setFlag(&ReadAloudPrefs::slangNormalize, "read_aloud_slang_normalize", on);
}

void ReadAloudSettingsNotifier::setHuAccentRestore(bool on) {
  setFlag(&ReadAloudPrefs::huAccentRestore, "read_aloud_hu_accent_restore", on);
}

void ReadAloudSettingsNotifier::setIntroduceSender(bool on) {
  setFlag(&ReadAloudPrefs::introduceSender, "read_aloud_introduce_sender", on);
}

void ReadAloudSettingsNotifier::setOpponentOnly(bool on) {
  setFlag(&ReadAloudPrefs::opponentOnly, "read_aloud_opponent_only", on);
}

void ReadAloudSettingsNotifier::setShowSpeakingHighlight(bool on) {
  setFlag(&ReadAloudPrefs::showSpeakingHighlight, "read_aloud_show_speaking_highlight", on);
}

void ReadAloudSettingsNotifier::setVoiceId(const std::optional<std::string>& id) {
  auto next = state();
  next.voiceId = id && !id->empty() ? id : std::nullopt;
  setState(next);
  auto& prefs = platform::prefs::Preferences::instance();
  if (next.voiceId)
    prefs.setString("read_aloud_voice_id", *next.voiceId);
  else
    prefs.remove("read_aloud_voice_id");
}

void ReadAloudSettingsNotifier::setEngineMode(ReadAloudEngineMode mode) {
  auto next = state();
  next.engineMode = readAloudEngineModeName(mode);
  setState(next);
  platform::prefs::Preferences::instance().setString("read_aloud_engine_mode", next.engineMode);
}

void ReadAloudSettingsNotifier::setPiperGender(PiperVoiceGender gender) {
  auto next = state();
  next.piperGender = gender;
  setState(next);
  platform::prefs::Preferences::instance().setString("read_aloud_piper_gender",
                                                     gender == PiperVoiceGender::male ? "male" : "female");
}

const platform::state::NotifierProvider<ReadAloudService> readAloudServiceProvider({.name = "readAloudService"});
const platform::state::NotifierProvider<SpeakingMessageIdNotifier> readAloudSpeakingMessageIdProvider(
    {.name = "readAloudSpeakingMessageId"});
const platform::state::NotifierProvider<ReadAloudSettingsNotifier> readAloudSettingsProvider({.name = "readAloudSettings"});

}  // namespace vantrel
