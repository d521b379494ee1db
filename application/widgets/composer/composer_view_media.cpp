/*
 * Turns what the user picks, pastes, drops or captures in the composer into outgoing messages.
 * Media normally goes through a preview and is then queued as an upload job, while other files, or
 * several gallery items at once, are queued without one. Locations, contacts and media bank items
 * skip the upload queue and are sent as payloads through the controller; live location is started
 * by its own service. The file chooser, the duration sheet and the contact sheet share one open
 * flag, so a second request while one is showing ends as if the user had cancelled. These flows
 * suspend often, so completion callbacks check the composer's life token before they touch it.
 */
#include "application/widgets/composer/composer_view.h"

#include <gtkmm/window.h>

#include <any>
#include <utility>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/composer/composer_texts.h"
#include "application/core/chat/composer/geoclue_location.h"
#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/chat/composer/rich_clipboard.h"
#include "application/core/chat/composer/text_units.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/data/users_notifier.h"
#include "application/core/home/people_rules.h"
#include "application/core/keyboard/vantrel_composer_bridge.h"
#include "application/core/media/media_file_types.h"
#include "application/core/network/network_reachability.h"
#include "application/core/pets/live_location_service.h"
#include "application/core/session/offline_state.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/services/camera/camera_devices.h"
#include "application/widgets/camera/talvo_camera_screen.h"
#include "application/services/camera/capture_files.h"
#include "application/core/upload/hq_image_cap.h"
#include "application/core/upload/upload_private_files.h"
#include "application/widgets/capture_preview/capture_preview_rules.h"
#include "application/core/media/talvo_camera_result.h"
#include "application/widgets/composer/composer_sheets.h"
#include "application/widgets/composer/gtk_clipboard_source.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/delay.h"

namespace vantrel {

namespace {

// Holds the composer's one picker slot for as long as a picker is open.
struct PickerHold {
  // The hold keeps its own share of the flag, so the write in the destructor stays valid even if
  // the composer that created the flag is destroyed first.
  explicit PickerHold(std::shared_ptr<bool> slot) : open(std::move(slot)) { *open = true; }
  ~PickerHold() { *open = false; }
  // A copy would clear the flag when the first of the two holds died, while the picker was still
  // open.
  PickerHold(const PickerHold&) = delete;
  PickerHold& operator=(const PickerHold&) = delete;
  std::shared_ptr<bool> open;
};


std::string pick(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

}  // namespace

// ---- paste, files, drops, location ------------------------------------------------------

platform::Task<void> ComposerView::handleClipboardPaste() {
  // Offline only sending is blocked: a picture would open a preview that cannot send, so it
  // waits, but text still goes into the field.
  if (!container_.read(cannotSendProvider)) {
    // A media file on the clipboard wins over text. Once one is found the paste ends with its
    // preview, even if the user closes that without sending, and clipboard text is not inserted as
    // well.
    auto media = GtkClipboardSource::readMediaFile();
    auto path = co_await platform::guarded(life_, std::move(media));
    if (path) {
      auto open = openMediaPreview(lastPathSegment(*path), composerMediaTypeOfPath(*path) == "video", *path);
      co_await std::move(open);
      co_return;
    }
  }
  auto read = RichClipboard::readChatPasteText([] { return GtkClipboardSource::readPlain(); });
  auto text = co_await platform::guarded(life_, std::move(read));
  // Text that is missing or empty leaves the field and its cursor alone.
  if (text && !text->empty()) controller_->insertTextAtCursor(*text);
}

// Resolves to true once the previewed item has been handed to the upload queue, not once it has
// been delivered, and to false when the preview closes without a result. Upload errors therefore
// reach the user through the queue's callback and not through this value.
platform::Task<bool> ComposerView::openMediaPreview(std::string fileName, bool video, std::string path,
                                                    std::optional<long long> durationMs, bool cameraRecording,
                                                    bool fromDeviceGallery) {
  std::optional<TalvoCameraResult> result;
  if (preview_) {
    // An injected preview receives the path, name and kind only; the duration and the two origin
    // flags reach just the port used in the other branch.
    auto t = preview_({path, fileName, video});
    result = co_await platform::guarded(life_, std::move(t));
  } else {
    // Through the preview's port: the screen lives with the capture screens, above this widget.
    MediaCapturePreviewRequest request{.over = dynamic_cast<Gtk::Window*>(get_toplevel()),
                                       .path = path,
                                       .isVideo = video,
                                       .fileName = fileName,
                                       .durationMs = durationMs,
                                       .cameraRecording = cameraRecording,
                                       .fromDeviceGallery = fromDeviceGallery};
    auto t = openMediaCapturePreview(container_, std::move(request));
    result = co_await platform::guarded(life_, std::move(t));
  }
  if (!result) co_return false;
  // The camera's own capture goes too once a copy made from it (upright, cut) has been sent.
  const std::string source = result->path != path && isCameraWorkingFile(path) ? path : std::string();
  // The source path was worked out before this move empties the result. If capture a.jpg comes
  // back as b.jpg, source is a.jpg and both files are removed after sending; if a.jpg comes back
  // unchanged, source is empty and the queue step removes it as the sent file.
  auto send = sendPreviewResult(std::move(*result), source);
  co_await std::move(send);
  co_return true;
}

platform::Task<void> ComposerView::sendPreviewResult(TalvoCameraResult result, std::string alsoRemove) {
  bool hq = false;
  // The size check runs only for an image whose sender asked for high quality. An unset choice
  // counts as no, and a video skips the step, so hq stays false for both.
  if (!result.isVideo && result.uploadImageHq.value_or(false)) {
    auto over = imageFileExceedsHqCap(result.path);
    const bool tooLarge = co_await platform::guarded(life_, std::move(over));
    // The decision carries two answers: whether high quality still applies, and whether the user
    // must be told about the cap.
    const HqDecision decision = resolveUploadImageHq(true, tooLarge);
    if (decision.notice) AppToast::info(this, hqOverCapNotice());
    hq = decision.hq;
  }
  ComposerMediaRequest req;
  req.conversationId = controller_->inputs().conversationId;
  req.path = result.path;
  req.type = result.isVideo ? "video" : "image";
  // The preview may leave the name unset; the last segment of the path that is really uploaded
  // then stands in, which can differ from the path the preview was opened with.
  req.fileName = result.fileName.value_or(lastPathSegment(result.path));
  req.caption = result.caption.value_or(std::string());
  // The reply target is read after the preview has closed, so it is the one in force when the
  // message is queued.
  req.replyToId = controller_->replyToId();
  req.bubbleEffect = result.bubbleEffect;
  req.durationMs = result.durationMs;
  req.imageHq = hq;
  // An image leaves uploadQuality at its default, since its quality is governed by imageHq.
  if (result.isVideo) req.uploadQuality = result.uploadQuality;
  queueMediaRequest(std::move(req), std::move(alsoRemove));
  co_return;
}

// Queues a file directly, without a preview. The fields that only a preview can supply, such as
// the bubble effect and the quality choices, keep their defaults.
void ComposerView::sendMediaFile(std::string path, std::string type, std::string fileName, std::string caption,
                                 std::optional<long long> durationMs) {
  ComposerMediaRequest req;
  req.conversationId = controller_->inputs().conversationId;
  req.path = std::move(path);
  req.type = std::move(type);
  req.fileName = std::move(fileName);
  req.caption = std::move(caption);
  req.replyToId = controller_->replyToId();
  req.durationMs = durationMs;
  queueMediaRequest(std::move(req));
}

void ComposerView::queueMediaRequest(ComposerMediaRequest req, std::string alsoRemove) {
  // The upload can outlast the composer, so the callbacks hold a weak token and must test it
  // before using this.
  std::weak_ptr<void> life = life_.token();
  // A working file of the camera or the preview (a capture, an upright copy, a cut) goes once its
  // message is out; a file the user picked stays where it is.
  const std::string working = isCameraWorkingFile(req.path) ? req.path : std::string();
  // The working path had to be copied out beforehand, because req is moved into the queue here and
  // its path can no longer be read.
  queueComposerMediaFile(
      container_, std::move(req), controller_->sendFn(),
      [this, life, working, alsoRemove] {
        // Removal uses captured strings alone, so it happens even when the composer is already
        // gone. It sits in the success callback; the failure callback leaves the files on disk.
        if (!working.empty()) UploadPrivateFiles::removeQuietly(working);
        if (!alsoRemove.empty()) UploadPrivateFiles::removeQuietly(alsoRemove);
        // sent() touches the widget, so unlike the clean-up above it has to wait for the token
        // check.
        if (!life.expired()) sent();
      },
      [this, life](std::exception_ptr e) {
        if (!life.expired()) showSendError(ComposerController::sendErrorText(e));
      });
}

platform::Task<void> ComposerView::pickFile() {
  auto choose = choosePaths({pick("Choose a file", "Fájl kiválasztása")});
  const auto paths = co_await platform::guarded(life_, std::move(choose));
  // An empty list covers both a cancelled chooser and one refused because another picker was open;
  // neither needs a message.
  if (paths.empty() || paths.front().empty()) co_return;
  auto send = sendOrPreviewFile(paths.front());
  co_await std::move(send);
}

void ComposerView::handleUriListDrop(const std::string& uriList) {
  std::vector<std::string> paths;
  // GLib returns a newly allocated, null-terminated array, which g_strfreev releases together with
  // its strings after the loop.
  gchar** uris = g_uri_list_extract_uris(uriList.c_str());
  for (gchar** u = uris; u && *u; ++u) {
    // Yields null for a URI that does not name a local file, and such entries are skipped. Escapes
    // are decoded on the way, so a%20b.png becomes "a b.png". g_free accepts the null.
    gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (path) paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  handleDesktopFileDrop(std::move(paths));
}

void ComposerView::handleDesktopFileDrop(std::vector<std::string> paths) {
  // Drops count only in the expanded layout and while sending is possible; otherwise they are
  // ignored without a message.
  if (!expandedLayout() || container_.read(cannotSendProvider) || paths.empty()) return;
  // The lambda keeps its own copy of the list, and dropSequence takes it by value, so the running
  // coroutine does not depend on the lambda or on the caller's vector.
  tasks_.spawn([this, paths]() { return dropSequence(paths); });
}

// Works through the files strictly one after another. For a document, a picture and a video, the
// document is queued at once, the picture's preview opens, and the video's preview waits until
// that one has closed. Closing a preview without sending does not stop the rest.
platform::Task<void> ComposerView::dropSequence(std::vector<std::string> paths) {
  for (const auto& p : paths) {
    auto send = sendOrPreviewFile(p);
    co_await std::move(send);
  }
}

// Decides by path whether a preview makes sense: type "file" has nothing to show there and goes
// straight to the queue, while the other types open the preview.
platform::Task<void> ComposerView::sendOrPreviewFile(std::string path) {
  const std::string type = composerMediaTypeOfPath(path);
  if (type == "file") {
    sendMediaFile(path, "file", lastPathSegment(path));
    co_return;
  }
  auto open = openMediaPreview(lastPathSegment(path), type == "video", path);
  co_await std::move(open);
}

// Every outcome hides the progress toast before showing its own. A denial has its own message; any
// other failure is logged and leaves fix empty, so it ends in the same message as a lookup that
// returned nothing.
platform::Task<void> ComposerView::shareLocation() {
  AppToast::info(this, "Getting your location...", true);
  std::optional<PositionFix> fix;
  try {
    auto t = GeoClueLocation::currentFix();
    fix = co_await platform::guarded(life_, std::move(t));
  } catch (const GeoClueDenied&) {
    AppToast::hide();
    AppToast::error(this, "Location permission denied", true);
    co_return;
  } catch (const std::exception& e) {
    g_message("Composer location failed: %s", e.what());
  }
  AppToast::hide();
  if (!fix) {
    AppToast::error(this, "Could not get your location", true);
    co_return;
  }
  auto send = controller_->sendPayloadQuick(locationPayload(*fix, controller_->replyToId()));
  co_await std::move(send);
}

// ---- gallery, camera, media bank ---------------------------------------------------------

void ComposerView::attach(std::function<platform::Task<void>()> step) {
  // The panel closes before the step starts, so a picker or camera does not open over it.
  closePanel();
  tasks_.spawn(std::move(step));
}

// Returns the chosen paths, or an empty list when another picker already holds the slot. Callers
// treat the empty list as a cancelled choice.
platform::Task<std::vector<std::string>> ComposerView::choosePaths(FilePickRequest request) {
  // The desktop's file chooser is no modal: a second attach meanwhile would open a second one.
  if (*pickerOpen_) co_return {};
  // Lives in the coroutine frame, so the slot is released on a normal return, on an exception and
  // when the frame is destroyed while suspended.
  PickerHold hold(pickerOpen_);
  if (filePicker_) {
    auto t = filePicker_(std::move(request));
    co_return co_await platform::guarded(life_, std::move(t));
  }
  // Only the title is moved out of the request; the flags read in the same call are separate
  // members and stay intact.
  auto choose = chooseFilesWithGtk(dynamic_cast<Gtk::Window*>(get_toplevel()), std::move(request.title), request.mediaOnly,
                                   request.imagesOnly, request.multiple);
  co_return co_await platform::guarded(life_, std::move(choose));
}

// Takes one of three routes. Ubuntu Touch in the compact layout opens the gallery panel and ends
// here, leaving the choice to the panel; Ubuntu Touch in the expanded layout uses its own picker;
// elsewhere the file chooser is used. In the last two, a single item is previewed and several are
// queued directly.
platform::Task<void> ComposerView::pickFromGallery() {
  if (inUbuntuTouchSession()) {
    if (!expandedLayout()) {
      openFullGalleryPanel();
      co_return;
    }
    auto choose = pickUbuntuTouchGalleryItems("Send", pick("Photos & videos", "Fotók és videók"));
    const auto items = co_await platform::guarded(life_, std::move(choose));
    if (!items || items->empty()) co_return;
    if (items->size() == 1) {
      auto open = previewUtGalleryItem(items->front(), true);
      co_await std::move(open);
      co_return;
    }
    sendUtGalleryItems(*items);
    co_return;
  }
  auto choose = choosePaths({pick("Photos & videos", "Fotók és videók"), true, false, true});
  auto paths = co_await platform::guarded(life_, std::move(choose));
  // Filtering comes before counting, so the count reflects usable media: a picture and a document
  // chosen together leave one path, which opens the preview instead of being sent at once.
  std::erase_if(paths, [](const std::string& p) { return p.empty() || composerMediaTypeOfPath(p) == "file"; });
  if (paths.empty()) co_return;
  if (paths.size() == 1) {
    const std::string& p = paths.front();
    auto open = openMediaPreview(lastPathSegment(p), composerMediaTypeOfPath(p) == "video", p, std::nullopt, false, true);
    co_await std::move(open);
    co_return;
  }
  // Several: each is its own job, queued in the picked order; the chat groups the pictures.
  for (const auto& p : paths) sendMediaFile(p, composerMediaTypeOfPath(p), lastPathSegment(p));
}

platform::Task<void> ComposerView::pickFromDeviceCamera() {
  // The compact layout takes a photo or a video from a file, the expanded one a photo.
  const bool compact = !expandedLayout();
  auto choose = compact ? choosePaths({pick("Photos & videos", "Fotók és videók"), true, false, false})
                        : choosePaths({pick("Choose a photo", "Fotó kiválasztása"), false, true, false});
  const auto paths = co_await platform::guarded(life_, std::move(choose));
  if (paths.empty() || paths.front().empty()) co_return;
  const std::string& p = paths.front();
  // In the expanded layout the item is always previewed as a photo, matching the chooser used
  // there; the path is tested for video only in the compact layout.
  auto open = openMediaPreview(lastPathSegment(p), compact && composerMediaTypeOfPath(p) == "video", p);
  co_await std::move(open);
}

platform::Task<void> ComposerView::openInAppCamera() {
  if (expandedLayout()) {
    auto t = pickFromDeviceCamera();
    co_await std::move(t);
    co_return;
  }
  // The provider holds a function that lists cameras, called anew on each opening, so the answer
  // is not one remembered from an earlier attempt.
  if (container_.read(cameraListerProvider)().empty()) {
    AppToast::error(this, pick("No camera found on this device", "Ezen az eszközön nem található kamera"), true);
    co_return;
  }
  // No soft keyboard stands in the way on the desktop: the panels and the focus go, then the camera.
  closePanel();
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  // Focus is dropped only if the text field has it, so focus held by another widget stays put.
  if (top && field_.textView().has_focus()) top->unset_focus();
  // Set by the camera's gallery action and read after the camera has closed. Sharing it lets the
  // action and this coroutine see the same value without either owning the other.
  auto gallery = std::make_shared<bool>(false);
  TalvoCameraActions actions{
      .preview = [this](TalvoCameraCapture capture) {
        // The camera gets the preview's answer back: true when the capture was queued, false when
        // the preview was closed without a result. capture.video is passed twice, once as the
        // media kind and once to mark a camera recording.
        return openMediaPreview(std::move(capture.fileName), capture.video, std::move(capture.path), capture.durationMs,
                                capture.video);
      },
      .onGallery = [gallery] { *gallery = true; },
  };
  camera_ = std::make_unique<TalvoCameraScreen>(container_, top, std::move(actions));
  auto closed = camera_->result();
  co_await platform::guarded(life_, std::move(closed));
  // Resumed on a later turn than the camera's own handler: it may go now.
  camera_.reset();
  // The gallery opens only after the camera screen has been destroyed, so the two are never shown
  // together.
  if (*gallery) {
    auto t = pickFromGallery();
    co_await std::move(t);
  }
}

// Derives icon, tooltip and highlight afresh from the configured mode and the open panel, so it
// can be called after either changes. Any mode other than recentGallery counts as a camera button.
void ComposerView::refreshImageButton() {
  const auto mode = container_.read(composerImageButtonModeProvider);
  const bool camera = mode != ComposerImageButtonMode::recentGallery;
  const bool galleryOpen = panel_ == Panel::recentGallery;
  auto style = image_.get_style_context();
  if (galleryOpen && !expandedLayout() && inUbuntuTouchSession()) {
    // The recent gallery holds the keyboard's place: the button brings the keyboard back.
    image_.set_image_from_icon_name("input-keyboard-symbolic", Gtk::ICON_SIZE_BUTTON);
    image_.set_tooltip_text("Show keyboard");
  } else {
    image_.set_image_from_icon_name(camera ? "camera-photo-symbolic" : "image-x-generic-symbolic", Gtk::ICON_SIZE_BUTTON);
    image_.set_tooltip_text(camera ? pick("Camera", "Kamera") : pick("Photos", "Fotók"));
  }
  // The highlight marks an open gallery only when the button itself stands for the gallery; a
  // camera button stays plain even while that panel is open.
  if (galleryOpen && !camera) style->add_class("composer-field-icon-active");
  else style->remove_class("composer-field-icon-active");
}

void ComposerView::onImageButtonTap() {
  // In the compact layout an open recent gallery takes precedence over the configured mode, so the
  // tap returns to typing even when the button would otherwise open a camera.
  if (!expandedLayout() && panel_ == Panel::recentGallery) {
    closePanel();
    field_.requestFocus();
    return;
  }
  switch (container_.read(composerImageButtonModeProvider)) {
    case ComposerImageButtonMode::recentGallery:
      toggleRecentGalleryPanel();
      break;
    case ComposerImageButtonMode::inAppCamera:
      attach([this] { return openInAppCamera(); });
      break;
    case ComposerImageButtonMode::deviceCameraApp:
      attach([this] { return pickFromDeviceCamera(); });
      break;
  }
}

void ComposerView::sendFromBank(const MediaBankItem& item) {
  closePanel();
  nlohmann::ordered_json media = item.media.toJson();
  // The task captures its own type and JSON instead of the item, whose reference is only good for
  // this call. The reply target is read when the task body runs.
  tasks_.spawn([this, type = item.type, media]() {
    return controller_->sendPayloadQuick(galleryPayload(type, media, controller_->replyToId()));
  });
}

// ---- live location and contact ----------------------------------------------------------

platform::Task<std::optional<std::size_t>> ComposerView::pickLiveDuration() {
  // Nothing chosen, a dismissed sheet and a busy picker slot all come back as an empty optional. A
  // value is an index into kLiveLocationDurations.
  if (*pickerOpen_) co_return std::nullopt;
  PickerHold hold(pickerOpen_);
  if (durationPicker_) {
    auto t = durationPicker_();
    co_return co_await platform::guarded(life_, std::move(t));
  }
  auto sheet = showComposerPickerSheet(this, &buildLiveLocationDurationSheet);
  std::any chosen = co_await platform::guarded(life_, std::move(sheet));
  // The pointer form of any_cast gives null for an empty or differently typed value instead of
  // throwing. The type must match exactly: a sheet that returned an int would be taken as
  // dismissed.
  if (const auto* i = std::any_cast<std::size_t>(&chosen)) co_return *i;
  co_return std::nullopt;
}

platform::Task<void> ComposerView::shareLiveLocation() {
  // Copied before the first suspension, so the sharing check, the start and the chat that receives
  // the message all refer to the same conversation.
  const std::string conversationId = controller_->inputs().conversationId;
  auto service = container_.read(liveLocationServiceProvider);
  if (service->isSharing(conversationId)) {
    AppToast::info(this, pick("You're already sharing live location here", "Itt már megosztod az élő helyzeted"), true);
    co_return;
  }
  auto choose = pickLiveDuration();
  const std::optional<std::size_t> index = co_await std::move(choose);
  // The index comes from the sheet, so it is checked against the table before being used to read a
  // duration.
  if (!index || *index >= kLiveLocationDurations.size()) co_return;
  AppToast::info(this, pick("Starting live location...", "Élő helyzet indítása..."), true);
  try {
    auto start = service->start(conversationId, kLiveLocationDurations[*index].duration);
    auto message = co_await platform::guarded(life_, std::move(start));
    AppToast::hide();
    // The service reports refused permission as an empty message; other failures arrive as
    // exceptions and are handled below.
    if (!message) {
      AppToast::error(this, pick("Location permission denied", "Helyhozzáférés megtagadva"), true);
      co_return;
    }
    // The message that start() returns is passed to this conversation's notifier here, so the chat
    // takes it in as part of this flow.
    auto& chat = platform::state::notifierOf(container_, chatProvider(conversationId));
    auto ingest = chat.ingestServerMessage(std::move(*message));
    co_await platform::guarded(life_, std::move(ingest));
  } catch (const std::exception& e) {
    g_message("Composer live location failed: %s", e.what());
    AppToast::hide();
    AppToast::error(this, pick("Could not start live location", "Nem sikerült elindítani az élő helyzetet"), true);
  }
}

platform::Task<std::optional<AppUser>> ComposerView::pickPerson() {
  if (*pickerOpen_) co_return std::nullopt;
  PickerHold hold(pickerOpen_);
  const auto& users = container_.read(usersProvider);
  std::vector<AppUser> people;
  // While no user list is loaded, people stays empty and the sheet still opens, with nobody to
  // choose.
  if (const auto* list = users.valueOrNull())
    people = sortedActivePeople(std::vector<AppUser>(list->begin(), list->end()), container_.read(signedInUserIdProvider));
  // The list is captured by value, so the sheet's builder works on its own snapshot whatever
  // happens to the provider meanwhile.
  auto sheet = showComposerPickerSheet(this, [people] { return buildContactShareSheet(people); });
  std::any chosen = co_await platform::guarded(life_, std::move(sheet));
  if (const auto* u = std::any_cast<AppUser>(&chosen)) co_return *u;
  co_return std::nullopt;
}

platform::Task<void> ComposerView::shareContact() {
  if (expandedLayout()) {
    AppToast::show(this, "Contact sharing is available on mobile only");
    co_return;
  }
  std::optional<AppUser> person;
  try {
    auto choose = pickPerson();
    person = co_await std::move(choose);
  } catch (const std::exception& e) {
    g_message("Composer contact pick failed: %s", e.what());
    AppToast::error(this, "Could not pick a contact", true);
    co_return;
  }
  if (!person) co_return;
  const ContactCard card = sharedContactCard(*person);
  // The sharer sees the card as the chat will, and sends it only on confirming.
  auto confirm = showAppConfirmDialog(this, "Share this contact?", "Share", contactCardPreview(card), std::string("Cancel"),
                                      false, "avatar-default-symbolic");
  const auto confirmed = co_await platform::guarded(life_, std::move(confirm));
  // Only an explicit yes passes. Dismissing the dialog gives an empty optional and declining gives
  // false, and both end without sending.
  if (confirmed != std::optional<bool>(true)) co_return;
  auto send = controller_->sendPayloadQuick(contactPayload(card));
  co_await std::move(send);
}

// ---- the phone gallery ------------------------------------------------------------------

void ComposerView::toggleRecentGalleryPanel() {
  // The recent gallery panel exists only for the compact layout on Ubuntu Touch; elsewhere the
  // same button leads to the picker.
  if (expandedLayout() || !inUbuntuTouchSession()) {
    attach([this] { return pickFromGallery(); });
    return;
  }
  if (usesInAppAccessory()) {
    if (panel_ == Panel::recentGallery) closeInAppAccessoryToKeyboard();
    else openInAppAccessory(Panel::recentGallery);
    return;
  }
  // The keyboards are dismissed only when the panel is about to open. If it is already showing,
  // togglePanel() closes it and the keyboards are left alone.
  if (panel_ != Panel::recentGallery) VantrelComposerBridge::dismissComposerKeyboards();
  togglePanel(Panel::recentGallery);
}

void ComposerView::openFullGalleryPanel() {
  // The keyboards and the text focus give way first, and panel_ is set before refreshPanels(), so
  // the refresh works from the new state.
  setInAppKeyboardReplaced(true);
  VantrelComposerBridge::dismissComposerKeyboards();
  if (field_.textView().is_focus())
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
  panel_ = Panel::gallery;
  refreshPanels();
}

platform::Task<bool> ComposerView::previewUtGalleryItem(UtGalleryItem item, bool closePanels) {
  if (closePanels) closePanel();
  auto open = openMediaPreview(item.name, item.isVideo, item.path, std::nullopt, false, true);
  co_return co_await platform::guarded(life_, std::move(open));
}

platform::Task<void> ComposerView::previewDeviceAsset(DeviceGalleryAsset asset) {
  auto resolve = DeviceGallery::filePath(asset);
  // The panel stays open until a path is known, so a failed lookup shows its error with the
  // gallery still in place.
  const auto path = co_await platform::guarded(life_, std::move(resolve));
  if (!path) {
    // The failure reason is kept by DeviceGallery apart from the returned path, so it is read
    // right after the failed lookup, before another lookup could replace it.
    showSendError(DeviceGallery::lastFilePathFailure() == DeviceGalleryFileFailure::storageFull
                      ? pick("Not enough storage to open this item", "Nincs elég tárhely az elem megnyitásához")
                      : pick("This photo or video is no longer on the device",
                             "Ez a fotó vagy videó már nincs az eszközön"));
    co_return;
  }
  closePanel();
  auto open = openMediaPreview(asset.name, DeviceGallery::isVideo(asset), *path, std::nullopt, false, true);
  co_await platform::guarded(life_, std::move(open));
}

platform::Task<void> ComposerView::openUtGalleryItem(UtGalleryItem item) {
  auto open = previewUtGalleryItem(std::move(item));
  co_await std::move(open);
}

void ComposerView::sendUtGalleryItems(std::vector<UtGalleryItem> items) {
  closePanel();
  // Each is its own job, queued in list order.
  for (const auto& i : items) sendMediaFile(i.path, i.isVideo ? "video" : "image", i.name);
}

// Sends one gallery item without a preview and waits for the outcome. True means the upload
// succeeded or the offline queue accepted the item; false means it was cancelled or failed twice.
// onQueued may be empty.
platform::Task<bool> ComposerView::sendUtGalleryItemInBackground(UtGalleryItem item, std::function<void()> onQueued,
                                                                 bool closePanels) {
  if (closePanels) closePanel();
  auto queued = std::make_shared<bool>(false);
  auto reportQueued = [queued, onQueued] {
    // exchange returns the previous value, so the first call sees false and reports, and later
    // ones see true and return. Both attempts and the final fallback can therefore call this
    // freely. The flag is shared because the closure is copied.
    if (std::exchange(*queued, true)) return;
    if (onQueued) onQueued();
  };
  const std::string conversationId = controller_->inputs().conversationId;
  const std::string type = item.isVideo ? "video" : "image";
  const auto conversation = container_.read(conversationByIdProvider(conversationId));
  const bool e2e = conversation && conversation->e2eEnabled;
  // An ordinary chat that cannot send now keeps the item in its outbox; an end-to-end chat never does.
  if (!e2e && (container_.read(cannotSendProvider) || container_.read(airplaneModeProvider))) {
    // Reported before the outbox has taken the item, so the caller is not kept waiting for that
    // work to finish.
    reportQueued();
    OfflineMediaOptions options;
    options.replyToId = controller_->replyToId();
    auto& chat = platform::state::notifierOf(container_, chatProvider(conversationId));
    auto offline = chat.queueOfflineMedia(item.name, item.path, type, std::move(options));
    co_return co_await platform::guarded(life_, std::move(offline));
  }
  // At most two attempts. If both fail, the order is: upload fails, wait kGalleryRetryWait, upload
  // fails again, show the error, return false. Success or cancellation ends the loop at once, so a
  // cancelled upload is not retried.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) co_await platform::guarded(life_, platform::delay(kGalleryRetryWait));
    try {
      auto online = platform::state::notifierOf(container_, sessionProvider).ensureRealtimeOnline();
      co_await platform::guarded(life_, std::move(online));
    } catch (const platform::OwnerGone&) {
      // Must be caught ahead of the general handler and passed on: the code below uses members of
      // the composer, which must not be touched once its owner is gone.
      throw;
    } catch (const std::exception& e) {
      // Failing to get online is not final. The upload is still tried, and its own result decides
      // whether there is a second attempt.
      g_debug("Gallery send: not online yet: %s", e.what());
    }
    // Created anew for each attempt, so an error from the first cannot be shown for the second.
    // The callback shares ownership and can write to it whenever it runs.
    auto lastError = std::make_shared<std::exception_ptr>();
    // Rebuilt on every pass because the request is moved into the queue; the reply target is also
    // read again.
    ComposerMediaRequest request;
    request.conversationId = conversationId;
    request.path = item.path;
    request.type = type;
    request.fileName = item.name;
    request.replyToId = controller_->replyToId();
    const std::weak_ptr<void> alive = life_.token();
    auto wait = enqueueComposerMediaAndWait(
        container_, std::move(request), chatControllerDeliver(container_), reportQueued,
        [this, alive] {
          if (!alive.expired()) sent();
        },
        [lastError](std::exception_ptr e) { *lastError = e; });
    const MediaUploadWaitResult result = co_await platform::guarded(life_, std::move(wait));
    if (result == MediaUploadWaitResult::success) co_return true;
    if (result == MediaUploadWaitResult::cancelled) co_return false;
    // Only the second failure is shown.
    if (attempt > 0 && *lastError) showSendError(ComposerController::sendErrorText(*lastError));
  }
  // Covers attempts that ended without the queue reporting the item, so a caller waiting for
  // onQueued is released after failure too.
  reportQueued();
  co_return false;
}

platform::Task<void> ComposerView::browseFilesOutsidePictures() {
  closePanel();
  std::vector<std::string> paths;
  if (inUbuntuTouchSession()) {
    auto choose = pickUbuntuTouchFiles(utComposerBrowseEndings(), "Choose photos or videos", true);
    const auto chosen = co_await platform::guarded(life_, std::move(choose));
    // A cancelled picker leaves paths empty, and the loop below then does nothing.
    if (chosen) paths = *chosen;
  } else {
    auto choose = choosePaths({pick("Choose photos or videos", "Fotók vagy videók kiválasztása"), true, false, true});
    paths = co_await platform::guarded(life_, std::move(choose));
  }
  // Each through the preview, the next once the one before it has closed.
  for (const auto& p : paths) {
    const bool video = isVideoPath(p);
    // Files that are neither video nor image are passed over without a message, and the rest of
    // the selection continues.
    if (!video && !isImagePath(p)) continue;
    auto open = openMediaPreview(lastPathSegment(p), video, p, std::nullopt, false, true);
    // The preview's answer is ignored, so closing one without sending moves on to the next file.
    co_await std::move(open);
  }
}


}  // namespace vantrel
