#include "application/screens/chat/chat_screen_read_aloud.h"

#include <map>
#include <string>
#include <utility>

#include "application/core/car_mode/car_reading_prefs.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/state_inputs.h"
#include "application/core/read_aloud/read_aloud_service.h"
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
                                       bool group, bool replace, bool hungarian) {
  auto& c = container;
  const std::string me = c.read(signedInUserIdProvider);
  if (me.empty()) return platform::readyTask();
  const ReadAloudPrefs aloud = c.read(readAloudSettingsProvider);
  ReadAloudBatch batch;
  batch.me = me;
  batch.isGroup = group;
  batch.appLanguage = hungarian ? "hu" : "en";
  batch.mode = readAloudLanguageModeFromStorage(aloud.languageMode);
  batch.introduceSender = aloud.introduceSender;
  batch.opponentOnly = aloud.opponentOnly;
  batch.slangNormalize = aloud.slangNormalize;
  std::map<std::string, std::string> names;
  for (const auto& m : messages) names.emplace(m.senderId, chatSenderDisplayName(c, m.senderId));
  batch.senderName = [names](const std::string& id) {
    const auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
  };
  batch.labels = readAloudCarSpeechLabels(batch.appLanguage, batch.mode, hungarian);
  batch.introLabels = readAloudIntroLabels(batch.mode, hungarian);
  auto& service = platform::state::notifierOf(c, readAloudServiceProvider);
  if (!replace) batch.lastSpokenSenderId = service.lastSpokenSenderId();
  batch.messages = std::move(messages);
  auto items = buildReadAloudSpeechItems(batch);
  if (items.empty()) return platform::readyTask();
  return replace ? service.replaceQueue(std::move(items)) : service.appendSequential(std::move(items));
}

}  // namespace vantrel
