/*
 * Links the chat page's read-aloud and car controls to the read-aloud service and to the stored
 * preferences. The toggles read the current state from the container, start or stop the voice,
 * then write the new preference. Speaking a batch gathers names, labels and settings into a
 * ReadAloudBatch, restores Hungarian accents when that setting is on, turns the batch into speech
 * items and hands these to the service's queue. Nothing is kept here between calls; shared state
 * lives in the container's providers.
 */
#include "application/screens/chat/chat_screen_read_aloud.h"

#include <map>
#include <string>
#include <utility>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/state_inputs.h"
#include "application/core/common/text_trim.h"
#include "application/core/read_aloud/hu_accent_learned.h"
#include "application/core/read_aloud/hu_accent_restore.h"
#include "application/core/read_aloud/read_aloud_service.h"
#include "platform/async/guarded.h"
#include "platform/async/worker_pool.h"
#include "application/core/read_aloud/read_aloud_speech.h"
#include "application/screens/chat/chat_screen_banners.h"

namespace vantrel {

ReadAloudSwitches chatReadAloudSwitches(platform::state::ProviderContainer& container) {
  auto& c = container;
  const ReadAloudPrefs& aloud = c.read(readAloudSettingsProvider);
  ReadAloudSwitches s;
  s.carMode = c.read(carReadingModeProvider);
  s.carTtsEnabled = c.read(carReadingPrefsProvider).tts;
  s.enabled = aloud.enabled;
  s.autoEnabled = aloud.autoEnabled;
  s.othersOnly = aloud.opponentOnly;
  return s;
}

void toggleChatReadAloudAuto(platform::state::ProviderContainer& container) {
  auto& c = container;
  auto& service = platform::state::notifierOf(c, readAloudServiceProvider);
  // Warm-up is detached, so the toggle returns without waiting for the voice. Both branches below
  // act on the voice first and write the preference after.
  auto warmOrStop = [&](bool on) {
    if (on) service.warmUp().detach();
    else service.stop();
  };
  if (c.read(carReadingModeProvider)) {
    const bool on = !c.read(carReadingPrefsProvider).tts;
    warmOrStop(on);
    platform::state::notifierOf(c, carReadingPrefsProvider).setTtsEnabled(on);
  } else {
    const bool on = !c.read(readAloudSettingsProvider).autoEnabled;
    warmOrStop(on);
    platform::state::notifierOf(c, readAloudSettingsProvider).setAutoEnabled(on);
  }
}

void toggleChatCarReading(platform::state::ProviderContainer& container) {
  auto& c = container;
  auto& service = platform::state::notifierOf(c, readAloudServiceProvider);
  auto& car = platform::state::notifierOf(c, carReadingPrefsProvider);
  const bool on = !c.read(carReadingModeProvider);
  if (on) {
    // Turning car mode on clears the manual-off mark, while turning it off sets the mark before
    // the mode changes.
    car.setManualOff(false);
    service.warmUp().detach();
  } else {
    service.stop();
    car.setManualOff(true);
  }
  car.setMode(on);
}

void stopChatReadAloud(platform::state::ProviderContainer& container) {
  platform::state::notifierOf(container, readAloudServiceProvider).stop();
}

platform::Task<void> speakChatMessages(platform::state::ProviderContainer& container, std::vector<Message> messages,
                                       bool replace, ChatReadAloudContext chat) {
  auto& c = container;
  const std::string me = c.read(signedInUserIdProvider);
  if (me.empty()) co_return;
  // Taken before the first suspension, so that each guarded await below can be tied to the
  // service's lifetime.
  std::weak_ptr<void> alive = platform::state::notifierOf(c, readAloudServiceProvider).lifetime();
  // A copy, not a reference: the coroutine suspends below, and the whole batch must follow the
  // settings as they stood at the start.
  const ReadAloudPrefs aloud = c.read(readAloudSettingsProvider);
  ReadAloudBatch batch;
  batch.me = me;
  batch.isGroup = chat.group;
  batch.appLanguage = chat.hungarian ? "hu" : "en";
  batch.mode = readAloudLanguageModeFromStorage(aloud.languageMode);
  batch.introduceSender = aloud.introduceSender;
  batch.opponentOnly = aloud.opponentOnly;
  batch.slangNormalize = aloud.slangNormalize;
  batch.huAccentRestore = aloud.huAccentRestore;
  std::map<std::string, std::string> names;
  for (const auto& m : messages) names.emplace(m.senderId, chatSenderDisplayName(c, m.senderId));
  // Captures the name map by value, so the lookup does not depend on this frame. An unknown id
  // gives an empty string.
  batch.senderName = [names](const std::string& id) {
    const auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
  };
  batch.labels = readAloudCarSpeechLabels(batch.appLanguage, batch.mode, chat.hungarian);
  batch.introLabels = readAloudIntroLabels(batch.mode, chat.hungarian);
  // Declared outside the block because batch.accentEngine is a bare pointer into it; the engine
  // must live until the speech items are built.
  std::shared_ptr<const HuAccentRestore> engine;
  if (aloud.huAccentRestore) {
    std::vector<std::string> hintTexts;
    for (auto& t : chat.loadedTexts)
      if (!trimmedText(t).empty()) hintTexts.push_back(std::move(t));
    HuAccentWordMap hints = HuAccentRestore::buildChatHints(hintTexts);
    std::vector<std::string> ids, plain;
    for (const auto& m : messages) {
      if (m.deleted || m.type != "text") continue;
      if (auto p = messageSpeechPlainText(m.text, batch.labels, batch.slangNormalize); p && !p->empty()) {
        // ids and plain grow together, so the same index means the same message in both. Deleted,
        // non-text and empty messages enter neither.
        ids.push_back(m.id);
        plain.push_back(*p);
      }
    }
    HuAccentRestoreCoordinator coordinator(c);
    auto restoring = coordinator.restoreBatch({plain, hints, chat.endToEnd});
    auto restored = co_await platform::guarded(alive, std::move(restoring));
    // Results are matched by position, up to the shorter list: with three ids and two restored
    // texts, the third message gets no preRestored entry.
    for (std::size_t i = 0; i < ids.size() && i < restored.size(); ++i) batch.preRestored[ids[i]] = restored[i];
    auto learning = HuAccentLearnedCache::instance().loadAll();
    HuAccentWordMap local = co_await platform::guarded(alive, std::move(learning));
    // Hints from this chat overwrite learned ones. If the cache maps a word to one accented form
    // and the chat to another, the chat's form goes to the engine.
    for (const auto& [k, v] : hints) local[k] = v;
    auto making = platform::runInWorker([local = std::move(local)] { return HuAccentRestore::withChatHints(local); });
    engine = co_await platform::guarded(alive, std::move(making));
    batch.accentEngine = engine.get();
  }
  auto& service = platform::state::notifierOf(c, readAloudServiceProvider);
  // Read after the awaits, so an appended batch continues from the sender last spoken at this
  // moment. A replacing batch starts without one.
  if (!replace) batch.lastSpokenSenderId = service.lastSpokenSenderId();
  batch.messages = std::move(messages);
  auto items = buildReadAloudSpeechItems(batch);
  // With nothing to say the queue is left as it is, even when replace is set.
  if (items.empty()) co_return;
  auto speaking = replace ? service.replaceQueue(std::move(items)) : service.appendSequential(std::move(items));
  co_await std::move(speaking);
}

}  // namespace vantrel
