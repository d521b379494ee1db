/*
 * Reads queued items aloud one after another, choosing the natural or the system voice for each,
 * and publishes what is being spoken. Appending or replacing items leads into drainQueue, where
 * draining_ admits a single loop that hands each item to speakItem. Halting and each new loop
 * raise generation_; a coroutine compares its copy after an await and gives up its work when the
 * number has moved on. The engines come from installed factories and are made on first use. The
 * settings setters at the end update the state and the stored preferences.
 */
#include "application/core/read_aloud/read_aloud_service.h"

#include <glib.h>

#include <algorithm>
#include <utility>

#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/read_aloud/hu_accent_restore.h"
#include "application/core/read_aloud/voice_pack_catalog.h"
#include "application/core/shell/app_notices.h"
#include "application/l10n/app_localizations.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"

namespace vantrel {

namespace {

// The slot is a function-local static, so it is constructed on first use and can be filled from
// another file's static initialiser.
ReadAloudVoice& installedVoice() {
  static ReadAloudVoice make;
  return make;
}

ReadAloudNaturalVoice& installedNaturalVoice() {
  static ReadAloudNaturalVoice voice;
  return voice;
}

// Without an installed voice nothing can be spoken: every item fails as an unavailable voice does.
class NoVoice : public SpeechEngine {
 public:
  platform::Task<bool> speak(std::string, std::string) override { co_return false; }
  void stop() override {}
  platform::Task<bool> warmUp() override { co_return false; }
};


}  // namespace

// The previous factory is returned so a caller can put it back. An engine the service has already
// made is kept, so install the factory before the first speech or warm-up.
ReadAloudVoice setReadAloudVoice(ReadAloudVoice make) { return std::exchange(installedVoice(), std::move(make)); }
ReadAloudNaturalVoice setReadAloudNaturalVoice(ReadAloudNaturalVoice voice) {
  return std::exchange(installedNaturalVoice(), std::move(voice));
}

ReadAloudState ReadAloudService::build() {
  ref().onDispose([this] {
    // Halting comes before the engines are destroyed: it stops them and outdates the generation a
    // suspended loop holds.
    haltPlayback();
    system_.reset();
    natural_.reset();
  });
  return {};
}

SpeechEngine& ReadAloudService::system() {
  // With no factory installed, NoVoice stands in, so callers get a usable reference and see an
  // ordinary failed speech.
  if (!system_) system_ = installedVoice() ? installedVoice()() : std::make_unique<NoVoice>();
  return *system_;
}

SpeechEngine* ReadAloudService::natural() {
  if (!naturalMade_) {
    // The attempt is remembered, not just its result: a factory that returned null is not called
    // again, and null tells callers to use the system voice.
    naturalMade_ = true;
    if (installedNaturalVoice().make) natural_ = installedNaturalVoice().make();
  }
  return natural_.get();
}

PiperVoiceGender ReadAloudService::genderFor(const ReadAloudSpeechItem& item) {
  auto& c = ref().container();
  const PiperVoiceGender preferred = c.read(readAloudSettingsProvider).piperGender;
  const auto& signedIn = c.read(signedInUserInputProvider);
  const std::string me = signedIn ? signedIn->id : std::string();
  // Without a signed-in user there is nobody to compare the sender with, so the setting decides
  // alone.
  if (me.empty()) return preferred;
  const auto mine = c.read(userByIdProvider(me));
  const auto sender = item.senderId.empty() ? std::optional<AppUser>() : c.read(userByIdProvider(item.senderId));
  return ReadAloudVoiceCatalog::resolvePiperGenderForSender(preferred, me, mine ? mine->voiceSex : std::nullopt,
                                                            item.senderId, sender ? sender->voiceSex : std::nullopt);
}

// Warm-up has no item to take a language from, so the tag is worked out from the stored mode and
// the app's language.
std::string ReadAloudService::userLanguageTag() {
  const auto mode = readAloudLanguageModeFromStorage(ref().container().read(readAloudSettingsProvider).languageMode);
  return resolveReadAloudLanguageTag(AppLocalizations::of().isHungarian() ? "hu" : "en", mode, "");
}

// The natural voice through an installed pack; without one (or without the engine) the system
// voice speaks, after a toast that says so.
platform::Task<bool> ReadAloudService::speakItem(ReadAloudSpeechItem item) {
  const PiperVoiceGender gender = genderFor(item);
  const auto& nv = installedNaturalVoice();
  const ReadAloudVoicePackDef* pack =
      nv.packInstalled ? ReadAloudVoiceCatalog::resolveInstalledPack(item.languageTag, gender, nv.packInstalled) : nullptr;
  // Copied before the first await, so that a halt during the speech can be noticed afterwards.
  const int generation = generation_;
  // The pack is tested first, so the natural engine is not created while no matching pack is
  // found.
  if (pack && natural()) {
    auto speaking = natural()->speakAs(item.text, item.languageTag, pack->gender);
    if (co_await platform::guarded(life_, std::move(speaking))) co_return true;
    // A natural voice that was halted may also report false; without this check the system voice
    // would start reading an item the user has just stopped.
    if (generation != generation_) co_return false;
    g_debug("VantrelReadAloud natural voice failed for %s: the system voice reads it", item.id.c_str());
  } else {
    // This covers a missing pack or engine. A natural voice that was tried and failed is logged
    // instead, with no toast.
    showPackMissingToast();
  }
  auto speaking = system().speak(item.text, item.languageTag);
  co_return co_await platform::guarded(life_, std::move(speaking));
}

platform::Task<void> ReadAloudService::appendSequential(std::vector<ReadAloudSpeechItem> items) {
  int added = 0;
  for (auto& item : items) {
    // The item being spoken has already left queue_, so its id has to be compared separately.
    if (item.id == state().currentMessageId) continue;
    // Items added earlier in this same call are found too: ids A, B, A on an idle, empty queue add
    // two items.
    if (std::any_of(queue_.begin(), queue_.end(), [&](const auto& q) { return q.id == item.id; })) continue;
    queue_.push_back(std::move(item));
    ++added;
  }
  if (added == 0) co_return;
  setState({state().isSpeaking, state().currentMessageId, static_cast<int>(queue_.size())});
  if (draining_) co_return;  // the running loop takes them
  // Published before the drain, because the loop warms up a voice before it announces its first
  // item.
  if (!state().isSpeaking) setState({true, state().currentMessageId, state().queueLength});
  co_await drainQueue();
}

// If a loop is still running, the halt outdates it, and the drainQueue call below just leaves a
// request and returns. The old loop then starts a fresh one for these items as it ends, so in that
// case this task completes before they are read.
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
  // Sound stops and the queue empties at once in both modes; deferring affects what is published.
  haltPlayback();
  if (!deferConsumerUpdates) {
    publishIdle(true);
    return;
  }
  // The callback holds a bare this, so the lifetime token goes with it: the service may be gone by
  // the next frame.
  platform::state::addPostFrameCallback(
      [this] {
        publishIdle(true);
        if (natural_) natural_->releaseIdleEngine();
      },
                                        [life = life_.token()] { return !life.expired(); });
}

platform::Task<bool> ReadAloudService::warmUp() {
  if (ref().container().read(readAloudSettingsProvider).huAccentRestore) preloadHuAccentRestore();
  const std::string tag = userLanguageTag();
  // No sender is known yet, so the preferred gender is used; an item may later resolve to another
  // pack.
  const PiperVoiceGender gender = ref().container().read(readAloudSettingsProvider).piperGender;
  const auto& nv = installedNaturalVoice();
  const auto* pack = nv.packInstalled ? ReadAloudVoiceCatalog::resolveInstalledPack(tag, gender, nv.packInstalled) : nullptr;
  if (pack && natural()) {
    auto ready = natural()->warmUpFor(tag, pack->gender);
    // A natural voice that does not get ready falls through to the system voice, as it does when
    // speaking.
    if (co_await platform::guarded(life_, std::move(ready))) co_return true;
  }
  auto ready = system().warmUp();
  co_return co_await platform::guarded(life_, std::move(ready));
}

platform::Task<void> ReadAloudService::previewVoice(std::string languageTag, std::string sampleText) {
  ReadAloudSpeechItem sample{kPreviewItemId, std::move(sampleText), std::move(languageTag), true, ""};
  if (draining_) {
    // Read right after the item being spoken; a second preview replaces a waiting one.
    std::erase_if(queue_, [](const auto& q) { return q.id == kPreviewItemId; });
    // The front of the queue is the next item the loop takes. This branch completes at once,
    // without waiting for the sample to be heard.
    queue_.insert(queue_.begin(), std::move(sample));
    co_return;
  }
  // When idle, the sample bypasses the loop, so neither the speaking id nor the queue state
  // changes. A halt still reaches it, because it stops the engines themselves.
  auto speaking = speakItem(std::move(sample));
  (void)co_await platform::guarded(life_, std::move(speaking));
}

platform::Task<std::vector<ReadAloudVoiceOption>> ReadAloudService::listVoices() {
  auto voices = system().listVoices();
  co_return co_await platform::guarded(life_, std::move(voices));
}

// The generation is raised before the engines are stopped, so a speech that ends because of the
// stop already finds its copy outdated. The members are tested directly instead of through
// system() and natural(), which would create an engine merely to stop it.
void ReadAloudService::haltPlayback() {
  ++generation_;
  queue_.clear();
  lastSpokenSenderId_.reset();
  if (system_) system_->stop();
  if (natural_) natural_->stop();
}

// With false, the speaking id stays published while the service's own state still goes back to
// idle. The mounted check covers a call that arrives after the notifier was taken down.
void ReadAloudService::publishIdle(bool clearSpeakingId) {
  if (!mounted()) return;
  if (clearSpeakingId) setSpeakingId(std::nullopt);
  setState({false, std::nullopt, 0});
}

void ReadAloudService::setSpeakingId(std::optional<std::string> id) {
  if (!mounted()) return;
  platform::state::notifierOf(ref().container(), readAloudSpeakingMessageIdProvider).set(std::move(id));
}

bool ReadAloudService::toastAllowed() {
  const std::int64_t now = g_get_monotonic_time();
  // The monotonic clock counts microseconds, so this is 8 seconds, unaffected by changes to the
  // system time. Both toasts share the stamp: one shown at 0 s silences either kind at 3 s. A
  // refused call does not extend the wait.
  if (lastToastUs_ && now - *lastToastUs_ < 8'000'000) return false;
  lastToastUs_ = now;
  return true;
}

// The platform's own wording named another phone system's settings: this one says where the
// voices are set up here.
void ReadAloudService::showUnavailableToast() {
  if (!toastAllowed()) return;
  const bool hu = AppLocalizations::of().isHungarian();
  showAppNotice(nullptr,
                hu ? "Felolvasás nem elérhető — ellenőrizd a hangokat: Beállítások → Felolvasás"
                   : "Read-aloud unavailable — check the voices in Settings → Read aloud",
                AppNoticeKind::error);
}

void ReadAloudService::showPackMissingToast() {
  if (!toastAllowed()) return;
  const bool hu = AppLocalizations::of().isHungarian();
  showAppNotice(nullptr,
                hu ? "A természetes hang nincs letöltve — rendszerhangot használunk. Beállítások → Felolvasás."
                   : "Natural voice not downloaded — using system voice. Open Settings → Read aloud to download.",
                AppNoticeKind::error);
}

platform::Task<void> ReadAloudService::drainQueue() {
  if (draining_) {
    // The running loop reads this flag when it ends and starts another drain if items are waiting.
    drainRequested_ = true;
    co_return;
  }
  draining_ = true;
  drainRequested_ = false;
  // Each loop takes its own number. Raising it also outdates a preview in progress, which then no
  // longer falls back to the system voice.
  const int generation = ++generation_;
  try {
    // A failed warm-up does not stop the drain: speaking the item decides. It loads the first
    // item's voice once; the engine stays while items wait.
    if (!queue_.empty()) {
      const auto& first = queue_.front();
      const auto& nv = installedNaturalVoice();
      const auto* pack = nv.packInstalled
                             ? ReadAloudVoiceCatalog::resolveInstalledPack(first.languageTag, genderFor(first), nv.packInstalled)
                             : nullptr;
      // The voice is resolved as speakItem resolves it, including the sender's gender, so the
      // engine warmed is the one the first item will ask for.
      auto warm = pack && natural() ? natural()->warmUpFor(first.languageTag, pack->gender) : system().warmUp();
      (void)co_await platform::guarded(life_, std::move(warm));
    }
    while (!queue_.empty() && generation == generation_) {
      // Copied and removed before any await, since the queue may be cleared or refilled while the
      // speech is suspended.
      ReadAloudSpeechItem item = queue_.front();
      queue_.erase(queue_.begin());
      if (!item.isIntro) setSpeakingId(item.id);
      // An intro keeps the previous message id in the state, so its own id is not shown as a
      // message being read.
      setState({true, item.isIntro ? state().currentMessageId : std::optional(item.id), static_cast<int>(queue_.size())});
      // Never the words: an end-to-end encrypted chat's text does not go to the log.
      g_debug("VantrelReadAloud speak lang=%s chars=%ld", item.languageTag.c_str(), g_utf8_strlen(item.text.c_str(), -1));
      auto speaking = speakItem(item);
      const bool spoken = co_await platform::guarded(life_, std::move(speaking));
      // Checked before the result: a speech cut off by a halt is not a failure, and must neither
      // raise the toast nor clear a queue that replaceQueue has just filled.
      if (generation != generation_) break;
      if (!spoken) {
        g_debug("VantrelReadAloud speak failed for %s", item.id.c_str());
        showUnavailableToast();
        // What waited behind it would otherwise be read at the next arrival, long after.
        queue_.clear();
        break;
      }
      // Recorded after a body was spoken successfully; intros and failed items leave the last
      // sender as it was.
      if (!item.isIntro) lastSpokenSenderId_ = item.senderId;
    }
  } catch (const platform::OwnerGone&) {
    // Rethrown past the code below, which works on members of the service.
    throw;
  } catch (const std::exception& e) {
    g_debug("VantrelReadAloud drain failed: %s", e.what());
    if (generation == generation_) showUnavailableToast();
  }
  draining_ = false;
  // After a halt, whoever raised the generation looks after the published state; going idle here
  // would overwrite it.
  if (generation == generation_) {
    publishIdle(true);
    if (natural_) natural_->releaseIdleEngine();
  }
  // Items can arrive while an outdated loop is still winding down, and nobody else would read
  // them. For instance, replaceQueue during a speech sets the flag, and the new drain starts here,
  // detached because this one is finishing.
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

// Takes a pointer to the member so the plain switches can share one path. The key must equal the
// one loadSavedReadAloudPrefs reads for that field, or the choice is lost at the next load.
void ReadAloudSettingsNotifier::setFlag(bool ReadAloudPrefs::*field, const char* key, bool on) {
  auto next = state();
  next.*field = on;
  setState(next);
  platform::prefs::Preferences::instance().setBool(key, on);
}

void ReadAloudSettingsNotifier::setLanguageMode(ReadAloudLanguageMode mode) {
  auto next = state();
  // The state holds the mode's name, the same text that is stored; userLanguageTag turns it back
  // into a mode.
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
  // An empty id becomes none, so the state matches what a load finds once the key is removed.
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
  // The loader compares with exactly "male"; a different spelling here would be read back as
  // female.
  platform::prefs::Preferences::instance().setString("read_aloud_piper_gender",
                                                     gender == PiperVoiceGender::male ? "male" : "female");
}

const platform::state::NotifierProvider<ReadAloudService> readAloudServiceProvider({.name = "readAloudService"});
const platform::state::NotifierProvider<SpeakingMessageIdNotifier> readAloudSpeakingMessageIdProvider(
    {.name = "readAloudSpeakingMessageId"});
const platform::state::NotifierProvider<ReadAloudSettingsNotifier> readAloudSettingsProvider({.name = "readAloudSettings"});

}  // namespace vantrel
