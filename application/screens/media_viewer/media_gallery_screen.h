#pragma once
// The full-screen media gallery: one item at a time on black, swiped or stepped with the arrow
// keys and buttons, closed with its button or Escape. Pictures come from the item's file, its
// resolver or the authenticated media cache (decrypted for end-to-end media, never the blob),
// decoded on a worker; scrolling or pinching zooms and a drag then pans. Videos play in a
// `VideoPlayerView`. Reply and forward close it with that pick for the caller.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gestureswipe.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gdkmm/pixbuf.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/media_viewer/gallery_media_item.h"
#include "application/models/chat/media_info.h"
#include "application/screens/media_viewer/video_player_view.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class OfflineMediaPlaceholder;

// A picture fitted into its area, zoomed about a point and panned.
class GalleryImageView : public Gtk::DrawingArea {
 public:
  GalleryImageView();
  void setPicture(Glib::RefPtr<Gdk::Pixbuf> picture);
  bool hasPicture() const { return bool(picture_); }
  double zoom() const { return zoom_; }
  // Limited to 1..4; back at 1 the picture is centred again.
  void setZoom(double zoom);
  void resetZoom() { setZoom(1); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  double zoom_ = 1, panX_ = 0, panY_ = 0, dragX_ = 0, dragY_ = 0, pinchBase_ = 1;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
};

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
  void next();
  void previous();
  // Ends the gallery without a pick (once).
  void close();
  void pickReply();
  void pickForward();

  // The current picture has been decoded and is shown; the load failed.
  bool pictureShown() const;
  bool loadFailed() const { return failed_; }
  bool replyOffered() const;
  bool fadesIn() const { return options_.fadeIn; }
  VideoPlayerView& videoPlayer() { return video_; }
  GalleryImageView& imageView() { return image_; }
  Gtk::Label& title() { return title_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& nextButton() { return next_; }
  Gtk::Button& previousButton() { return prev_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  void on_map() override;

 public:
  // "Edit image": a private copy of the shown picture goes through the editor and the edited
  // file is sent into the conversation as a new image; the gallery stays open.
  platform::Task<void> editAndSendImage();
  bool editOffered() const;

 private:
  platform::Task<void> load(std::size_t index, std::uint64_t generation);
  void finish(std::optional<SharedMediaPopResult> result);
  void refreshChrome();
  void showPlaceholder(bool loading);
  void hidePlaceholder();
  bool onFadeTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  Options options_;
  Done onDone_;
  std::size_t index_ = 0;
  std::uint64_t generation_ = 0;
  bool failed_ = false;
  bool finished_ = false;
  gint64 fadeStart_ = 0;
  Gtk::Overlay overlay_;
  Gtk::Box stage_{Gtk::ORIENTATION_VERTICAL, 0};
  GalleryImageView image_;
  VideoPlayerView video_;
  OfflineMediaPlaceholder* placeholder_ = nullptr;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button close_, reply_, forward_, edit_, prev_, next_;
  Gtk::Label title_;
  Glib::RefPtr<Gtk::GestureSwipe> swipe_;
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

// The file to show an item from: its own file, its resolver's, or the media cache's (decrypted
// for end-to-end media); a video may instead stream from a signed URL that carries no token.
platform::Task<std::string> galleryItemSource(GalleryMediaItem item);

// Where the player reads a video: that file or signed URL, or, when neither comes, the server's
// own URL of a plain (not end-to-end) video with the bearer as a request header.
struct GalleryVideoSource {
  std::string location;
  std::map<std::string, std::string> headers;
};
platform::Task<GalleryVideoSource> galleryVideoSource(GalleryMediaItem item);

}  // namespace vantrel
