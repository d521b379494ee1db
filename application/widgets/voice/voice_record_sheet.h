#pragma once
// The voice recording sheet above the composer: record (open -> recording), listen and trim
// (review), send as an audio message. Its phase is the pull controller's. The recording and
// any trimmed copy are temporary files: deleted after a send, on dismiss, on any close and
// when the sheet goes away.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/chat/composer/composer_controller.h"
#include "application/core/chat/voice/voice_pull_controller.h"
#include "application/services/voice/audio_player.h"
#include "application/services/voice/audio_recorder.h"
#include "application/widgets/media/media_trim_strip.h"
#include "application/widgets/voice/voice_wave_view.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"
#include "platform/state/state.h"

namespace vantrel {

struct VoiceRecordSheetOptions {
  std::unique_ptr<AudioRecorder> recorder;  // the platform's when none
  std::unique_ptr<AudioPlayer> player;
  std::string tempDir;                      // g_get_tmp_dir() when empty
  ComposerSendFn send;                      // the conversation's chat controller when empty
  AudioRecordConfig config;
};

class VoiceRecordSheet : public Gtk::Box {
 public:
  VoiceRecordSheet(platform::state::ProviderContainer& container, VoiceRecordPullController& controller,
                   std::string conversationId, std::optional<std::string> replyToId,
                   VoiceRecordSheetOptions options = {});
  ~VoiceRecordSheet() override;

  void setReplyTo(std::optional<std::string> replyToId) { replyTo_ = std::move(replyToId); }

  // The sheet's actions (its buttons call them).
  platform::Task<void> startRecording();
  platform::Task<void> stopRecording();
  platform::Task<void> dismiss();
  platform::Task<void> send();
  void togglePreview();
  void seekPreview(std::int64_t ms);
  void onTrimChanged(std::int64_t startMs, std::int64_t endMs);

  // State, for the chat screen and tests.
  std::int64_t durationMs() const { return duration_; }
  std::int64_t trimStartMs() const { return trimStart_; }
  std::int64_t trimEndMs() const { return trimEnd_; }
  std::size_t levelCount() const { return allLevels_.size(); }
  bool sending() const { return sending_; }
  bool playing() const { return playing_; }
  Gtk::Button& recordButton() { return record_; }
  Gtk::Button& stopButton() { return stop_; }
  Gtk::Button& sendButton() { return send_; }
  Gtk::Button& previewButton() { return preview_; }
  MediaTrimStrip& trimStrip() { return trim_; }

 private:
  void bindRecorder();
  void onControllerChanged();
  void onAmplitude(double dbfs);
  void onPreviewPosition(std::int64_t ms);
  void resetRecording(bool deleteFile);
  void endWithoutInput();
  void refresh();
  void refreshTimes();
  void showError(const std::string& text, bool top = false);

  platform::state::ProviderContainer& container_;
  VoiceRecordPullController& controller_;
  std::string conversationId_;
  std::optional<std::string> replyTo_;
  std::unique_ptr<AudioRecorder> recorder_;
  std::unique_ptr<AudioPlayer> player_;
  std::string tempDir_;
  ComposerSendFn sendFn_;
  AudioRecordConfig config_;
  std::size_t listener_ = 0;

  std::optional<std::string> recordingPath_;
  std::optional<std::chrono::steady_clock::time_point> startedAt_;
  std::int64_t elapsedMs_ = 0;
  std::vector<double> liveLevels_, allLevels_;
  std::vector<double> reviewBars_;
  std::int64_t duration_ = 0, trimStart_ = 0, trimEnd_ = 0, position_ = 0;
  bool sending_ = false, playing_ = false;
  bool noInput_ = false;  // the capture ended by itself with nothing recorded
  platform::Timer ticker_;

  Gtk::Label handle_, status_;
  Gtk::Stack stack_;
  Gtk::Box openView_{Gtk::ORIENTATION_HORIZONTAL, 12}, recordingView_{Gtk::ORIENTATION_VERTICAL, 8},
      reviewView_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button dismissOpen_, record_, dismissReview_, preview_, send_, stop_;
  Gtk::Label openTime_, recordingTime_, selectionTime_;
  Gtk::Box recordingRow_{Gtk::ORIENTATION_HORIZONTAL, 12}, reviewRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  VoiceWaveView wave_;
  MediaTrimStrip trim_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
