/*
 * Opens the media viewers as full-screen navigator pages and builds their widgets from a string
 * argument. An open call writes its input into that argument, pushes the page and waits for it to
 * be popped, while the registered builder reads the argument back. Gallery items and share
 * callbacks wait in static maps keyed by the argument, so an entry has to be stored before the
 * push and is erased after it. Files without a viewer page are fetched and handed to the phone's
 * video player or the desktop's application. The maps have no lock, so this code belongs on the UI
 * thread.
 */
#include "application/screens/media_viewer/media_viewer_pages.h"

#include <gio/gio.h>
#include <gtkmm/settings.h>

#include <any>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/feature_registry.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/document_viewer_screen.h"
#include "application/screens/media_viewer/gallery_video_poster.h"
#include "application/screens/media_viewer/location_viewer_screen.h"
#include "application/screens/media_viewer/media_gallery_screen.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/screens/media_viewer/pip_video_feature.h"
#include "application/screens/media_viewer/system_file_opener.h"
#include "application/screens/media_viewer/ubuntu_touch_video_handoff.h"
#include "application/core/media_viewer/video_handoff_rules.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/media_urls.h"
#include "application/e2e/media/e2e_media_crypto.h"
#include "platform/async/worker_pool.h"
#include "platform/json/bounded_json.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

struct GalleryRequest {
  std::vector<GalleryMediaItem> items;
  std::size_t start = 0;
  GalleryOpenOptions options;
};

// The open galleries' inputs by their page argument; a page rebuilt (a new language) finds its
// items again, and they leave when the page closes.
std::map<std::string, GalleryRequest>& galleryRequests() {
  static std::map<std::string, GalleryRequest> requests;
  return requests;
}

// Closes the page that shows `page` with `result`, when it is the top page.
void popPage(Gtk::Widget* page, std::any result) {
  // A page that is covered or already popped is not on top, so a late callback from it does
  // nothing instead of closing some other page.
  auto& nav = appNavigator();
  if (nav.top() && nav.top()->widget == page) nav.pop(std::move(result));
}

// Without a pick the std::any stays empty. With one it holds the plain SharedMediaPopResult, not
// the optional, because openChatMediaGallery casts to exactly that type.
MediaGalleryScreen::Done popWith(Gtk::Widget* page) {
  return [page](std::optional<SharedMediaPopResult> pick) {
    std::any result;
    if (pick) result = *pick;
    popPage(page, std::move(result));
  };
}

// A viewer's page argument: the media and, when given, the message id and a local file.
std::string mediaArg(const MediaInfo& media, const std::string& messageId,
                     const std::optional<std::string>& localPath = std::nullopt) {
  nlohmann::json j{{"media", nlohmann::json(media.toJson())}, {"messageId", messageId}};
  // The key is left out when there is no path, so parseMediaArg can tell "no local file" from an
  // empty path.
  if (localPath) j["localPath"] = *localPath;
  return j.dump();
}

// The decoded form of what mediaArg writes; the defaults stand for whatever the argument lacked.
struct MediaArg {
  MediaInfo media;
  std::string messageId;
  std::optional<std::string> localPath;
};

// Reads an argument back field by field. Text that is not a JSON object gives an all-default
// result, and media that cannot be read leaves only `media` at its default. For example
// {"media":{},"messageId":"m1"} yields the id "m1" and no local path. Unknown keys are ignored,
// which lets openSharedMediaFile add one of its own.
MediaArg parseMediaArg(const std::string& arg) {
  MediaArg out;
  const auto j = platform::json::tryParse(arg).value_or(nullptr);
  if (!j.is_object()) return out;
  try {
    if (j.contains("media") && j["media"].is_object()) out.media = MediaInfo::fromJson(j["media"]);
  } catch (const std::exception&) {
  }
  out.messageId = j.value("messageId", "");
  if (j.contains("localPath") && j["localPath"].is_string()) out.localPath = j["localPath"].get<std::string>();
  return out;
}

// Builds the gallery from the request stored under the page argument. When no request is stored,
// the screen gets an empty item list and start 0.
MediaGalleryScreen* buildGallery(const AppPage& page) {
  MediaGalleryScreen::Options o;
  o.hungarian = AppLocalizations::of().isHungarian();
  if (auto it = galleryRequests().find(page.arg); it != galleryRequests().end()) {
    // Copied, not moved: the stored request must stay whole for the next rebuild of the same page.
    o.items = it->second.items;
    o.start = it->second.start;
    o.conversationId = it->second.options.conversationId;
    o.fadeIn = it->second.options.fadeIn;
  }
  auto* screen = Gtk::make_managed<MediaGalleryScreen>(std::move(o), nullptr);
  // Set after construction because the callback needs the finished widget's pointer to recognise
  // its own page.
  screen->setOnDone(popWith(screen));
  return screen;
}

ImageViewerScreen* buildImage(const AppPage& page) {
  MediaArg a = parseMediaArg(page.arg);
  // The image viewer takes only the media; the message id in the argument is empty for it.
  auto* screen = Gtk::make_managed<ImageViewerScreen>(std::move(a.media), nullptr);
  screen->setOnDone(popWith(screen));
  return screen;
}

VideoPlayerScreen* buildVideo(const AppPage& page) {
  MediaArg a = parseMediaArg(page.arg);
  auto* screen = Gtk::make_managed<VideoPlayerScreen>(std::move(a.media), std::move(a.messageId), nullptr);
  screen->setOnDone(popWith(screen));
  return screen;
}

// The Share of open viewers by their page argument; it leaves when the page closes.
std::map<std::string, MediaViewerShare>& viewerShares() {
  static std::map<std::string, MediaViewerShare> shares;
  return shares;
}

// Shared by the PDF and text viewers, which take the same constructor arguments and close without
// a result. The share entry is looked up by the full argument, so a viewer opened by openMediaFile
// finds none and keeps its Save button.
template <class Viewer>
Viewer* buildDocument(const AppPage& page) {
  MediaArg a = parseMediaArg(page.arg);
  auto* screen = Gtk::make_managed<Viewer>(std::move(a.media), std::move(a.localPath), std::move(a.messageId), nullptr);
  screen->setOnClose([screen] { popPage(screen, {}); });
  if (auto it = viewerShares().find(page.arg); it != viewerShares().end())
    screen->offerShareInsteadOfSave(AppLocalizations::of().isHungarian() ? "Megosztás" : "Share", it->second);
  return screen;
}

// Pushes a viewer and completes when the push does, dropping any result. The type is copied into a
// std::string so the page does not depend on the caller's view.
platform::Task<void> pushViewer(std::string_view type, std::string arg) {
  PushOptions o;
  o.fullscreenDialog = true;
  auto push = pushAppPage(appNavigator(), AppPage{std::string(type), std::move(arg)}, o);
  co_await std::move(push);
}

}  // namespace

namespace {
// Created on first use, so the order in which static objects are set up does not matter. It holds
// an empty function until a factory is installed.
MediaViewerSaveContextFactory& saveContextFactory() {
  static MediaViewerSaveContextFactory factory;
  return factory;
}
}  // namespace

// The last factory set wins; setting an empty one brings back the toast-only fallback below.
void setMediaViewerSaveContext(MediaViewerSaveContextFactory factory) { saveContextFactory() = std::move(factory); }

MediaSaveContext mediaViewerSaveContext(Gtk::Widget* screen, std::weak_ptr<void> alive, std::shared_ptr<ApiClient> api) {
  // An installed factory takes over completely. The fallback fills in just the shown check and the
  // two toast calls.
  if (auto& make = saveContextFactory()) return make(screen, std::move(alive), std::move(api));
  MediaSaveContext c;
  // `alive` is tested first because the raw screen pointer may dangle once it has expired; the
  // short circuit keeps get_mapped from being called then.
  c.isShown = [screen, alive] { return !alive.expired() && screen->get_mapped(); };
  c.toast = [screen, alive](const std::string& kind, const std::string& text) {
    if (alive.expired()) return;
    // Kinds other than "error" and "success" are shown as info.
    AppToast::show(screen, text, kind == "error" ? AppToastKind::error : kind == "success" ? AppToastKind::success
                                                                                               : AppToastKind::info);
  };
  c.hideToast = [] { AppToast::hide(); };
  return c;
}

// With no default settings object the answer is false, so animations stay on.
bool mediaViewerReducedMotion() {
  auto settings = Gtk::Settings::get_default();
  return settings && !settings->property_gtk_enable_animations().get_value();
}

platform::Task<std::optional<SharedMediaPopResult>> openChatMediaGallery(std::size_t start,
                                                                         std::vector<GalleryMediaItem> items,
                                                                         GalleryOpenOptions options) {
  if (items.empty()) co_return std::nullopt;
  // Gives each opening its own key ("gallery-1", then "gallery-2"), so two galleries over the same
  // items do not share or erase each other's request.
  static std::uint64_t next = 0;
  const std::string key = "gallery-" + std::to_string(++next);
  // Taken before the move below, since `items` no longer has a dependable size by the time the
  // index is clamped.
  const std::size_t count = items.size();
  galleryRequests()[key] =
      GalleryRequest{std::move(items), clampGalleryIndex(static_cast<std::int64_t>(start), count), std::move(options)};
  // The request leaves with the page, however the page ends.
  struct Forget {
    std::string key;
    // Runs when the coroutine's frame is destroyed, so a push that throws also clears the entry.
    ~Forget() { galleryRequests().erase(key); }
  } forget{key};
  PushOptions o;
  o.fullscreenDialog = true;
  auto push = pushAppPage(appNavigator(), AppPage{std::string(MediaGalleryScreen::kPageType), key}, o);
  const std::any result = co_await std::move(push);
  // The pointer form of any_cast gives null for an empty result, which is how a plain close
  // becomes "none".
  if (const auto* pick = std::any_cast<SharedMediaPopResult>(&result)) co_return *pick;
  co_return std::nullopt;
}

platform::Task<std::optional<SharedMediaPopResult>> openChatMediaGalleryFromTile(std::vector<GalleryMediaItem> items,
                                                                                 std::size_t index,
                                                                                 std::optional<std::string> conversationId) {
  auto open = openChatMediaGallery(index, std::move(items),
                                   GalleryOpenOptions{.conversationId = std::move(conversationId),
                                                      .fadeIn = !mediaViewerReducedMotion()});
  co_return co_await std::move(open);
}

platform::Task<void> openImageViewer(MediaInfo media) {
  co_await pushViewer(ImageViewerScreen::kPageType, mediaArg(media, {}));
}

platform::Task<void> openVideoPlayer(MediaInfo media, std::string messageId) {
  co_await pushViewer(VideoPlayerScreen::kPageType, mediaArg(media, messageId));
}

platform::Task<void> openAvatarViewer(std::optional<std::string> url, std::optional<std::string> localPath) {
  auto item = avatarItem(url, localPath);
  // No usable picture means no page is pushed and the call completes at once.
  if (!item) co_return;
  auto open = openChatMediaGallery(0, {std::move(*item)});
  co_await std::move(open);
}

// Picks the viewer by the kind of media. PDF and text become pages and the call lasts as long as
// the push; other kinds leave the switch and are opened outside the app. Failures of that second
// path are caught here and shown as a toast, so they do not reach the caller.
platform::Task<void> openMediaFile(Gtk::Widget* context, MediaInfo media, std::string messageId,
                                   std::optional<std::string> localPath) {
  switch (mediaFileViewerFor(media)) {
    case MediaFileViewer::pdf:
      co_await pushViewer(PdfViewerScreen::kPageType, mediaArg(media, messageId, localPath));
      co_return;
    case MediaFileViewer::text:
      co_await pushViewer(TextFileViewerScreen::kPageType, mediaArg(media, messageId, localPath));
      co_return;
    case MediaFileViewer::apk:
    case MediaFileViewer::system: break;
  }
  // The desktop's application for the file, from a private copy named after it. Toasts go to the
  // app's overlay, found now: the calling view (a gallery) may close while the file comes.
  const bool hu = AppLocalizations::of().isHungarian();
  // A null context, or one without an overlay, leaves the info and error toasts out; the file is
  // still fetched.
  Gtk::Widget* host = context ? AppOverlayHost::of(context) : nullptr;
  if (host) AppToast::info(host, "Opening...");
  try {
    // The wait here can be long, and `context` is not touched again after it.
    auto file = mediaAttachmentFile(media, localPath, messageId);
    std::string path = co_await std::move(file);
    AppToast::hide();
    // On the phone a video goes to its own player first.
    if (isUbuntuTouchSession() && isVideoMedia(media)) {
      // True for end-to-end media. It makes the hand-off note the placed video's name, so the
      // readable copy can be deleted later.
      const bool decrypted = media.encryptedFile || E2eMediaCrypto::needsE2eMediaFileDecrypt(media);
      auto player = openUbuntuTouchVideo(path, media, decrypted);
      // True means the phone took the video. Otherwise the same fetched file goes on to the
      // system's application below.
      if (co_await std::move(player)) co_return;
    }
    auto open = openFileWithSystem(host, path, media);
    const SystemOpenOutcome outcome = co_await std::move(open);
    // Declining the question is the user's own choice, so it brings no error toast.
    if (!outcome.declined && !outcome.launched && host)
      AppToast::error(host, "No app can open this file - use Save instead");
  } catch (const std::exception& e) {
    // The message is redacted before it is logged, because an error text can carry a URL with an
    // access token.
    g_debug("openMediaFile: %s", redactAccessTokens(e.what()).c_str());
    if (isVideoMedia(media)) reportGalleryVideo("external_error", media, e.what());
    AppToast::hide();
    if (host) AppToast::error(host, mediaViewerText(MediaViewerText::couldNotOpen, hu));
  }
}

// Only the PDF and text viewers can show the Share button. Other kinds go to openMediaFile with an
// empty message id, and `share` is not used.
platform::Task<void> openSharedMediaFile(Gtk::Widget* context, MediaInfo media, std::string localPath,
                                         MediaViewerShare share) {
  const auto viewer = mediaFileViewerFor(media);
  if (viewer != MediaFileViewer::pdf && viewer != MediaFileViewer::text) {
    co_await openMediaFile(context, std::move(media), {}, std::move(localPath));
    co_return;
  }
  static int opened = 0;
  nlohmann::json j = nlohmann::json::parse(mediaArg(media, {}, localPath));
  // Opening one file twice gives arguments ending in different numbers, 1 and 2, and so two map
  // entries. With equal arguments the second opening would overwrite the first callback, and
  // closing either page would erase it for both.
  j["share"] = ++opened;  // one entry per opening, even for the same file twice
  const std::string arg = j.dump();
  // Stored before the push, because buildDocument looks it up while the page is being built.
  viewerShares()[arg] = std::move(share);
  auto push = pushViewer(viewer == MediaFileViewer::pdf ? PdfViewerScreen::kPageType : TextFileViewerScreen::kPageType, arg);
  co_await std::move(push);
  // `arg` was passed on as a copy above, so it still names the entry here.
  viewerShares().erase(arg);
}

// Connects each page type with its builder. The types must match the kPageType values the open
// calls push; the location viewer is registered without a builder from here.
void registerMediaViewerFeature(FeatureRegistry& r) {
  r.registerPage<MediaGalleryScreen>([](const AppPage& page) { return buildGallery(page); });
  r.registerPage<ImageViewerScreen>([](const AppPage& page) { return buildImage(page); });
  r.registerPage<VideoPlayerScreen>([](const AppPage& page) { return buildVideo(page); });
  r.registerPage<PdfViewerScreen>([](const AppPage& page) { return buildDocument<PdfViewerScreen>(page); });
  r.registerPage<LocationViewerScreen>();
  r.registerPage<TextFileViewerScreen>([](const AppPage& page) { return buildDocument<TextFileViewerScreen>(page); });
  registerPipVideoFeature(r);
  // The phone player's copies of end-to-end videos go at sign-out and at the next start.
  auto dropPlayerCopies = [] {
    // Deleting files may block, so it runs on a worker, detached because nobody waits for the
    // outcome. In other sessions this does nothing.
    if (isUbuntuTouchSession()) platform::runInWorker([] { removeUbuntuTouchDecryptedVideos(); }).detach();
  };
  r.addAfterBootstrap(dropPlayerCopies);
  r.addSignedInWork({.end = dropPlayerCopies});
}

}  // namespace vantrel
