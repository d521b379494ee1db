/*
 * Runs the gallery window: builds its widgets, pages between items and hands one result to its
 * owner on closing. Page changes go through showIndex, which bumps generation_ so that older loads
 * drop their results, resets zoom, drag and controls, and starts the load once the page has a
 * width. Keys, buttons and drags lead mostly to step, finish or a change of the controls.
 * refreshChrome works out what the current item offers and ends in applyChrome, which sets opacity
 * targets for a tick callback to approach.
 */
#include "application/screens/media_viewer/media_gallery_screen.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/general.h>
#include <gtkmm/image.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/common/text_trim.h"
#include "application/core/data/users_notifier.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/media_viewer/paging_rules.h"
#include "application/core/shell/time_format.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_inputs.h"
#include "application/core/errors/app_errors.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/media_cache_api.h"
#include "application/core/transport/media_urls.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/gallery_reaction_overlay.h"
#include "application/screens/media_viewer/gallery_video_poster.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/services/audio/audio_source.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "application/services/media/saving/media_saver.h"
#include "application/services/upload/chat/chat_image_remix.h"
#include "application/core/media/talvo_camera_result.h"
#include "application/core/chat/e2e_service.h"
#include "application/core/errors/api_error_message.h"
#include "application/core/upload/upload_private_files.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_loader.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/media/offline_media_placeholder.h"
#include "platform/async/completer.h"
#include "platform/async/worker_pool.h"
#include "platform/system/heap_release.h"

namespace vantrel {

namespace {

// How long a picture's controls stay up untouched; setImageControlsVisible and
// scheduleImageControlsHide restart the wait.
constexpr auto kHideAfter = std::chrono::milliseconds(2500);
constexpr double kChromeFadeMs = 200;

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .media-gallery-stage { background-color: transparent; }
    .media-gallery-bar { background-color: transparent; min-height: 56px; padding: 0 8px;
      background-image: linear-gradient(to bottom, rgba(0, 0, 0, 0.72), rgba(0, 0, 0, 0)); }
    .media-gallery-bar label { color: #FFFFFF; font-size: 13pt; font-weight: 500; }
    .media-viewer-controls label { color: #FFFFFF; font-weight: 600; }
    .media-gallery-bar button, .media-viewer-controls button { color: #FFFFFF; background-image: none;
      background-color: transparent; border: none; box-shadow: none; border-radius: 20px; min-width: 36px; min-height: 36px; }
    .media-gallery-step { color: #FFFFFF; background-image: none; background-color: rgba(255, 255, 255, 0.22);
      border: 0.5px solid rgba(255, 255, 255, 0.22); border-radius: 999px; padding: 0; min-width: 48px; min-height: 48px; }
    .media-viewer-controls { background-color: transparent;
      background-image: linear-gradient(to bottom, rgba(0, 0, 0, 0), rgba(0, 0, 0, 0.72)); }
    .media-gallery-error label { color: #FFFFFF; }
    .media-gallery-error .outline { color: #FFFFFF; background-image: none; background-color: transparent;
      border: 1px solid rgba(255, 255, 255, 0.54); }
  )css");
}

}  // namespace

// The session's REST client in the app's container (the media cache's own when none).
std::shared_ptr<ApiClient> MediaGalleryScreen::sessionApi() {
  auto api = appProviderContainer().read(apiClientInputProvider);
  return api ? api : mediaCacheApiClient();
}

// ---- the gallery --------------------------------------------------------------------------

MediaGalleryScreen::MediaGalleryScreen(Options options, Done onDone)
    : options_(std::move(options)), onDone_(std::move(onDone)) {
  ensureStyles();
  set_name("media-gallery-screen");
  // Arrow keys and Escape are handled by the screen itself, so it must be able to hold the focus
  // that on_map grabs.
  set_can_focus(true);
  // on_draw paints the backdrop itself, at an alpha that falls during a drag to close, so GTK must
  // not fill in a background of its own.
  set_app_paintable(true);
  add_events(Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
  const bool hu = options_.hungarian;
  stage_.get_style_context()->add_class("media-gallery-stage");
  placeholder_ = chatMediaPlaceholder(OfflineMediaKind::image, {.loading = true});
  placeholder_->set_halign(Gtk::ALIGN_CENTER);
  placeholder_->set_valign(Gtk::ALIGN_CENTER);
  placeholder_->set_vexpand(true);
  // The picture, the video, the error and the two waiting views share one box. Hidden children of
  // a box take no room, so a view shown alone gets the whole stage.
  stage_.pack_start(*placeholder_, Gtk::PACK_EXPAND_WIDGET);
  stage_.pack_start(image_, Gtk::PACK_EXPAND_WIDGET);
  stage_.pack_start(videoLoading_, Gtk::PACK_EXPAND_WIDGET);
  stage_.pack_start(video_, Gtk::PACK_EXPAND_WIDGET);

  // A video that cannot play: why, Retry, and the system's player.
  videoError_.get_style_context()->add_class("media-gallery-error");
  videoError_.set_halign(Gtk::ALIGN_CENTER);
  videoError_.set_valign(Gtk::ALIGN_CENTER);
  videoError_.set_vexpand(true);
  videoError_.set_margin_start(24);
  videoError_.set_margin_end(24);
  auto* why = Gtk::make_managed<Gtk::Label>(mediaViewerText(MediaViewerText::couldNotPlay, hu));
  why->set_justify(Gtk::JUSTIFY_CENTER);
  retry_.set_label(mediaViewerText(MediaViewerText::retry, hu));
  retry_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  retry_.set_always_show_image(true);
  retry_.get_style_context()->add_class("suggested-action");
  retry_.set_margin_top(16);
  retry_.set_halign(Gtk::ALIGN_CENTER);
  openElsewhere_.set_label(mediaViewerText(MediaViewerText::openInDefaultPlayer, hu));
  openElsewhere_.set_image_from_icon_name("window-new-symbolic", Gtk::ICON_SIZE_BUTTON);
  openElsewhere_.set_always_show_image(true);
  openElsewhere_.get_style_context()->add_class("outline");
  openElsewhere_.set_margin_top(10);
  openElsewhere_.set_halign(Gtk::ALIGN_CENTER);
  retry_.signal_clicked().connect([this] {
    // Showing the same index again is a full restart: a new generation, a stopped player and a
    // fresh load.
    if (const auto* item = current(); item && item->isVideo()) showIndex(index_);
  });
  openElsewhere_.signal_clicked().connect([this] {
    if (const auto* item = current()) openMediaFile(this, item->media, item->id, item->localPath).detach();
  });
  videoError_.pack_start(*why, Gtk::PACK_SHRINK);
  videoError_.pack_start(retry_, Gtk::PACK_SHRINK);
  videoError_.pack_start(openElsewhere_, Gtk::PACK_SHRINK);
  stage_.pack_start(videoError_, Gtk::PACK_EXPAND_WIDGET);
  overlay_.add(slide_);

  // The top bar and the reactions come and go with a video's own controls.
  video_.setOnControlsVisibilityChanged([this](bool visible) {
    if (visible == videoControlsVisible_) return;
    videoControlsVisible_ = visible;
    applyChrome();
  });
  image_.setCallbacks({
      .onZoomChanged = [this](bool z) { onZoomChanged(z); },
      .onPinchActiveChanged = [this](bool p) { pinching_ = p; },
      .onDismissDrag = [this](double dy) { onDismissDrag(dy); },
      .onDismissEnd = [this] { onDismissEnd(); },
      .onTap = [this] { onImageTap(); },
      .onPageDrag = [this](double dx) { onPageDrag(dx); },
      .onPageDragEnd = [this](double dx, double v) { onPageDragEnd(dx, v); },
  });

  bar_.get_style_context()->add_class("media-gallery-bar");
  bar_.set_valign(Gtk::ALIGN_START);
  auto button = [](Gtk::Button& b, const char* icon, const std::string& tip) {
    b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    b.set_relief(Gtk::RELIEF_NONE);
    b.set_tooltip_text(tip);
    // Keeps the focus on the screen after a click, so the arrow keys and Escape go on working.
    b.set_focus_on_click(false);
  };
  button(close_, "go-previous-symbolic", mediaViewerText(MediaViewerText::close, hu));
  button(reply_, "mail-reply-sender-symbolic", mediaViewerText(MediaViewerText::reply, hu));
  button(forward_, "mail-forward-symbolic", mediaViewerText(MediaViewerText::forward, hu));
  button(edit_, "document-edit-symbolic", mediaViewerText(MediaViewerText::editImage, hu));
  button(copy_, "edit-copy-symbolic", mediaViewerText(MediaViewerText::copyToClipboard, hu));
  button(save_, "document-save-symbolic", mediaViewerText(MediaViewerText::save, hu));
  button(prev_, "pan-start-symbolic", mediaViewerText(MediaViewerText::previousArrow, hu));
  button(next_, "pan-end-symbolic", mediaViewerText(MediaViewerText::nextArrow, hu));
  // The cast holds because set_image_from_icon_name has just given each button a Gtk::Image.
  for (auto* step : {&prev_, &next_}) static_cast<Gtk::Image*>(step->get_image())->set_pixel_size(32);
  close_.signal_clicked().connect([this] { close(); });
  reply_.signal_clicked().connect([this] { pickReply(); });
  forward_.signal_clicked().connect([this] { pickForward(); });
  copy_.signal_clicked().connect([this] { copyCurrent(); });
  save_.signal_clicked().connect([this] { saveCurrent(); });
  edit_.signal_clicked().connect([this] { editAndSendImage().detach(); });
  prev_.signal_clicked().connect([this] { previous(); });
  next_.signal_clicked().connect([this] { next(); });
  title_.set_hexpand(true);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_margin_start(4);
  bar_.pack_start(close_, Gtk::PACK_SHRINK);
  bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  // The button comes from the video view but sits in this bar, so it fades along with it.
  bar_.pack_start(video_.pipButton(), Gtk::PACK_SHRINK);
  for (auto* b : {&reply_, &forward_, &edit_, &copy_, &save_}) bar_.pack_start(*b, Gtk::PACK_SHRINK);
  overlay_.add_overlay(bar_);
  reactions_ = std::make_unique<GalleryReactionOverlay>(options_.conversationId, hu);
  overlay_.add_overlay(*reactions_);
  for (auto* step : {&prev_, &next_}) {
    step->get_style_context()->add_class("media-gallery-step");
    step->set_valign(Gtk::ALIGN_CENTER);
    step->set_margin_start(12);
    step->set_margin_end(12);
    overlay_.add_overlay(*step);
  }
  prev_.set_halign(Gtk::ALIGN_START);
  next_.set_halign(Gtk::ALIGN_END);
  add(overlay_);
  // Runs before the flags below are set, as show_all skips flagged widgets and their children,
  // such as the labels and buttons of videoError_, would stay hidden.
  show_all();
  // Visibility follows the item; a parent's show_all must not undo it.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{placeholder_, &image_, &videoLoading_, &video_, &videoError_, &video_.pipButton(), &reply_,
                                                            &forward_, &edit_, &copy_, &prev_, &next_})
    w->set_no_show_all(true);
  videoError_.hide();
  videoLoading_.hide();

  // Videos and the loading view: a horizontal drag pages, a vertical one closes (pictures do
  // both themselves).
  stageDrag_ = Gtk::GestureDrag::create(stage_);
  stageDrag_->signal_drag_begin().connect([this](double, double) {
    stageDragY_ = 0;
    // 0 is undecided, 1 pages and 2 closes. The axis is chosen once per drag and then kept, so a
    // crooked drag does not switch between the two.
    stageAxis_ = 0;
    stagePrevX_ = stageLastX_ = 0;
    stagePrevAt_ = stageLastAt_ = gtk_get_current_event_time();
  });
  stageDrag_->signal_drag_update().connect([this](double ox, double oy) {
    // A drag along the video's seek bar scrubs; the pages hold still meanwhile.
    if (image_.get_visible() || video_.scrubbing()) return;
    if (stageAxis_ == 0) {
      // Small movements stay undecided: an offset of (6, 5) is about 7.8 long and is ignored,
      // while (9, 4) is about 9.8 long and picks paging. Equal parts pick closing.
      if (std::hypot(ox, oy) < 8) return;
      stageAxis_ = std::abs(ox) > std::abs(oy) ? 1 : 2;
    }
    if (stageAxis_ == 1) {
      // The last two samples are kept, as the speed at release comes from the distance and time
      // between them.
      stagePrevX_ = stageLastX_;
      stagePrevAt_ = stageLastAt_;
      stageLastX_ = ox;
      stageLastAt_ = gtk_get_current_event_time();
      onPageDrag(ox);
      return;
    }
    // The gesture reports the offset from where it began, but onDismissDrag takes the change since
    // the last call: offsets of 30 and then 42 send 12 the second time.
    onDismissDrag(oy - stageDragY_);
    stageDragY_ = oy;
  });
  stageDrag_->signal_drag_end().connect([this](double ox, double) {
    if (image_.get_visible() || video_.scrubbing()) return;
    if (stageAxis_ == 1) {
      // Event times are in milliseconds, so 12 pixels in 16 ms make 750 pixels a second. Two
      // samples with the same time, or a pointer that rested over 100 ms before release, count as
      // no speed, and the distance alone is left to decide.
      const double dt = static_cast<double>(stageLastAt_ - stagePrevAt_) / 1000.0;
      const bool rested = gtk_get_current_event_time() - stageLastAt_ > 100;
      onPageDragEnd(ox, dt > 0 && !rested ? (stageLastX_ - stagePrevX_) / dt : 0);
    } else if (stageAxis_ == 2) {
      onDismissEnd();
    }
  });
  // A new size may change the layout (the arrows) and lets a waiting page load: both on the next
  // frame, never inside the allocation, as they show and hide widgets.
  signal_size_allocate().connect([this](Gtk::Allocation& a) {
    // A waiting picture starts decoding once this frame is out rather than a frame later.
    if (loadPending_ && a.get_width() > 1 && !loadIdle_.connected())
      loadIdle_ = Glib::signal_idle().connect([this] {
        startPendingLoad();
        return false;
      });
    // At most one tick is pending. While a load waits, even an unchanged width asks for one. The
    // idle callback and the tick may both call startPendingLoad; the first one with a usable width
    // clears loadPending_ and the other finds nothing to do.
    if ((a.get_width() == allocatedWidth_ && !loadPending_) || loadTick_) return;
    allocatedWidth_ = a.get_width();
    loadTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      // Returning false removes the callback, so its id is cleared here and the destructor does
      // not try to remove it again.
      loadTick_ = 0;
      refreshChrome();
      startPendingLoad();
      return false;
    });
  });
  if (options_.items.empty()) {
    showPlaceholder(false);
    refreshChrome();
  } else {
    showIndex(clampGalleryIndex(static_cast<std::int64_t>(options_.start), options_.items.size()));
  }
}

MediaGalleryScreen::~MediaGalleryScreen() {
  // These callbacks use this, so they are taken away before the rest of the screen is torn down.
  removeTickCallback(*this, chromeTick_);
  removeTickCallback(*this, loadTick_);
  loadIdle_.disconnect();
  removeTickCallback(*this, fadeOutTick_);
  // The player lets go of its file first.
  video_.stop();
  // shown_ also lists prefetched neighbours and the files behind posters, not only pictures that
  // were on screen.
  ViewerHandoffFiles::removeDecryptedViews(shown_);
  // Full-size decodes and the player's buffers leave freed heap behind (see the chat page's).
  platform::releaseFreedHeapWhenQuiet();
}

// Null when index_ lies past the items, as in an empty gallery. The pointer leads into
// options_.items, so code that waits copies the item instead.
const GalleryMediaItem* MediaGalleryScreen::current() const {
  return index_ < options_.items.size() ? &options_.items[index_] : nullptr;
}

bool MediaGalleryScreen::currentIsVideo() const {
  const auto* item = current();
  return item && item->isVideo();
}

// Makes an item the current one from a clean state, whatever the last page was doing. Calling it
// with the index already shown reloads that page.
void MediaGalleryScreen::showIndex(std::size_t index) {
  if (options_.items.empty()) return;
  hideTimer_.cancel();
  index_ = clampGalleryIndex(static_cast<std::int64_t>(index), options_.items.size());
  // From here on, a load started for the previous page sees that its number is out of date and
  // leaves the widgets alone.
  ++generation_;
  // A video still waiting to start gives up.
  if (videoWait_) videoWait_->complete(false);
  videoWait_.reset();
  // Removed before the player is stopped below, so that stopping cannot call the handler of the
  // page being left.
  video_.setOnStateChanged(nullptr);
  failed_ = false;
  zoomed_ = pinching_ = false;
  dismiss_.reset();
  imageControlsVisible_ = videoControlsVisible_ = true;
  video_.stop();
  video_.hide();
  videoError_.hide();
  // Drops the old picture as well as hiding the view, so the previous page cannot flash up when
  // image_ is shown again.
  image_.setPicture({});
  image_.hide();
  showPlaceholder(true);
  applyDismiss();
  refreshChrome();
  if (const auto* item = current()) reactions_->setItem(*item);
  // The page is laid out first: pictures decode at its width.
  loadPending_ = true;
  // Does nothing before the first allocation; the size handler then calls it again.
  startPendingLoad();
  // A page set before the screen is mapped gets its hide timer from on_map.
  if (get_mapped()) scheduleImageControlsHide();
}

// Several callers may race to start the same load, so the flag is cleared before anything begins
// and each showIndex leads to one load at most. GTK reports a width of 1 until the widget is
// allocated, which is no size to decode for.
void MediaGalleryScreen::startPendingLoad() {
  if (!loadPending_ || get_allocated_width() <= 1) return;
  loadPending_ = false;
  prefetchAround(index_);
  // The generation is passed by value: load keeps the number it began with while generation_ moves
  // on.
  load(index_, generation_).detach();
}

// A step during a slide starts from where the page stands.
void MediaGalleryScreen::next() { step(1, slide_.offset()); }

void MediaGalleryScreen::previous() { step(-1, slide_.offset()); }

// dragged is how far the page stands from rest when the step begins, 0 for a still page, so the
// animation goes on from there without a jump.
void MediaGalleryScreen::step(int direction, double dragged) {
  // index_ is unsigned, so the end is tested with index_ + 1; size() - 1 would wrap round in an
  // empty gallery.
  const bool exists = direction > 0 ? index_ + 1 < options_.items.size() : index_ > 0;
  if (stepBlocked() || !exists) {
    // Nowhere to go: a dragged page glides back.
    if (dragged != 0) slide_.slideIn(dragged);
    return;
  }
  auto settings = Gtk::Settings::get_default();
  const bool animate = get_mapped() && get_allocated_width() > 1 &&
                       (!settings || settings->property_gtk_enable_animations().get_value());
  // The page that leaves is kept as it looked; the next one slides in from beside it.
  if (animate) slide_.captureLeaving();
  // Comes after captureLeaving, because it hides and empties the very views that the capture has
  // to show.
  showIndex(direction > 0 ? index_ + 1 : index_ - 1);
  // On a page 400 wide that was dragged to -150, the next one starts at 400 - 150 = 250 and glides
  // to 0. Going back from +150, it starts at -250.
  if (animate) slide_.slideIn(direction * get_allocated_width() + dragged);
  else slide_.setDragOffset(0);
}

// The page follows the finger; at the first or the last item it gives only a third of the way.
void MediaGalleryScreen::onPageDrag(double dx) {
  if (stepBlocked()) return;
  // A negative dx reaches for the next item: at the last one, a drag of -90 moves the page by -30.
  const bool edge = (dx < 0 && index_ + 1 >= options_.items.size()) || (dx > 0 && index_ == 0);
  slide_.setDragOffset(edge ? dx / 3 : dx);
}

void MediaGalleryScreen::onPageDragEnd(double dx, double velocityX) {
  // The choice rests on the pointer's own travel in dx, not on the page's offset, which is damped
  // at the ends. With 0 the page glides back from where it stands.
  const int direction = stepBlocked() ? 0 : galleryDragStep(dx, velocityX, get_allocated_width());
  if (direction == 0) {
    slide_.slideIn(slide_.offset());
    return;
  }
  step(direction, slide_.offset());
}

void MediaGalleryScreen::close() { finish(std::nullopt); }

void MediaGalleryScreen::pickReply() {
  if (!replyOffered()) return;
  // replyOffered has checked that there is a current item, so it can be dereferenced here.
  finish(SharedMediaPopResult{.messageId = current()->id, .reply = true});
}

void MediaGalleryScreen::pickForward() {
  if (!replyOffered()) return;
  finish(SharedMediaPopResult{.messageId = current()->id, .reply = false});
}

// Copy and save report their own progress and outcome as toasts over the gallery.
void MediaGalleryScreen::copyCurrent() {
  const auto* item = current();
  // Agrees with refreshChrome, which hides the copy button for a local file.
  if (!item || item->localPath) return;
  copyMediaToClipboard(mediaViewerSaveContext(this, life_.token(), sessionApi()), sessionApi(), item->media, item->type)
      .detach();
}

void MediaGalleryScreen::saveCurrent() {
  const auto* item = current();
  if (!item) return;
  auto context = mediaViewerSaveContext(this, life_.token(), sessionApi());
  if (item->localPath) {
    saveLocalFileToDevice(std::move(context), *item->localPath, item->media.name, item->isVideo() ? "video" : "image")
        .detach();
  } else {
    saveMediaToDevice(std::move(context), sessionApi(), item->media, item->type).detach();
  }
}

// Closing, replying and forwarding all end here. finished_ lets the result out once, so a second
// close, for instance during the fade-out, is ignored.
void MediaGalleryScreen::finish(std::optional<SharedMediaPopResult> result) {
  if (finished_) return;
  finished_ = true;
  hideTimer_.cancel();
  prefetchTimer_.cancel();
  video_.stop();
  // A gallery that faded in from its tile fades out again before it closes; nothing takes input
  // meanwhile.
  if (options_.fadeIn && get_mapped()) {
    set_sensitive(false);
    // Kept in a member because the callback runs only at the end of the fade, long after this call
    // has returned.
    fadeOutResult_ = std::move(result);
    fadeOutFrom_ = get_opacity();
    fadeOutTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onFadeOutTick(clock); });
    return;
  }
  // The callback may close the page that owns this screen.
  if (auto done = onDone_) done(std::move(result));
}

bool MediaGalleryScreen::onFadeOutTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // The first frame sets the start, so a delay before it is not counted. Frame times are in
  // microseconds, hence the factor of 1000 below.
  if (fadeOutStart_ == 0) fadeOutStart_ = now;
  const double t = static_cast<double>(now - fadeOutStart_) / (kFadeMs * 1000.0);
  // From an opacity of 0.8, half of kFadeMs leaves 0.4. The lower bound catches a last frame that
  // comes late and would give a negative value.
  set_opacity(std::max(0.0, fadeOutFrom_ * (1 - t)));
  if (t < 1) return true;
  // Cleared before the callback, which may destroy this screen, as the destructor removes whatever
  // tick is still noted here.
  fadeOutTick_ = 0;
  // The callback may close the page that owns this screen.
  if (auto done = onDone_) done(std::move(fadeOutResult_));
  return false;
}

bool MediaGalleryScreen::pictureShown() const { return image_.get_visible() && image_.hasPicture(); }
bool MediaGalleryScreen::pictureDrawn() const { return image_.get_visible() && image_.showsPicture(); }

// Only items that are messages of the conversation can be answered or passed on.
bool MediaGalleryScreen::replyOffered() const {
  const auto* item = current();
  return item && options_.conversationId && !options_.conversationId->empty() && !item->id.empty() &&
         item->createdAt.has_value();
}

bool MediaGalleryScreen::chromeVisible() const {
  // Zoom overrides both flags without changing them.
  if (zoomed_) return false;
  // A video's chrome follows its own controls.
  return currentIsVideo() ? videoControlsVisible_ : imageControlsVisible_;
}

bool MediaGalleryScreen::expandedLayout() const {
  const auto* top = get_toplevel();
  // The window's width decides the layout, not the gallery's. The gallery's own width stands in
  // until the window has been allocated.
  const double width = top && top->get_allocated_width() > 1 ? top->get_allocated_width() : get_allocated_width();
  return isExpandedLayout(width, appProviderContainer().read(appLayoutPreferenceProvider));
}

bool MediaGalleryScreen::editOffered() const {
  const auto* item = current();
  // Unlike replyOffered, this asks for no message id or time: the edited picture is queued into
  // the conversation and does not refer to the message.
  return item && item->type == "image" && options_.conversationId && !options_.conversationId->empty();
}

// Prepares a copy of the picture behind a loader, opens the capture preview on it, queues what
// comes back and waits for the queue's answer. Failures up to that point end in an error toast,
// while leaving the preview without a result ends it silently.
platform::Task<void> MediaGalleryScreen::editAndSendImage() {
  if (!editOffered()) co_return;
  // Item, conversation and language are copied before the first wait, since the user may page on
  // and current() would then be another item.
  const GalleryMediaItem item = *current();
  const std::string conversationId = *options_.conversationId;
  const bool hu = options_.hungarian;
  auto& container = appProviderContainer();
  AppDialogSpec spec;
  auto* loader = Gtk::make_managed<AppLoader>(36);
  loader->set_halign(Gtk::ALIGN_CENTER);
  spec.content = loader;
  showAppDialog(this, std::move(spec), false).detach();
  std::string copy;
  try {
    auto prepare = prepareGalleryImageForEdit(container, item);
    copy = co_await platform::guarded(life_, std::move(prepare));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    // The loader is closed on this road as well as on success, or it would stay over the gallery.
    closeAppDialog();
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  closeAppDialog();
  // The capture preview, with its crop and draw tools and the caption, is the edit.
  auto edit = openMediaCapturePreview(container, MediaCapturePreviewRequest{.path = copy, .fileName = item.media.name.value_or("")});
  std::optional<TalvoCameraResult> result = co_await platform::guarded(life_, std::move(edit));
  // The preview may return the very path it was given. That file is then the one queued below, so
  // it must not be removed.
  const std::optional<std::string> edited = result ? std::make_optional(result->path) : std::nullopt;
  // The copy goes when the edit wrote a file of its own or none.
  if (!edited || *edited != copy) platform::runInWorker([copy] { UploadPrivateFiles::removeQuietly(copy); }).detach();
  if (!edited) co_return;
  const std::string name = galleryEditedFileName(item.media.name.value_or(""), *edited);
  // The queue answers later: none for sent, else its text for the user.
  auto outcome = std::make_shared<platform::Completer<std::optional<std::string>>>();
  // Both callbacks share ownership of the completer, so a late answer still has something to
  // complete after this screen has gone.
  auto answered = outcome->task();
  try {
    enqueueEditedChatImage(
        conversationId, [outcome] { outcome->complete(std::nullopt); },
        [outcome](std::exception_ptr, const std::string& text) { outcome->complete(text); }, container,
        {*edited, name, result->caption.value_or(""), E2eMediaCrypto::mediaInfoNeedsFileDecrypt(item.media)});
  } catch (const std::exception& e) {
    // This handles an error thrown while queueing; one that turns up later arrives through the
    // second callback as text.
    AppToast::error(this, apiErrorMessage(e));
    co_return;
  }
  const std::optional<std::string> failure = co_await platform::guarded(life_, std::move(answered));
  if (failure) AppToast::error(this, *failure);
  else AppToast::success(this, mediaViewerText(MediaViewerText::editedImageSent, hu));
}

// Depends on the item, the layout width and the zoom, so it has to run again after a change in any
// of them.
void MediaGalleryScreen::refreshChrome() {
  const std::size_t n = options_.items.size();
  const auto* item = current();
  std::optional<std::string> time, sender;
  if (item && item->createdAt)
    time = formatDatePattern(*item->createdAt, "jm", options_.hungarian ? "hu" : "en");
  if (item && item->senderId) {
    auto& c = appProviderContainer();
    // Without a signed-in user the id is empty and the sender is left out, as an own message could
    // not be told from another's.
    const std::string me = c.read(signedInUserIdProvider);
    if (!me.empty() && *item->senderId == me) sender = options_.hungarian ? "Te" : "You";
    else if (!me.empty()) {
      if (const auto user = c.read(userByIdProvider(*item->senderId))) sender = user->displayName;
    }
  }
  title_.set_text(item ? galleryMiddleLabel(index_, n, time, sender) : std::string());
  const bool expanded = expandedLayout();
  image_.setExpanded(expanded);
  const bool arrows = expanded && n >= 2 && !zoomed_;
  prev_.set_visible(arrows && index_ > 0);
  next_.set_visible(arrows && index_ + 1 < n);
  const bool offered = replyOffered();
  reply_.set_visible(offered);
  forward_.set_visible(offered);
  edit_.set_visible(editOffered());
  copy_.set_visible(item && !item->localPath);
  applyChrome();
}

// The bar fades to the pages' opacity while shown and to 0 while hidden, the arrows to 1 or 0,
// both over 200 ms; hidden chrome takes no clicks.
void MediaGalleryScreen::applyChrome() {
  const bool shown = chromeVisible();
  // During a drag to close the bar follows the page: with fade_ at 0.5 its target is 0.5, while
  // the arrows keep 1.
  barTarget_ = shown ? fade_ : 0;
  arrowsTarget_ = shown ? 1 : 0;
  reactions_->setChromeVisible(shown);
  // Clicks work again as soon as the chrome starts to appear. On hiding they end only when
  // onChromeTick has brought the opacity down to 0.
  if (shown) {
    bar_.set_sensitive(true);
    prev_.set_sensitive(true);
    next_.set_sensitive(true);
  }
  // prev_ speaks for both arrows, which share a target and are stepped together. A tick that is
  // already running reads the new targets on its next frame, so a second one would double the
  // speed.
  if (!chromeTick_ && (bar_.get_opacity() != barTarget_ || prev_.get_opacity() != arrowsTarget_)) {
    chromeTickAt_ = 0;
    chromeTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onChromeTick(clock); });
  }
}

bool MediaGalleryScreen::onChromeTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // The first frame has no earlier time to measure from and moves nothing. After that a 16 ms
  // frame moves 16 / 200 = 0.08, so only a change over the whole range takes the full 200 ms.
  const double step = chromeTickAt_ == 0 ? 0 : static_cast<double>(now - chromeTickAt_) / (kChromeFadeMs * 1000.0);
  chromeTickAt_ = now;
  auto towards = [step](Gtk::Widget& w, double target) {
    const double o = w.get_opacity();
    const double next = o < target ? std::min(target, o + step) : std::max(target, o - step);
    w.set_opacity(next);
    // GTK keeps opacity in 256 steps: a widget read back as 0 is invisible, so it takes no clicks.
    if (w.get_opacity() == 0) w.set_sensitive(false);
    // Tests the computed value, since the opacity read back from GTK is rounded and may never
    // equal the target exactly.
    return next == target;
  };
  bool done = towards(bar_, barTarget_);
  // done stands last in each condition so that towards runs for every widget; placed first, it
  // would short-circuit and leave the arrows behind while the bar still moves.
  done = towards(prev_, arrowsTarget_) && done;
  done = towards(next_, arrowsTarget_) && done;
  if (done) chromeTick_ = 0;
  return !done;
}

// The timer is cancelled even when the visibility stays the same, so a call with both arguments
// true starts the wait afresh.
void MediaGalleryScreen::setImageControlsVisible(bool visible, bool schedule) {
  hideTimer_.cancel();
  if (imageControlsVisible_ != visible) {
    imageControlsVisible_ = visible;
    applyChrome();
  }
  if (visible && schedule) scheduleImageControlsHide();
}

void MediaGalleryScreen::scheduleImageControlsHide() {
  hideTimer_.cancel();
  // Zoom hides the chrome by itself, and a video's controls have their own timing, so neither
  // needs this timer.
  if (!imageControlsVisible_ || zoomed_ || currentIsVideo()) return;
  hideTimer_ = platform::Timer::once(kHideAfter, [this] {
    // Tested again because zoom, page or controls may have changed while the timer ran.
    if (imageControlsVisible_ && !zoomed_ && !currentIsVideo()) setImageControlsVisible(false, false);
  });
}

void MediaGalleryScreen::onImageTap() {
  // With the chrome hidden by zoom, a toggle would have no visible effect now and a surprising one
  // afterwards.
  if (zoomed_) return;
  setImageControlsVisible(!imageControlsVisible_, true);
}

void MediaGalleryScreen::onZoomChanged(bool zoomed) {
  // Repeated reports are dropped, or each would show the controls again and restart their timer.
  if (zoomed == zoomed_) return;
  zoomed_ = zoomed;
  if (zoomed) {
    hideTimer_.cancel();
    refreshChrome();
    return;
  }
  refreshChrome();
  // Leaving zoom brings a picture's controls back even if they were hidden before it, and they
  // hide again after the usual wait.
  if (!currentIsVideo()) setImageControlsVisible(true, true);
}

void MediaGalleryScreen::onDismissDrag(double dy) {
  if (dismiss_.drag(dy, stepBlocked())) applyDismiss();
}

void MediaGalleryScreen::onDismissEnd() {
  const double height = get_allocated_height();
  // If the drag does not close the gallery, applyDismiss puts the page and the backdrop where end
  // has left the offset.
  if (dismiss_.end(height, stepBlocked())) {
    close();
    return;
  }
  applyDismiss();
}

// The pages move with the drag and fade with the background; the bar follows while shown.
void MediaGalleryScreen::applyDismiss() {
  // This one value drives the picture, the other views, the backdrop in on_draw and the bar's
  // target, so it is set before the redraw and applyChrome.
  fade_ = galleryDismissFade(dismiss_.offset, get_allocated_height());
  image_.setDismiss(dismiss_.offset, fade_);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&video_, &videoError_, &videoLoading_, placeholder_})
    if (w->get_opacity() != fade_) w->set_opacity(fade_);
  queue_draw();
  applyChrome();
}

bool MediaGalleryScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Painted before the children, which therefore lie on top of the black; an alpha below 1 lets
  // what is behind the gallery through.
  cr->set_source_rgba(0, 0, 0, fade_);
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

// The shown item at once with priority; its neighbours after 350 ms, unless the page changed.
void MediaGalleryScreen::on_map() {
  Gtk::EventBox::on_map();
  grab_focus();
  refreshChrome();
  scheduleImageControlsHide();
  // The first tick sets fadeStart_, so mapping the screen again later does not repeat the fade.
  if (options_.fadeIn && fadeStart_ == 0) {
    set_opacity(0);
    add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onFadeTick(clock); });
  }
}

bool MediaGalleryScreen::onFadeTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (fadeStart_ == 0) fadeStart_ = now;
  const double t = static_cast<double>(now - fadeStart_) / (kFadeMs * 1000.0);
  set_opacity(std::min(1.0, t));
  // Returning false at the end removes the tick. A late last frame can push t past 1, which the
  // bound above cuts to full opacity.
  return t < 1;
}

bool MediaGalleryScreen::on_key_press_event(GdkEventKey* event) {
  switch (event->keyval) {
    // Returning true ends the handling of the key, so GTK does not also use the arrows to move the
    // focus between the buttons.
    case GDK_KEY_Left: previous(); return true;
    case GDK_KEY_Right: next(); return true;
    case GDK_KEY_Escape:
      // A held Escape closes once.
      if (!escapeDown_) close();
      escapeDown_ = true;
      return true;
    default: return Gtk::EventBox::on_key_press_event(event);
  }
}

bool MediaGalleryScreen::on_key_release_event(GdkEventKey* event) {
  // Only the release arms Escape again; presses repeated while the key is held find escapeDown_
  // still set.
  if (event->keyval == GDK_KEY_Escape) escapeDown_ = false;
  return Gtk::EventBox::on_key_release_event(event);
}

// A gallery of one picture. With one item there is nowhere to step and no arrows appear, and as no
// conversation is given, reply, forward and edit are not offered.
ImageViewerScreen::ImageViewerScreen(MediaInfo media, Done onDone)
    : MediaGalleryScreen(Options{.items = {singleImageItem(std::move(media))}, .hungarian = AppLocalizations::of().isHungarian()},
                         std::move(onDone)) {}

// The same for one video. The message id goes into the item, but without a conversation
// replyOffered still says no.
VideoPlayerScreen::VideoPlayerScreen(MediaInfo media, std::string messageId, Done onDone)
    : MediaGalleryScreen(Options{.items = {singleVideoItem(std::move(media), std::move(messageId))},
                                 .hungarian = AppLocalizations::of().isHungarian()},
                         std::move(onDone)) {}

}  // namespace vantrel
