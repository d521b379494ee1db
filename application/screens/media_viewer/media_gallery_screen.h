#pragma once
// The full-screen media gallery: one item at a time on black, swiped, flung or stepped with the
// arrow keys and the desktop's on-screen arrows, closed with its back button, Escape or a drag
// of the page (80 px before it moves, closed from 0.17 of the height, fading as it goes).
// Pictures come from the item's file, its resolver or the authenticated media cache (decrypted
// for end-to-end media, never the blob), decoded on a worker at about 1.5 x the page's width
// (480..2048; a failed full picture falls back to its thumbnail at 720). The top bar (position,
// time, sender; reply, forward, copy, save and the video's picture-in-picture slot) and the
// reactions hide 2.5 s after a picture is shown and come back with a tap. The shown item is
// fetched at once, its neighbours 350 ms later. Videos play in a `VideoPlayerView`, muted by the
// preference, with a 45 s limit on the local file before a signed stream, and Retry and "Open in
// default player" when they cannot play.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/models/chat/media_info.h"
#include "application/core/media_viewer/gallery_rules.h"
#include "application/screens/media_viewer/gallery_image_page.h"
#include "application/screens/media_viewer/gallery_page_slide.h"
#include "application/screens/media_viewer/gallery_sources.h"
#include "application/screens/media_viewer/gallery_video_loading.h"
#include "application/screens/media_viewer/video_player_view.h"
#include "platform/async/completer.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/timer.h"

namespace vantrel {

class ApiClient;
class GalleryReactionOverlay;
class OfflineMediaPlaceholder;

class MediaGalleryScreen : public Gtk::EventBox {
 public:
  static constexpr std::string_view kPageType = "MediaGalleryScreen";
  static constexpr int kFadeMs = 400;
  struct Options {
    std::vector<GalleryMediaItem> items;
    std::size_t start = 0;  // clamped into the list
    std::optional<std::string> conversationId;
    bool fadeIn = false;  // the opening tile's fade (off when the platform asks for less motion)
    bool hungarian = false;
  };
  using Done = std::function<void(std::optional<SharedMediaPopResult>)>;

  MediaGalleryScreen(Options options, Done onDone);
  ~MediaGalleryScreen() override;
  void setOnDone(Done onDone) { onDone_ = std::move(onDone); }

  std::size_t index() const { return index_; }
  std::size_t count() const { return options_.items.size(); }
  const GalleryMediaItem* current() const;
  void showIndex(std::size_t index);
  // Slide to the neighbour (220 ms, unless animations are off); nothing while zoomed or pinching.
  void next();
  void previous();
  // Ends the gallery without a pick (once).
  void close();
  void pickReply();
  void pickForward();
  void copyCurrent();
  void saveCurrent();

  // The current picture has been decoded at its decode width (zoom draws from it) and is shown;
  // the page shows it sharp, perhaps still before that; the load failed.
  bool pictureShown() const;
  bool pictureDrawn() const;
  bool loadFailed() const { return failed_; }
  bool replyOffered() const;
  bool fadesIn() const { return options_.fadeIn; }
  // The top bar and the reactions are shown (not zoomed, not hidden by the timer or a tap).
  bool chromeVisible() const;
  bool zoomed() const { return zoomed_; }
  const GalleryDismissDrag& dismissDrag() const { return dismiss_; }
  // The video's error view ("Could not play this video" with Retry and the default player).
  bool videoErrorShown() const { return videoError_.get_visible(); }
  // The files the shown item and its neighbours were fetched as (index, priority), in order.
  const std::vector<std::pair<std::size_t, bool>>& prefetches() const { return prefetches_; }
  GalleryReactionOverlay& reactions() { return *reactions_; }
  Gtk::Box& topBar() { return bar_; }
  Gtk::Button& copyButton() { return copy_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Button& retryButton() { return retry_; }
  // A video's view until it plays: poster, loader, "Loading..." or the download's percentage.
  GalleryVideoLoadingView& videoLoading() { return videoLoading_; }
  VideoPlayerView& videoPlayer() { return video_; }
  GalleryImageView& imageView() { return image_; }
  GalleryPageSlide& pageSlide() { return slide_; }
  Gtk::Label& title() { return title_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& nextButton() { return next_; }
  Gtk::Button& previousButton() { return prev_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_key_release_event(GdkEventKey* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;

 public:
  // "Edit image": a private copy of the shown picture goes through the editor and the edited
  // file is sent into the conversation as a new image; the gallery stays open.
  platform::Task<void> editAndSendImage();
  bool editOffered() const;

 private:
  static std::shared_ptr<ApiClient> sessionApi();
  platform::Task<void> load(std::size_t index, std::uint64_t generation);
  platform::Task<void> loadPicture(GalleryMediaItem item, std::uint64_t generation);
  platform::Task<void> loadVideo(GalleryMediaItem item, std::uint64_t generation);
  platform::Task<void> loadPoster(GalleryMediaItem item, std::uint64_t generation);
  // Waits for the player to show the source: it started, it failed on the data it got (which a
  // later open may play), or it failed otherwise or not within the limit.
  enum class VideoStart { started, failedOnItsData, notStarted };
  platform::Task<VideoStart> videoStarts(std::uint64_t generation);
  void showVideoError();
  void startPendingLoad();
  void finish(std::optional<SharedMediaPopResult> result);
  void refreshChrome();
  void showPlaceholder(bool loading);
  void hidePlaceholder();
  bool onFadeTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool onFadeOutTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool onChromeTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void applyChrome();
  void setImageControlsVisible(bool visible, bool schedule);
  void scheduleImageControlsHide();
  void onImageTap();
  void onZoomChanged(bool zoomed);
  void onDismissDrag(double dy);
  void onDismissEnd();
  void applyDismiss();
  // Steps towards `direction` (+1 next) with the page already dragged by `dragged`.
  void step(int direction, double dragged);
  void onPageDrag(double dx);
  void onPageDragEnd(double dx, double velocityX);
  void prefetchAround(std::size_t index);
  void prefetch(std::size_t index, bool priority);
  bool expandedLayout() const;
  bool currentIsVideo() const;
  bool stepBlocked() const { return zoomed_ || pinching_; }

  Options options_;
  Done onDone_;
  std::size_t index_ = 0;
  std::uint64_t generation_ = 0;
  bool failed_ = false;
  bool finished_ = false;
  gint64 fadeStart_ = 0;
  bool zoomed_ = false, pinching_ = false;
  bool imageControlsVisible_ = true, videoControlsVisible_ = true;
  bool escapeDown_ = false;
  GalleryDismissDrag dismiss_;
  double fade_ = 1;  // the pages' and the background's opacity while dragged to close
  // The chrome's opacities move towards their targets over 200 ms.
  double barTarget_ = 1, arrowsTarget_ = 1;
  gint64 chromeTickAt_ = 0;
  guint chromeTick_ = 0, loadTick_ = 0, fadeOutTick_ = 0;
  sigc::connection loadIdle_;
  gint64 fadeOutStart_ = 0;
  double fadeOutFrom_ = 1;
  std::optional<SharedMediaPopResult> fadeOutResult_;
  bool loadPending_ = false;
  int allocatedWidth_ = 0;
  std::shared_ptr<platform::Completer<bool>> videoWait_;
  platform::Timer hideTimer_, prefetchTimer_;
  std::vector<std::pair<std::size_t, bool>> prefetches_;
  Gtk::Overlay overlay_;
  Gtk::Box stage_{Gtk::ORIENTATION_VERTICAL, 0};
  GalleryPageSlide slide_{stage_};
  GalleryImageView image_;
  GalleryVideoLoadingView videoLoading_;
  VideoPlayerView video_;
  Gtk::Box videoError_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Button retry_, openElsewhere_;
  OfflineMediaPlaceholder* placeholder_ = nullptr;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button close_, reply_, forward_, edit_, copy_, save_, prev_, next_;
  Gtk::Label title_;
  std::unique_ptr<GalleryReactionOverlay> reactions_;
  Glib::RefPtr<Gtk::GestureDrag> stageDrag_;
  double stageDragY_ = 0;
  // The stage's drag: its axis once chosen, and the last two samples for the fling's speed.
  int stageAxis_ = 0;  // 0 none, 1 horizontal, 2 vertical
  double stagePrevX_ = 0, stageLastX_ = 0;
  guint32 stagePrevAt_ = 0, stageLastAt_ = 0;  // the events' times (ms)
  std::vector<std::filesystem::path> shown_;  // the files shown, for the decrypted ones' deletion
  platform::Lifetime life_;
};

// One image (the gallery with that single item).
class ImageViewerScreen : public MediaGalleryScreen {
 public:
  static constexpr std::string_view kPageType = "ImageViewerScreen";
  ImageViewerScreen(MediaInfo media, Done onDone);
};

// One video (the gallery with that single item).
class VideoPlayerScreen : public MediaGalleryScreen {
 public:
  static constexpr std::string_view kPageType = "VideoPlayerScreen";
  VideoPlayerScreen(MediaInfo media, std::string messageId, Done onDone);
};

}  // namespace vantrel
