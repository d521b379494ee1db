#pragma once
// The one place that speaks: a queue of speech items drained one at a time through the speech
// engine, what is being spoken now, and the read-aloud switches the chat reads.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/read_aloud/read_aloud_feature.h"
#include "application/core/read_aloud/read_aloud_speech.h"
#include "application/core/read_aloud/read_aloud_voice.h"
#include "platform/async/guarded.h"
#include "platform/state/providers.h"

namespace vantrel {

struct ReadAloudState {
  bool isSpeaking = false;
  std::optional<std::string> currentMessageId;
  int queueLength = 0;
  bool operator==(const ReadAloudState&) const = default;
};

class ReadAloudService : public platform::state::Notifier<ReadAloudState> {
 public:
  ReadAloudState build() override;
  // Adds the items not queued yet (nor being spoken); starts reading when idle. Completes when
  // the drain it started has ended, at once when it started none.
  platform::Task<void> appendSequential(std::vector<ReadAloudSpeechItem> items);
  // Drops what is queued or being spoken and reads these instead; an empty list changes nothing.
  platform::Task<void> replaceQueue(std::vector<ReadAloudSpeechItem> items);
  // Stops reading and empties the queue; deferred, the idle state is published after the next
  // frame (a chat screen that is being taken down).
  void stop(bool deferConsumerUpdates = false);
  // Readies the voice for the user's reading language: the natural voice's pack when one is
  // installed, else the system voice. True when it can speak.
  platform::Task<bool> warmUp();
  // Speaks a sample outside the queue; while items are read it waits for the one being spoken
  // (it is read next) instead of cutting it.
  platform::Task<void> previewVoice(std::string languageTag, std::string sampleText);
  // The system voices (the voice picker's list).
  platform::Task<std::vector<ReadAloudVoiceOption>> listVoices();
  const std::optional<std::string>& lastSpokenSenderId() const { return lastSpokenSenderId_; }
  std::vector<ReadAloudSpeechItem> queued() const { return queue_; }
  static inline constexpr const char* kPreviewItemId = "__preview";

 private:
  platform::Task<void> drainQueue();
  platform::Task<bool> speakItem(ReadAloudSpeechItem item);
  PiperVoiceGender genderFor(const ReadAloudSpeechItem& item);
  std::string userLanguageTag();
  SpeechEngine& system();
  SpeechEngine* natural();
  void haltPlayback();
  void publishIdle(bool clearSpeakingId);
  void setSpeakingId(std::optional<std::string> id);
  bool toastAllowed();
  void showUnavailableToast();
  void showPackMissingToast();

  std::vector<ReadAloudSpeechItem> queue_;
  int generation_ = 0;
  bool draining_ = false;
  bool drainRequested_ = false;
  std::optional<std::string> lastSpokenSenderId_;
  std::optional<std::int64_t> lastToastUs_;
  std::unique_ptr<SpeechEngine> system_;
  std::unique_ptr<SpeechEngine> natural_;
  bool naturalMade_ = false;
  platform::Lifetime life_;
};

extern const platform::state::NotifierProvider<ReadAloudService> readAloudServiceProvider;

// The message whose body is being read aloud now.
class SpeakingMessageIdNotifier : public platform::state::Notifier<std::optional<std::string>> {
 public:
  std::optional<std::string> build() override { return std::nullopt; }
  void set(std::optional<std::string> id) { setState(std::move(id)); }
};
extern const platform::state::NotifierProvider<SpeakingMessageIdNotifier> readAloudSpeakingMessageIdProvider;

// The read-aloud switches; automatic reading is stored under "read_aloud_auto_enabled". Each
// setter sets the state, then writes its key.
class ReadAloudSettingsNotifier : public platform::state::Notifier<ReadAloudPrefs> {
 public:
  ReadAloudPrefs build() override { return loadSavedReadAloudPrefs(); }
  void setAutoEnabled(bool on);
  void setEnabled(bool on);
  void setShowChatIcon(bool on);
  void setLanguageMode(ReadAloudLanguageMode mode);
  void setSlangNormalize(bool on);
  void setHuAccentRestore(bool on);
  void setIntroduceSender(bool on);
  void setOpponentOnly(bool on);
  void setShowSpeakingHighlight(bool on);
  // A non-empty id is stored; anything else removes the choice.
  void setVoiceId(const std::optional<std::string>& id);
  // Stored by name as given; the next load puts back the one engine this platform has.
  void setEngineMode(ReadAloudEngineMode mode);
  void setPiperGender(PiperVoiceGender gender);

 private:
  void setFlag(bool ReadAloudPrefs::*field, const char* key, bool on);
};
extern const platform::state::NotifierProvider<ReadAloudSettingsNotifier> readAloudSettingsProvider;

}  // namespace vantrel
