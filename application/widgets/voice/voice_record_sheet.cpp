/*
 * Records a voice message, lets the user trim and replay it, and sends the chosen part. The
 * controller's phase decides which view shows and which actions are accepted: startRecording moves
 * from open to recording, and stopRecording from there to review or back to closed. Recorder,
 * player and trim callbacks update the shared fields, and refresh copies those into the widgets.
 * recordingPath_ marks the temporary file the sheet answers for; resetRecording clears it,
 * together with the rest of the recording's state.
 */
#include "application/widgets/voice/voice_record_sheet.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/chat/voice/voice_rules.h"
#include "application/core/chat/voice/wav_audio.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/completer.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace voice_record_sheet_look {

// The review's strip: the sheet's violet handles with white chevrons and the record button's
// gradient in capsule bars over a light dim.
MediaTrimTheme voiceTrimTheme() {
  MediaTrimTheme t;
  t.handleColor = 0xFF7C6FF0;
  t.handleIconColor = 0xFFFFFFFF;
  t.handleRadius = 6;
  t.playheadColor = 0xFFFFFFFF;
  t.dimColor = 0x66FFFFFF;
  t.barGradient = {0xFF9B7BFF, 0xFF7C6FF0, 0xFFF38FB6};
  t.pillBars = true;
  return t;
}

}  // namespace voice_record_sheet_look

using voice_record_sheet_look::voiceTrimTheme;

namespace {

std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

void removeQuietly(const std::string& path) {
  // The result is ignored on purpose of the callers: a file that is already gone is no error, and
  // some paths are removed twice.
  if (!path.empty()) g_remove(path.c_str());
}

// Wall-clock time serves only to name the temporary files; recording lengths are measured with the
// steady clock, which does not jump when the system time is set.
std::int64_t epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void circleButton(Gtk::Button& b, const char* icon, const std::string& tooltip, int size) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b.set_tooltip_text(tooltip);
  b.set_size_request(size, size);
  b.set_valign(Gtk::ALIGN_CENTER);
  b.get_style_context()->add_class("circular");
}

}  // namespace

VoiceRecordSheet::VoiceRecordSheet(platform::state::ProviderContainer& container, VoiceRecordPullController& controller,
                                   std::string conversationId, std::optional<std::string> replyToId,
                                   VoiceRecordSheetOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      container_(container),
      controller_(controller),
      conversationId_(std::move(conversationId)),
      replyTo_(std::move(replyToId)),
      recorder_(options.recorder ? std::move(options.recorder) : makeAudioRecorder()),
      player_(options.player ? std::move(options.player) : makeAudioPlayer()),
      tempDir_(options.tempDir.empty() ? std::string(g_get_tmp_dir()) : options.tempDir),
      sendFn_(options.send ? std::move(options.send) : chatControllerSend(container)),
      config_(options.config),
      reviewBars_(56, 0.15),
      trim_({.onChanged = [this](long long s, long long e) { onTrimChanged(s, e); },
             .onSeek = [this](long long ms) { seekPreview(ms); }},
            voiceTrimTheme()) {
  get_style_context()->add_class("voice-record-sheet");
  set_margin_start(12);
  set_margin_end(12);
  handle_.set_text("▁▁▁");
  handle_.set_opacity(0.4);
  pack_start(handle_, Gtk::PACK_SHRINK);
  pack_start(status_, Gtk::PACK_SHRINK);

  circleButton(dismissOpen_, "window-close-symbolic", pick("Dismiss", "Elvetés"), 46);
  circleButton(record_, "audio-input-microphone-symbolic", pick("Record", "Felvétel"), 60);
  openView_.set_halign(Gtk::ALIGN_CENTER);
  openView_.pack_start(dismissOpen_, Gtk::PACK_SHRINK);
  openView_.pack_start(record_, Gtk::PACK_SHRINK);
  openView_.pack_start(openTime_, Gtk::PACK_SHRINK);

  circleButton(stop_, "media-playback-stop-symbolic", pick("Stop", "Leállítás"), 52);
  recordingRow_.set_halign(Gtk::ALIGN_CENTER);
  recordingRow_.pack_start(recordingTime_, Gtk::PACK_SHRINK);
  recordingRow_.pack_start(stop_, Gtk::PACK_SHRINK);
  recordingView_.pack_start(wave_, Gtk::PACK_SHRINK);
  recordingView_.pack_start(recordingRow_, Gtk::PACK_SHRINK);

  circleButton(dismissReview_, "window-close-symbolic", pick("Dismiss", "Elvetés"), 46);
  circleButton(preview_, "media-playback-start-symbolic", pick("Replay", "Lejátszás"), 46);
  circleButton(send_, "go-up-symbolic", pick("Send", "Küldés"), 52);
  reviewRow_.set_halign(Gtk::ALIGN_CENTER);
  reviewRow_.pack_start(dismissReview_, Gtk::PACK_SHRINK);
  reviewRow_.pack_start(preview_, Gtk::PACK_SHRINK);
  reviewRow_.pack_start(selectionTime_, Gtk::PACK_SHRINK);
  reviewRow_.pack_start(send_, Gtk::PACK_SHRINK);
  reviewView_.pack_start(trim_, Gtk::PACK_SHRINK);
  reviewView_.pack_start(reviewRow_, Gtk::PACK_SHRINK);

  stack_.add(openView_, "open");
  stack_.add(recordingView_, "recording");
  stack_.add(reviewView_, "review");
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);

  dismissOpen_.signal_clicked().connect([this] { tasks_.spawn([this] { return dismiss(); }); });
  dismissReview_.signal_clicked().connect([this] { tasks_.spawn([this] { return dismiss(); }); });
  record_.signal_clicked().connect([this] { tasks_.spawn([this] { return startRecording(); }); });
  stop_.signal_clicked().connect([this] { tasks_.spawn([this] { return stopRecording(); }); });
  send_.signal_clicked().connect([this] { tasks_.spawn([this] { return send(); }); });
  preview_.signal_clicked().connect([this] { togglePreview(); });

  // Play and pause results arrive here, so togglePreview does not set playing_ itself.
  player_->onState([this](AudioPlayerState s) {
    playing_ = s == AudioPlayerState::playing;
    refresh();
  });
  player_->onPosition([this](std::int64_t ms) { onPreviewPosition(ms); });
  bindRecorder();
  listener_ = controller_.addListener([this] { onControllerChanged(); });
  show_all_children();
  refresh();
}

VoiceRecordSheet::~VoiceRecordSheet() {
  // The sheet is detached from its callers before anything is torn down. The player's callbacks
  // are cleared ahead of stop, so that stopping cannot call back into a sheet that is being
  // destroyed.
  controller_.removeListener(listener_);
  ticker_.cancel();
  recorder_->dispose();
  player_->onState(nullptr);
  player_->onPosition(nullptr);
  player_->stop();
  // Nothing unsent stays behind in the temporary folder.
  if (recordingPath_) removeQuietly(*recordingPath_);
}

// Runs in the constructor and again after resetRecording has disposed of a capture, so that the
// recorder reports to the sheet for the next recording too.
void VoiceRecordSheet::bindRecorder() {
  recorder_->onAmplitude([this](double dbfs) { onAmplitude(dbfs); });
  recorder_->onLimitReached([this] {
    tasks_.spawn([this]() -> platform::Task<void> {
      auto t = stopRecording();
      co_await std::move(t);
      AppToast::info(this, pick("Recording stopped at the 15-minute limit", "A felvétel a 15 perces korlátnál leállt"));
    });
  });
  // The capture may fail before the sheet has switched to recording: it then ends at once.
  recorder_->onNoInput([this] {
    // The flag is set in every phase. If the sheet is not recording yet, startRecording reads it
    // right after switching the phase.
    noInput_ = true;
    if (controller_.phase() == VoiceSheetPhase::recording) endWithoutInput();
  });
}

void VoiceRecordSheet::endWithoutInput() {
  // The reset comes before the close: with the path cleared and the capture ended,
  // onControllerChanged finds nothing left to discard when the phase becomes closed.
  resetRecording(true);
  controller_.snapClose();
  showError(pick("No microphone found", "Nem található mikrofon"));
}

void VoiceRecordSheet::showError(const std::string& text, bool top) { AppToast::error(this, text, top); }

platform::Task<void> VoiceRecordSheet::startRecording() {
  if (controller_.phase() != VoiceSheetPhase::open) co_return;
  auto permission = recorder_->hasPermission();
  if (!co_await std::move(permission)) {
    showError(pick("Microphone permission denied", "Mikrofon engedély megtagadva"));
    co_return;
  }
  const std::string path = tempDir_ + "/voice_" + std::to_string(epochMs()) + ".wav";
  // Cleared before the start, not after it, so that a missing input reported while start is still
  // being awaited is not lost.
  noInput_ = false;
  try {
    auto started = recorder_->start(path, config_);
    co_await std::move(started);
  } catch (const std::exception& e) {
    // The message text is the only sign used to tell a missing recording program from other
    // failures. In both cases the phase stays open and no path is stored, so the user can tap
    // record again.
    if (std::string(e.what()).find("No such file") != std::string::npos)
      showError(pick("Voice recording needs PulseAudio tools (parecord). Install pulseaudio-utils, then try again.",
                     "A hangfelvételhez PulseAudio eszközök kellenek (parecord). Telepítsd a pulseaudio-utils "
                     "csomagot, majd próbáld újra."));
    else
      showError(pick("Could not start recording", "Nem sikerült elindítani a felvételt"));
    co_return;
  }
  // The recording state is filled in only after a successful start, so a failed one leaves nothing
  // to undo.
  startedAt_ = std::chrono::steady_clock::now();
  elapsedMs_ = 0;
  recordingPath_ = path;
  liveLevels_.clear();
  allLevels_.clear();
  // Each tick measures from startedAt_ again and does not add a second, so late or skipped ticks
  // cause no drift.
  ticker_ = platform::Timer::periodic(std::chrono::seconds(1), [this] {
    if (!startedAt_) return;
    elapsedMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *startedAt_).count();
    refreshTimes();
  });
  controller_.setPhase(VoiceSheetPhase::recording);
  // Catches an input failure that was reported before the phase changed, when the callback could
  // only set the flag.
  if (noInput_) endWithoutInput();
}

void VoiceRecordSheet::onAmplitude(double dbfs) {
  const double level = voiceLevelFromDbfs(dbfs);
  // Two lists are kept: allLevels_ covers the whole recording and is reduced to the review's bars
  // on stop, while liveLevels_ feeds the moving wave. The wave also gets the total count, which
  // still tells how far the recording has run.
  allLevels_.push_back(level);
  appendLiveVoiceLevel(liveLevels_, level);
  wave_.setLevels(liveLevels_, allLevels_.size());
}

platform::Task<void> VoiceRecordSheet::stopRecording() {
  // Both the stop button and the recorder's limit callback lead here, and the phase check turns
  // away a call that comes after the recording has ended.
  if (controller_.phase() != VoiceSheetPhase::recording) co_return;
  std::optional<std::string> written;
  try {
    auto stopped = recorder_->stop();
    written = co_await std::move(stopped);
  } catch (const std::exception&) {
    // The phase stays at recording and the ticker goes on, so the stop button remains available
    // for another try.
    showError(pick("Could not finish recording", "Nem sikerült befejezni a felvételt"));
    co_return;
  }
  ticker_.cancel();
  // A path returned by the recorder replaces the requested one; without one, the path from
  // startRecording stays.
  if (written) recordingPath_ = written;
  // The file's own length: the trim selection then maps onto samples that exist.
  std::int64_t ms = startedAt_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - *startedAt_)
                                     .count()
                               : 0;
  // The held time is kept because ms is replaced by the file's length. Held for 3000 with a file
  // of 0 means no input; held for 300 with a file of 0 counts as too short. A file of 500 is too
  // short as well, and 501 goes on to review.
  const std::int64_t heldMs = ms;
  if (recordingPath_) {
    try {
      // If the header cannot be read, ms keeps the held time, and the review works with that.
      ms = readWavInfo(*recordingPath_).durationMs();
    } catch (const std::exception&) {
    }
  }
  // Held long enough and not one sample: nothing was there to record from.
  if (ms == 0 && heldMs > 500) {
    endWithoutInput();
    co_return;
  }
  if (ms <= 500) {
    resetRecording(true);
    controller_.snapClose();
    AppToast::show(this, pick("Recording too short", "Túl rövid felvétel"));
    co_return;
  }
  // The selection starts as the whole recording. These fields are set before the phase changes, so
  // that a refresh set off by the change already reads the new values.
  duration_ = ms;
  trimStart_ = 0;
  trimEnd_ = ms;
  position_ = 0;
  // The bars come from the levels gathered while recording, not from the file's samples.
  reviewBars_ = downsampleWaveformBars(allLevels_);
  controller_.setPhase(VoiceSheetPhase::review);
}

// Returns the sheet to its state before a recording, in whichever phase it is called. With
// deleteFile false the file is left alone and only the path is forgotten.
void VoiceRecordSheet::resetRecording(bool deleteFile) {
  ticker_.cancel();
  if (recorder_->isRecording()) {
    // Ends the capture at once; the file is deleted below or kept for a send.
    recorder_->dispose();
    // The same recorder object is used for the next recording, so its callbacks are connected
    // again after the dispose.
    bindRecorder();
  }
  // Playback ends before the file is deleted under it.
  player_->stop();
  if (deleteFile && recordingPath_) removeQuietly(*recordingPath_);
  recordingPath_.reset();
  startedAt_.reset();
  elapsedMs_ = 0;
  liveLevels_.clear();
  allLevels_.clear();
  reviewBars_.assign(56, 0.15);
  duration_ = trimStart_ = trimEnd_ = position_ = 0;
  playing_ = false;
  refresh();
}

platform::Task<void> VoiceRecordSheet::dismiss() {
  resetRecording(true);
  controller_.snapClose();
  // Nothing is awaited here; the co_return makes this a task, so the buttons can spawn it like the
  // other actions.
  co_return;
}

void VoiceRecordSheet::onControllerChanged() {
  // Covers a close that did not come from the sheet's own buttons: a recording that is running or
  // waiting in review is thrown away. Without the condition, each notice in the closed phase would
  // reset again.
  if (controller_.phase() == VoiceSheetPhase::closed && (recordingPath_ || recorder_->isRecording())) resetRecording(true);
  refresh();
}

void VoiceRecordSheet::togglePreview() {
  if (!recordingPath_ || !std::filesystem::exists(*recordingPath_)) return;
  if (playing_) {
    player_->pause();
    return;
  }
  if (player_->state() == AudioPlayerState::paused) {
    const std::int64_t at = player_->positionMs().value_or(trimStart_);
    // For a selection of 2000 to 5000, a pause at 3000 resumes there, while a pause at 4960 lies
    // within the last 50 ms and starts over at 2000. A position before the selection starts over
    // too.
    if (at < trimStart_ || at >= trimEnd_ - 50) {
      player_->seek(trimStart_);
      position_ = trimStart_;
    }
    player_->resume();
    return;
  }
  // A stopped or completed player begins at the selection's start, wherever the playhead was last
  // placed.
  position_ = trimStart_;
  player_->stop();
  player_->play(*recordingPath_, trimStart_);
}

void VoiceRecordSheet::onPreviewPosition(std::int64_t ms) {
  if (controller_.phase() != VoiceSheetPhase::review) return;
  // Steps under 48 ms are skipped to limit redraws, as each refresh updates the whole sheet.
  // position_ stays put meanwhile, so small steps add up until they reach the threshold.
  if (std::abs(ms - position_) >= 48) {
    position_ = std::clamp(ms, trimStart_, trimEnd_);
    refresh();
  }
  // The player was given a start but no end, so the selection's end is enforced here, 80 ms early:
  // with an end of 5000, playback halts from 4920 on. It is paused and wound back, not stopped, so
  // the next toggle can resume.
  if (playing_ && ms >= trimEnd_ - 80) {
    player_->pause();
    player_->seek(trimStart_);
    playing_ = false;
    position_ = trimStart_;
    refresh();
  }
}

void VoiceRecordSheet::seekPreview(std::int64_t ms) {
  // The clamp needs trimStart_ to be no greater than trimEnd_.
  const std::int64_t target = std::clamp(ms, trimStart_, trimEnd_);
  position_ = target;
  const auto s = player_->state();
  // A stopped or completed player is not asked to seek; only the playhead moves then.
  if (s != AudioPlayerState::stopped && s != AudioPlayerState::completed) player_->seek(target);
  if (playing_) {
    player_->pause();
    playing_ = false;
  }
  refresh();
}

void VoiceRecordSheet::onTrimChanged(std::int64_t startMs, std::int64_t endMs) {
  trimStart_ = startMs;
  trimEnd_ = endMs;
  // The playhead is pulled into the new selection: at 3000 with a selection of 3500 to 5000 it
  // moves to 3500. A paused or playing player goes to the new start instead, and playback pauses.
  position_ = std::clamp(position_, startMs, endMs);
  const auto s = player_->state();
  if (s != AudioPlayerState::stopped && s != AudioPlayerState::completed) player_->seek(startMs);
  if (playing_) {
    player_->pause();
    playing_ = false;
  }
  refresh();
}

platform::Task<void> VoiceRecordSheet::send() {
  if (!recordingPath_ || sending_) co_return;
  // Set before the first await, so a second click during the upload is turned away. The refresh
  // then disables the review's buttons and the trim strip.
  sending_ = true;
  refresh();
  // The path and the selection are copied, because the sheet's fields may change while the worker
  // and the upload are awaited.
  const std::string source = *recordingPath_;
  const std::string trimmed = tempDir_ + "/voice_trim_" + std::to_string(epochMs()) + ".wav";
  const std::int64_t from = trimStart_, to = trimEnd_;
  bool sent = false;
  try {
    // The uploaded file is the selection itself, and its length is the duration that is sent.
    auto cut = [source, trimmed, from, to] { return trimWavFile(source, trimmed, from, to); };
    const std::int64_t ms = co_await platform::runInWorker(std::move(cut));
    ComposerMediaRequest request;
    request.conversationId = conversationId_;
    request.path = trimmed;
    request.type = "audio";
    request.fileName = voiceMessageUploadFileName(trimmed);
    request.replyToId = replyTo_;
    request.durationMs = ms;
    // The completer turns the job's two callbacks into something this coroutine can await. The
    // callbacks share ownership of it, so it still exists if the job finishes after the sheet is
    // gone.
    auto done = std::make_shared<platform::Completer<void>>();
    auto finished = done->task();
    // The job owns the files' clean-up, so it happens even when the sheet is gone by then.
    const bool queued = queueComposerMediaFile(
        container_, request, sendFn_,
        [done, trimmed, source] {
          removeQuietly(trimmed);
          removeQuietly(source);
          done->complete();
        },
        [done, trimmed](std::exception_ptr e) {
          // Only the cut copy goes; the recording stays, so that the user can send again from the
          // review.
          removeQuietly(trimmed);
          done->fail(e);
        });
    // A refused job is turned into an exception, so it takes the same path as a failed trim or
    // upload.
    if (!queued) throw std::runtime_error("Voice message already uploading");
    co_await std::move(finished);
    sent = true;
  } catch (const std::exception&) {
    // Needed when trimming or queueing fails, as no job callback has removed the copy then. After
    // a failed upload the file is already gone, and the second removal does nothing.
    removeQuietly(trimmed);
  }
  sending_ = false;
  if (sent) {
    recordingPath_.reset();  // the job deleted it
    resetRecording(false);
    controller_.snapClose();
  } else {
    // The phase and the selection are untouched, so the review stays open with the same trim for
    // another attempt.
    showError(pick("Could not send voice message", "Nem sikerült elküldeni a hangüzenetet"), true);
    refresh();
  }
}

// Kept apart from refresh so that the ticker can update the labels each second without rebuilding
// the rest of the sheet.
void VoiceRecordSheet::refreshTimes() {
  openTime_.set_text(formatVoiceDuration(0));
  recordingTime_.set_text("● " + formatVoiceDuration(elapsedMs_));
  selectionTime_.set_text(formatVoiceDuration(trimEnd_ - trimStart_));
}

void VoiceRecordSheet::refresh() {
  const VoiceSheetPhase phase = controller_.phase();
  const double height = controller_.sheetHeight();
  // A sheet with some height stays visible in every phase, even closed. At height 0 it still shows
  // while open, recording or in review, but not while closed or dragging.
  set_visible(height > 0 || (phase != VoiceSheetPhase::closed && phase != VoiceSheetPhase::dragging));
  set_size_request(-1, static_cast<int>(height));
  switch (phase) {
    case VoiceSheetPhase::open:
      status_.set_text(pick("Tap the mic to record", "Koppints a mikrofonra a felvételhez"));
      stack_.set_visible_child("open");
      break;
    case VoiceSheetPhase::recording:
      status_.set_text(pick("Recording voice message", "Hangüzenet felvétele"));
      stack_.set_visible_child("recording");
      break;
    case VoiceSheetPhase::review: stack_.set_visible_child("review"); status_.set_text({}); break;
    case VoiceSheetPhase::dragging:
      status_.set_text(pick("Keep pulling to record a voice message", "Húzd tovább fel a hangüzenet felvételéhez"));
      // The hint's opacity comes from the controller during a pull; the line after the switch
      // restores full opacity for the other phases, which would otherwise inherit a faded status
      // text.
      status_.set_opacity(controller_.hintOpacity());
      break;
    case VoiceSheetPhase::closed: break;
  }
  if (phase != VoiceSheetPhase::dragging) status_.set_opacity(1);
  preview_.set_image_from_icon_name(playing_ ? "media-playback-pause-symbolic" : "media-playback-start-symbolic",
                                    Gtk::ICON_SIZE_LARGE_TOOLBAR);
  dismissReview_.set_sensitive(!sending_);
  preview_.set_sensitive(!sending_);
  send_.set_sensitive(!sending_);
  trim_.setInputEnabled(!sending_);
  trim_.setWaveformBars(reviewBars_);
  // The strip gets the duration, selection and playhead together with the shortest selection
  // allowed for this duration. After a reset these values are zero.
  trim_.setValues(duration_, trimStart_, trimEnd_, position_, voiceTrimMinimumMs(duration_));
  refreshTimes();
}

}  // namespace vantrel
