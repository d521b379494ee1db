#pragma once
// The last stop of every photo or video sent from a local file (camera, composer picks, paste,
// drop, the share hand-off): the file full-window on black with a caption, the quality choice
// (HQ photo; SD/HD/2K for this video only), for a video the trim strip, and Send (a long press
// picks a bubble effect; Enter sends), beside the caption while it is edited. It resolves with a `TalvoCameraResult` for its opener to
// send and uploads nothing itself. A trimmed video is cut to its range here (only that range is
// sent); a photo is turned upright on a worker.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/core/media/talvo_camera_result.h"
#include "application/widgets/kit/settings_choice_picker.h"
#include "application/widgets/capture_editors/drawing_overlay.h"
#include "application/widgets/capture_editors/talvo_media_editor_widgets.h"
#include "application/widgets/capture_preview/capture_preview_rules.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class MediaTrimStrip;
class VideoPlayerView;

// The image editors the preview offers in its tool row. Draw gets the picture and the current
// strokes and gives the whole new list (none: cancelled); crop gets the picture with the strokes
// flattened in and gives the cropped file (none: cancelled). While none is registered the row
// shows no editor.
struct CapturePreviewEditors {
  std::function<platform::Task<std::optional<std::vector<DrawingStroke>>>(Gtk::Window* over, std::string imagePath,
                                                                          std::vector<DrawingStroke> strokes)>
      draw;
  std::function<platform::Task<std::optional<std::string>>(Gtk::Window* over, std::string imagePath)> crop;
};

// A device photo gallery the app may write to (not an album). Where one is installed the tool row
// offers save-and-send; the desktop and Ubuntu Touch have none, so the control is not shown there.
struct CaptureGallerySaver {
  std::function<platform::Task<bool>()> mayWrite;
  std::function<platform::Task<bool>()> requestWrite;
  std::function<platform::Task<void>(std::string path, bool isVideo)> save;
};

class MediaCapturePreviewScreen : public Gtk::Window {
 public:
  MediaCapturePreviewScreen(platform::state::ProviderContainer& container, Gtk::Window* parent,
                            MediaCapturePreviewRequest request);
  ~MediaCapturePreviewScreen() override;

  // Resolves when the screen closes: the result on send, none from back. One awaiter.
  platform::Task<std::optional<TalvoCameraResult>> result() { return done_.task(); }
  static MediaCapturePreviewScreen* current();
  static void setImageEditors(CapturePreviewEditors editors);
  static void setGallerySaver(std::optional<CaptureGallerySaver> saver);

  void send(std::optional<std::string> bubbleEffect = std::nullopt);
  // What a long press on Send does: the effect sheet, then a send with the chosen effect.
  void sendWithEffectPicked();
  void back();
  // Exports, puts the file into the device gallery, then sends (no bubble effect).
  void saveAndSend();
  void setCaption(const std::string& text);
  std::string captionText() const;
  void chooseImageHq(bool hq);
  void chooseVideoQuality(UploadVideoQuality q);
  bool busy() const { return busy_; }
  const MediaCapturePreviewRequest& request() const { return request_; }
  std::string fileName() const { return request_.fileName; }
  bool sessionImageHq() const { return sessionImageHq_; }
  UploadVideoQuality sessionQuality() const { return sessionQuality_; }
  long long durationMs() const { return duration_; }
  long long trimStartMs() const { return trimStart_; }
  long long trimEndMs() const { return trimEnd_; }
  long long positionMs() const { return position_; }
  bool videoReady() const { return videoReady_; }
  bool thumbnailsLoading() const { return thumbsLoading_; }
  bool playing() const { return playing_; }
  bool seekInFlight() const { return seekInFlight_; }
  bool playButtonShown() const { return controlsVisible_ && play_.get_visible(); }
  // The picture's probe has answered; whether a picture is shown.
  bool imageProbed() const { return imageProbed_; }
  bool imageShown() const { return bool(shown_); }
  std::optional<std::pair<int, int>> imageSize() const { return imageSize_; }
  MediaTrimStrip* trimStrip() { return strip_; }
  VideoPlayerView* player() { return player_; }
  Gtk::Label& hqNote() { return hqNote_; }
  // The "Send as" choice: HQ or not for a photo, SD / HD / 2K for a video.
  SettingsChoiceGrid* qualityPicker() {
    return hqPicker_ ? static_cast<SettingsChoiceGrid*>(hqPicker_.get()) : videoPicker_.get();
  }
  TalvoSendButton& sendButton() { return send_; }
  TalvoSaveAndSendButton* saveAndSendButton() { return saveAndSend_.get(); }
  TalvoRoundMediaButton& backButton() { return back_; }
  Gtk::Button& addMessageButton() { return addMessage_; }
  Gtk::Button& playButton() { return play_; }
  bool captionEditing() const { return captionEditing_; }
  int captionHeight() const { return captionScroll_.get_allocated_height(); }
  // The window's focus widget (the display's input focus moves between test windows).
  bool captionFocused() const { return caption_.is_focus(); }
  Gtk::Box& editorTools() { return editorTools_; }
  TalvoRoundMediaButton* drawButton() { return drawButton_; }
  TalvoRoundMediaButton* cropButton() { return cropButton_; }
  // The drawing shown over the picture until it is sent or cropped.
  const std::vector<DrawingStroke>& strokes() const { return strokes_; }
  const std::string& imagePath() const { return imagePath_; }
  // The strip's callbacks (the strip calls them; tests drive the range through them too).
  void onRangeChanged(long long startMs, long long endMs);
  void onStripSeek(long long ms);
  void onHandleMoved(long long ms);
  void togglePlayback();
  // A tap on the video: hides the play button when shown, shows it when hidden.
  void tapVideo();
  // The picture's zoom and pan (1x to 4x), as the pinch, the drag and ctrl+scroll leave it.
  const PreviewZoom& zoom() const { return zoom_; }
  void zoomBy(double factor, double focusX, double focusY);
  void panBy(double dx, double dy);
  Gtk::DrawingArea& imageView() { return image_; }
  // The pinch's steps (what its gesture calls): its scale since it began, about its centre.
  void pinchBegin();
  void pinchChanged(double scale, double focusX, double focusY);
  // The caption row's Send, shown while the caption is edited (the tool row steps aside then).
  TalvoSendButton& captionSendButton() { return captionSend_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_delete_event(GdkEventAny* event) override;

 private:
  platform::Task<void> probeImageSize();
  platform::Task<void> initVideo();
  platform::Task<void> loadThumbnails();
  platform::Task<void> sendNow(std::optional<std::string> bubbleEffect);
  platform::Task<void> sendWithEffect();
  platform::Task<void> saveAndSendNow();
  // Whether the range cuts the video as the user set it (a camera recording's lead-in, where the
  // range opens, is no cut: such a recording goes out as recorded, never encoded again).
  bool userTrimmed() const;
  platform::Task<std::string> exportFile();
  platform::Task<void> openDrawEditor();
  platform::Task<void> openCropEditor();
  // The picture with the drawing baked in ("drawn_"), or the upright picture without one; unless
  // `flattenOnly`, the baked file becomes the picture and the drawing goes.
  platform::Task<std::string> exportImage(bool flattenOnly);
  void replaceImage(const std::string& path);
  void finish(std::optional<TalvoCameraResult> result);
  TalvoCameraResult resultFor(const std::string& path, std::optional<std::string> effect);
  bool onVideoTick();
  void seekThrottled(long long ms);
  platform::Task<void> seekAndSettle(long long ms);
  void showControls(bool autoHide);
  void setControlsShown(bool shown);
  bool onControlsTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void refreshPlayIcon();
  void scheduleControlsHide();
  void setBusy(bool busy);
  void refreshCaptionRow();
  void refreshQuality();
  void refreshStrip();
  bool drawImage(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onImageScroll(GdkEventScroll* event);
  void installZoomGestures();
  void refreshTools();
  void buildLayout();

  platform::state::ProviderContainer& container_;
  MediaCapturePreviewRequest request_;
  std::string imagePath_;
  std::optional<std::pair<int, int>> imageSize_;
  Glib::RefPtr<Gdk::Pixbuf> shown_;
  bool busy_ = false;
  bool imageProbed_ = false;
  bool closed_ = false;
  bool captionEditing_ = false;
  UploadVideoQuality sessionQuality_;
  bool sessionImageHq_;
  long long duration_ = 0, trimStart_ = 0, trimEnd_ = 0, position_ = 0;
  bool videoReady_ = false, playing_ = false, thumbsLoading_ = false, posterShown_ = false;
  bool controlsVisible_ = true, seekInFlight_ = false;
  std::optional<long long> pendingSeek_;
  std::vector<std::optional<std::string>> thumbnails_;

  AppOverlayHost root_;  // the effect sheet and toasts open over the preview, not under it
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 0};
  TalvoRoundMediaButton back_{"go-previous-symbolic", nullptr};
  Gtk::Overlay media_;
  Gtk::DrawingArea image_;
  Gtk::Spinner videoLoader_;
  VideoPlayerView* player_ = nullptr;
  Gtk::Image poster_;
  Gtk::Button play_;
  Gtk::Image playIcon_;
  double fade_ = 1, slide_ = 1, fadeFrom_ = 1, slideFrom_ = 1;
  gint64 fadeStart_ = 0;
  guint fadeTick_ = 0;
  Gtk::Box qualityBox_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label sendAs_;
  std::unique_ptr<SettingsChoicePicker<bool>> hqPicker_;
  std::unique_ptr<SettingsChoicePicker<UploadVideoQuality>> videoPicker_;
  Gtk::Label hqNote_;
  MediaTrimStrip* strip_ = nullptr;
  Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box captionRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button addMessage_;
  Gtk::ScrolledWindow captionScroll_;
  Gtk::TextView caption_;
  TalvoSendButton captionSend_{nullptr, nullptr};
  Gtk::Box tools_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Box editorTools_{Gtk::ORIENTATION_HORIZONTAL, 4};
  TalvoRoundMediaButton* drawButton_ = nullptr;
  TalvoRoundMediaButton* cropButton_ = nullptr;
  std::vector<DrawingStroke> strokes_;
  std::optional<CaptureGallerySaver> saver_;  // as installed when the screen opened
  std::unique_ptr<TalvoSaveAndSendButton> saveAndSend_;
  TalvoSendButton send_{nullptr, nullptr};
  Glib::RefPtr<Gtk::GestureMultiPress> videoTap_;
  PreviewZoom zoom_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  Glib::RefPtr<Gtk::GestureDrag> pan_;
  double pinchLast_ = 1, panLastX_ = 0, panLastY_ = 0;
  Gtk::EventBox busyLayer_;
  Gtk::Spinner busySpinner_;
  sigc::connection tick_, hideTimer_;
  std::vector<sigc::connection> captionSignals_;
  platform::Completer<std::optional<TalvoCameraResult>> done_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

// Opens the screen over `parent` and waits for it; the window goes once it has answered.
platform::Task<std::optional<TalvoCameraResult>> showMediaCapturePreview(platform::state::ProviderContainer& container,
                                                                         Gtk::Window* parent,
                                                                         MediaCapturePreviewRequest request);

}  // namespace vantrel
