/*
 * Keeps the state behind a chat list's file cards and feeds it to the painting functions. A paint
 * looks up what a card shows by message id or by a key made from its media; when a picture, title
 * or header has no entry yet, the paint itself starts the load. Each loader puts its entry into
 * the map before it spawns its task, so repaints meanwhile do not start a second one. Finished
 * tasks update the maps and signal a repaint or a new row plan. Presses go through activate(),
 * which reaches the audio controllers, the save task or the package download.
 */
#include "application/widgets/file_cards/file_card_host.h"

#include <gdk/gdk.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "application/core/chat/chat_controller.h"
#include "application/core/chat/file_cards/apk_download_progress.h"
#include "application/core/chat/file_cards/apk_icon.h"
#include "application/core/chat/file_cards/audio_message_rules.h"
#include "application/core/chat/file_cards/epub_title_cache.h"
#include "application/core/chat/file_cards/file_card_rules.h"
#include "application/core/chat/file_cards/mdx_header_cache.h"
#include "application/core/chat/file_cards/pdf_first_page.h"
#include "application/core/chat/file_cards/voice_auto_play.h"
#include "application/core/chat/sent_media_local_registry.h"
#include "application/core/common/text_trim.h"
#include "application/core/media/media_file_types.h"
#include "application/services/audio/audio_source.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/upload/media_upload_queue.h"
#include "application/widgets/file_cards/file_card_paint.h"
#include "application/widgets/file_cards/pdf_preview_loader.h"
#include "application/widgets/kit/png_surface.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/upload/upload_status_texts.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace vantrel {
namespace {

// A launcher icon file (PNG or WebP) decoded at no more than twice the 48 px tile.
cairo_surface_t* surfaceFromIconFile(const std::string& path) {
  GdkPixbuf* pb = platform::image::decodeFile(path.c_str(), 96, 96, nullptr);
  if (!pb) return nullptr;
  // The surface gets its own copy of the pixels, so the pixbuf can be released straight away.
  cairo_surface_t* s = gdk_cairo_surface_create_from_pixbuf(pb, 1, nullptr);
  g_object_unref(pb);
  // Cairo reports a failure through the surface's status instead of a null pointer, and even a
  // failed surface has to be destroyed.
  if (s && cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// The name is part of the key, so one URL under two names gets two entries. "u" named "a.epub"
// gives "u|a.epub"; epubMeta() relies on the URL and the bar coming first.
std::string epubKey(const MediaInfo& m) { return m.url + "|" + m.name.value_or(""); }
// The prefixes keep the two sources apart: the same address used once as a thumb and once as a
// package gives two different keys. A thumb of only blanks counts as none.
std::string apkIconKey(const MediaInfo& m) {
  const std::string thumb = trimmedText(m.thumbUrl.value_or(""));
  return thumb.empty() ? "pkg|" + m.url : "thumb|" + thumb;
}

bool fileExists(const std::string& p) {
  // With an error code the check does not throw; a missing or unreadable path is simply not a
  // file.
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

FileCardHost::Surface& FileCardHost::Surface::operator=(Surface&& o) noexcept {
  if (this != &o) {
    // The surface held so far is released before the new one is taken over. The check for
    // self-assignment keeps that from destroying the very surface being moved.
    if (s) cairo_surface_destroy(s);
    s = o.s;
    o.s = nullptr;
  }
  return *this;
}
FileCardHost::Surface::~Surface() {
  if (s) cairo_surface_destroy(s);
}

// Without a container there is no auto-play and no repaint on upload or download progress; the
// other cards still work. The listeners capture this, so the subscriptions are kept as members.
FileCardHost::FileCardHost(FileCardHostDeps deps) : deps_(std::move(deps)) {
  if (deps_.container) {
    autoPlay_ = deps_.container->listen(voiceAutoPlayProvider,
                                        [this](const std::optional<std::string>*, const std::optional<std::string>& next) {
                                          onAutoPlay(next);
                                        });
    // The new value is ignored here, because apkProgress() reads it again from the container
    // during the repaint.
    apkDownloads_ = deps_.container->listen(apkDownloadProgressProvider,
                                            [this](const ApkDownloadProgress*, const ApkDownloadProgress&) { changed(); });
    // The progress pills of pictures and videos being sent follow the queue.
    uploads_ = deps_.container->listen(mediaUploadQueueProvider,
                                       [this](const MediaUploadJobList*, const MediaUploadJobList&) { changed(); });
  }
}

FileCardHost::~FileCardHost() { endPeek(); }

// Returns true when a preview is open afterwards. If one is open already it stays as it is, even
// when this row holds another file.
bool FileCardHost::beginPeek(const BubbleRowInput& row, Gtk::Widget& from) {
  if (!row.message || !row.message->media) return false;
  if (peek_) return true;  // one at a time
  AppOverlayHost* overlay = AppOverlayHost::of(&from);
  if (!overlay) return false;
  int w = overlay->get_allocated_width(), h = overlay->get_allocated_height();
  // A widget that GTK has not laid out yet reports a size of 1 by 1, so a usual window size stands
  // in for it.
  if (w <= 1 || h <= 1) w = 900, h = 640;
  const MediaInfo media = *row.message->media;
  // Media, ownership and id are copied, so the load does not depend on the row staying alive. It
  // still uses this host, which is why the preview has to go before the rest of it.
  auto file = [this, media, own = row.isMine, id = row.message->id] { return readableFile(media, own, id); };
  peek_ = std::make_unique<TextFilePeek>(media, std::move(file), w, h);
  overlay->addLayer(*peek_);
  return true;
}

void FileCardHost::endPeek() {
  if (!peek_) return;
  // The widget is taken out of its parent before it is destroyed. With no container as parent
  // there is nothing to remove.
  if (auto* parent = dynamic_cast<Gtk::Container*>(peek_->get_parent())) parent->remove(*peek_);
  peek_.reset();
}

std::shared_ptr<ApiClient> FileCardHost::api() const { return deps_.api ? deps_.api() : nullptr; }

platform::Task<std::filesystem::path> FileCardHost::fetch(const MediaInfo& media, MediaFetchOptions options) const {
  // A fetch supplied through the deps replaces the media cache entirely, and no client is asked
  // for then.
  if (deps_.fetch) return deps_.fetch(media, std::move(options));
  return MediaCache::getForMedia(api(), media, std::move(options));
}

MediaSaveContext FileCardHost::saveContext() const { return deps_.saveContext ? deps_.saveContext() : MediaSaveContext{}; }

AudioMessageController* FileCardHost::audioFor(const std::string& messageId) {
  auto it = audio_.find(messageId);
  return it == audio_.end() ? nullptr : it->second.get();
}

// Makes the controller on the first press or auto-play and keeps it under the message id for later
// calls. The row must hold a message, which the callers check first.
AudioMessageController& FileCardHost::audioController(const BubbleRowInput& row) {
  const Message& m = *row.message;
  auto& slot = audio_[m.id];
  if (!slot) {
    AudioMessageController::Deps d;
    d.makePlayer = deps_.makePlayer;
    if (deps_.resolveAudioSource) {
      d.resolveSource = deps_.resolveAudioSource;
    } else {
      // The client is asked for when playback needs its source, not when the controller is made,
      // so a session that changed in between is respected.
      d.resolveSource = [this](const Message& msg) {
        return resolveAudioSource(defaultAudioSourceSteps(api(), msg.id), msg.media.value_or(MediaInfo{}));
      };
    }
    d.changed = [this] { changed(); };
    d.completed = [this](const Message& msg) { onAudioCompleted(msg); };
    slot = std::make_unique<AudioMessageController>(m, std::move(d));
  } else if (&slot->message() != row.message.get()) {
    // Records are compared by address: a different object under the same id is taken as a newer
    // record and handed on, while an unchanged row costs nothing.
    slot->updateMessage(m);
  }
  return *slot;
}

// Only voice messages of a conversation hand on: a file's audio has no conversation here.
void FileCardHost::onAudioCompleted(const Message& m) {
  if (m.type != "audio" || m.conversationId.empty() || !deps_.container) return;
  std::optional<MessageList> messages;
  if (deps_.messagesOf) messages = deps_.messagesOf(m.conversationId);
  auto& ctl = platform::state::notifierOf(*deps_.container, voiceAutoPlayProvider);
  // An unknown message list is treated like one without a next voice message: the auto-play state
  // is cleared with the finished message's id.
  const auto next = messages ? nextVoiceMessageId(*messages, m.id) : std::nullopt;
  if (next) ctl.set(*next);
  else ctl.clear(m.id);
}

// Reaches only cards that are shown: a row painted after the state was set does not start.
void FileCardHost::onAutoPlay(const std::optional<std::string>& id) {
  // A cleared state starts nothing.
  if (!id) return;
  auto row = audioRows_.find(*id);
  if (row == audioRows_.end() || row->second.message->type != "audio" || row->second.conversationId.empty()) return;
  auto& c = audioController(row->second);
  // A card that plays already is left alone, since starting it again would throw it back to the
  // beginning.
  if (c.view().playing()) return;
  c.playFromStart();
}

void FileCardHost::paint(cairo_t* cr, const BubblePaintOp& op, const BubbleRowInput& row) {
  if (!row.message) return;
  const Message& m = *row.message;
  const FileCardVariant variant = fileCardVariant(row);
  switch (op.cardKind) {
    case BubbleCard::audio: {
      // The row is remembered so that onAutoPlay() can later build a controller from nothing but
      // an id.
      audioRows_[m.id] = row;
      if (auto* c = audioFor(m.id)) {
        paintAudioCard(cr, op.rect, c->view(), variant, op.bare);
      } else {
        // Painting does not create a controller. Until the card is first played or sought, its
        // view is put together here from the message and the set of running saves.
        AudioCardView idle;
        idle.bars = audioWaveformBars(m.id);
        // A duration of zero or less counts as unknown.
        if (m.media && m.media->durationMs && *m.media->durationMs > 0) idle.durationMs = m.media->durationMs;
        idle.saving = saving_.contains(m.id);
        paintAudioCard(cr, op.rect, idle, variant, op.bare);
      }
      break;
    }
    case BubbleCard::pdfPage: {
      if (!m.media) break;
      auto it = pdf_.find(m.media->url);
      if (it == pdf_.end()) {
        loadPdf(*m.media);
        // loadPdf() adds the entry before it returns, so this second look-up finds it, unsettled,
        // and the first paint already shows the loading mark.
        it = pdf_.find(m.media->url);
      }
      const bool loading = it == pdf_.end() || !it->second.settled;
      paintPdfPage(cr, op.rect, it == pdf_.end() ? nullptr : it->second.surface.s, loading,
                   variant == FileCardVariant::ownDark);
      break;
    }
    case BubbleCard::epubBook: {
      if (!m.media) break;
      const std::string key = epubKey(*m.media);
      if (!epub_.contains(key)) loadEpub(row);
      // The entry exists by now but holds nothing while loading or after a failure. The card then
      // shows the fallback title and no author, as it does for a title made only of blanks.
      const auto& meta = epub_[key];
      std::string title = meta && meta->title ? trimmedText(*meta->title) : "";
      if (title.empty()) title = epubFallbackTitle(*m.media);
      const std::string author = meta && meta->author ? trimmedText(*meta->author) : "";
      paintEpubBook(cr, op.rect, title, author);
      break;
    }
    case BubbleCard::apkIcon: {
      if (!m.media) break;
      const std::string key = apkIconKey(*m.media);
      if (!apkIcons_.contains(key)) loadApkIcon(*m.media);
      auto it = apkIcons_.find(key);
      // Loading and failed are not told apart here: without a surface both get the drawn
      // substitute tile.
      paintApkIcon(cr, op.rect, it == apkIcons_.end() ? nullptr : it->second.surface.s);
      break;
    }
    case BubbleCard::apkTrack: paintApkTrack(cr, op.rect, apkProgress(row)); break;
    case BubbleCard::pendingUpload: {
      if (!deps_.container || !m.pending || m.failed) break;
      const auto job = pendingMediaUploadJob(m.conversationId, deps_.container->read(mediaUploadQueueProvider), m);
      // Only these phases may show a percentage. A job in another phase, or one whose progress is
      // unknown, gets the turning mark, and a message without a job gets the clock.
      const bool moving = job && (job->phase == MediaUploadPhase::preparing || job->phase == MediaUploadPhase::uploading ||
                                  job->phase == MediaUploadPhase::finalizing);
      const auto state = !job ? PendingSendState::scheduled
                         : moving && job->progress ? PendingSendState::progress
                                                   : PendingSendState::indeterminate;
      paintPendingSend(cr, op.rect, state, job ? job->progress.value_or(0) : 0);
      break;
    }
    case BubbleCard::mdxButton: {
      if (!m.media) break;
      // The button is drawn the same with or without the header; painting it is only the occasion
      // to start the look-up.
      if (!mdx_.contains(mdxHeaderKey(*m.media))) loadMdxHeader(row);
      paintMdxButton(cr, op, saving_.contains(m.id));
      break;
    }
  }
}

// The ratio matters for the wave part alone. Seeking creates the controller too, so a card can be
// sought before it was ever played.
void FileCardHost::activate(const BubbleRowInput& row, BubbleCardPart part, double ratio) {
  if (!row.message) return;
  switch (part) {
    case BubbleCardPart::play:
      audioRows_[row.message->id] = row;
      audioController(row).toggle();
      break;
    case BubbleCardPart::wave: audioController(row).seekToRatio(ratio); break;
    case BubbleCardPart::save: saveAttachment(row); break;
    case BubbleCardPart::open: openApk(*row.message); break;
    case BubbleCardPart::download: saveAttachment(row); break;
  }
}

void FileCardHost::saveAttachment(const BubbleRowInput& row) {
  // The message is copied because the save runs on after this call, when the row may be gone.
  const Message m = *row.message;
  if (!m.media || saving_.contains(m.id)) return;
  saving_.insert(m.id);
  // The saving state is kept twice: a card with a controller is painted from the controller's
  // view, one without from saving_.
  if (auto* c = audioFor(m.id)) c->setSaving(true);
  changed();
  tasks_.spawn([this, m]() -> platform::Task<void> {
    const std::string kind = m.type == "audio" ? "audio" : "file";
    auto save = saveMediaToDevice(saveContext(), api(), *m.media, kind);
    co_await std::move(save);
    saving_.erase(m.id);
    // The controller is looked up again after the wait, since a press during the save may have
    // created it.
    if (auto* c = audioFor(m.id)) c->setSaving(false);
    changed();
  });
}

std::optional<double> FileCardHost::apkProgress(const BubbleRowInput& row) const {
  const Message& m = *row.message;
  if (!deps_.container || !m.media) return std::nullopt;
  if (m.pending && !m.failed) {
    const auto& jobs = deps_.container->read(mediaUploadQueueProvider);
    const auto job = pendingMediaUploadJob(m.conversationId, jobs, m);
    // While the message is being sent the track follows the upload. A missing job or unknown
    // progress counts as 0 and not as nothing, so the track stays visible.
    return quantizeApkProgress(job ? job->progress.value_or(0) : 0);
  }
  const auto& downloads = deps_.container->read(apkDownloadProgressProvider);
  // This key has to be built exactly as in openApk(), or the card would not find its own download.
  auto it = downloads.find(apkDownloadKey(m.media->url, m.media->name));
  if (it == downloads.end()) return std::nullopt;
  return it->second;
}

// Downloads the package through the media cache while the card shows the progress, then saves
// it to the downloads folder; a second tap while it runs does nothing.
void FileCardHost::openApk(const Message& m) {
  if (!m.media || !deps_.container) return;
  const std::string key = apkDownloadKey(m.media->url, m.media->name);
  auto& progress = platform::state::notifierOf(*deps_.container, apkDownloadProgressProvider);
  // Claims the key; a refusal means that this package is being downloaded already, perhaps from
  // another card with the same URL and name.
  if (!progress.tryBegin(key)) return;
  // The progress callback is handed to the fetch and could be called after this list is gone; the
  // lifetime lets it notice that and do nothing.
  auto life = tasks_.lifetime();
  tasks_.spawn([this, m, key, &progress, life]() -> platform::Task<void> {
    const std::int64_t size = m.media->size.value_or(0);
    MediaFetchOptions o;
    o.onProgress = [&progress, key, size, life](std::int64_t got, std::int64_t total) {
      if (life.expired()) return;
      // Without a total from the transfer the size in the message is used: 512 bytes of a declared
      // 2048 give 0.25. With neither known no progress is reported, which also avoids a division
      // by zero.
      const std::int64_t whole = total > 0 ? total : size;
      if (whole > 0) progress.setProgress(key, static_cast<double>(got) / static_cast<double>(whole));
    };
    // The key leaves the registry however this ends, also when the list goes away mid-download.
    struct EndDownload {
      ApkDownloadProgressNotifier& progress;
      std::string key;
      bool done = false;
      // Takes effect once. After the explicit call below, the destructor must not end the key
      // again, because a new tap may have claimed it while the file was being saved.
      void end() {
        if (!done) progress.end(key);
        done = true;
      }
      ~EndDownload() { end(); }
    } ending{progress, key};
    bool fetched = false;
    try {
      auto fetching = fetch(*m.media, o);
      co_await std::move(fetching);
      fetched = true;
    } catch (...) {
    }
    // Ended before the save, so the track disappears as soon as the download is over, whether it
    // worked or not.
    ending.end();
    if (!fetched) {
      // The message appears only if there is a way to show one and the screen, where it can be
      // asked, is still shown.
      if (auto ctx = saveContext(); ctx.toast && (!ctx.isShown || ctx.isShown())) ctx.toast("error", "Could not download the file");
      co_return;
    }
    auto save = saveMediaToDevice(saveContext(), api(), *m.media, "file");
    co_await std::move(save);
  });
}

void FileCardHost::loadPdf(const MediaInfo& media) {
  pdf_[media.url];  // loading
  tasks_.spawn([this, media]() -> platform::Task<void> {
    auto load = loadPdfFirstPage([this](const MediaInfo& m) { return fetch(m); }, media);
    const auto png = co_await std::move(load);
    // Looked up anew after the wait instead of holding a reference across it.
    Visual& v = pdf_[media.url];
    // Settled also when no page came out. The card then changes from the loading mark to a file
    // icon, and the entry keeps later paints from trying again.
    v.settled = true;
    if (png) v.surface = Surface(imageSurfaceFromPng(*png));
    changed();
  });
}

bool FileCardHost::pdfSettled(const std::string& mediaUrl) const {
  auto it = pdf_.find(mediaUrl);
  return it != pdf_.end() && it->second.settled;
}
// Differs from pdfSettled() after a failed load, which is settled but has no page.
bool FileCardHost::pdfHasPage(const std::string& mediaUrl) const {
  auto it = pdf_.find(mediaUrl);
  return it != pdf_.end() && it->second.surface.s;
}

// The book's file: the sender's own path or the sent-media registry first; a peer's media URL
// is never read as a path; a remote one is fetched through the authenticated cache.
void FileCardHost::loadEpub(const BubbleRowInput& row) {
  const MediaInfo media = *row.message->media;
  const std::string key = epubKey(media);
  // The empty entry marks the load as begun. Each early exit below leaves it empty, so the
  // fallback title stays and this host does not try that book again.
  epub_[key] = std::nullopt;
  const bool own = row.isMine;
  const std::string messageId = row.message->id;
  tasks_.spawn([this, media, key, own, messageId]() -> platform::Task<void> {
    auto reading = readableFile(media, own, messageId);
    const std::optional<std::string> path = co_await std::move(reading);
    if (!path) co_return;
    // The title cache is keyed by file path, so a book whose file was parsed before is neither
    // read nor parsed again.
    if (auto hit = EpubTitleCache::instance().get(*path)) {
      epub_[key] = *hit;
      changed();
      co_return;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    // An unreadable, empty or oversized file is given up before its contents are loaded into
    // memory.
    if (ec || size == 0 || size > kEpubMaxFileBytes) co_return;
    std::string bytes;
    {
      std::ifstream in(*path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The bytes are moved into the job, so the whole book is not copied on its way to the worker.
    auto parse = platform::runInWorker([bytes = std::move(bytes)] { return parseEpubChatMeta(bytes); });
    const EpubChatMeta meta = co_await std::move(parse);
    EpubTitleCache::instance().put(*path, meta);
    epub_[key] = meta;
    changed();
  });
}

// The parameters are taken by value because the coroutine can be suspended during a download, when
// references to the caller's objects might no longer hold.
platform::Task<std::optional<std::string>> FileCardHost::readableFile(MediaInfo media, bool own,
                                                                       std::string messageId) const {
  const std::string url = trimmedText(media.url);
  std::optional<std::string> path =
      trustedLocalMediaPath(url, own, SentMediaLocalRegistry::instance().lookup(url, messageId), fileExists);
  // Only an address that looks remote is downloaded, and only after no local file was accepted. A
  // failed download ends as an empty result, so the callers need no handling of their own.
  if (!path && looksLikeRemoteMediaUrl(url)) {
    try {
      auto fetching = fetch(media);
      const std::filesystem::path file = co_await std::move(fetching);
      path = file.string();
    } catch (...) {
    }
  }
  co_return path;
}

// The header is read from the user's own file or the one the sent-media registry knows, else
// from the authenticated download; a peer's URL is never read as a path on this device.
void FileCardHost::loadMdxHeader(const BubbleRowInput& row) {
  const MediaInfo media = *row.message->media;
  const std::string key = mdxHeaderKey(media);
  // False means that the look-up runs, true that it has ended; no entry means that it was not
  // started.
  mdx_[key] = false;
  const bool own = row.isMine;
  const std::string messageId = row.message->id;
  tasks_.spawn([this, media, key, own, messageId]() -> platform::Task<void> {
    auto reading = readableFile(media, own, messageId);
    const std::optional<std::string> path = co_await std::move(reading);
    // Nothing suspends between this line and the end of the task, so other code on the main loop
    // does not see the settled flag before the header is stored.
    mdx_[key] = true;
    // Nothing found keeps the labels shown before.
    std::optional<MdxChatMeta> header = path ? peekMdxChatMetaFromFile(*path) : std::nullopt;
    if (header && MdxHeaderCache::instance().put(media, std::move(*header))) replan_.emit(messageId);
  });
}

bool FileCardHost::mdxSettled(const MediaInfo& media) const {
  auto it = mdx_.find(mdxHeaderKey(media));
  return it != mdx_.end() && it->second;
}
std::optional<MdxChatMeta> FileCardHost::mdxHeader(const MediaInfo& media) const {
  return MdxHeaderCache::instance().get(media);
}

std::optional<EpubChatMeta> FileCardHost::epubMeta(const std::string& mediaUrl) const {
  // Returns the first entry whose key starts with the URL and the bar, in the order of the names
  // if there are several. The bar keeps "u" from matching "u2|a.epub".
  for (const auto& [k, v] : epub_)
    if (k.rfind(mediaUrl + "|", 0) == 0) return v;
  return std::nullopt;
}

// The uploaded launcher icon when the sender attached one; otherwise the icon extracted from
// the package, but only when the package is already on this device (never downloaded for it).
void FileCardHost::loadApkIcon(const MediaInfo& media) {
  const std::string key = apkIconKey(media);
  // Creates the unsettled entry that stops the next paint from loading again.
  apkIcons_[key];
  tasks_.spawn([this, media, key]() -> platform::Task<void> {
    std::optional<std::string> iconPath;
    const std::string thumb = trimmedText(media.thumbUrl.value_or(""));
    try {
      if (!thumb.empty()) {
        MediaInfo icon{.url = thumb, .mimeType = std::string("image/png")};
        auto fetching = fetch(icon);
        const std::filesystem::path file = co_await std::move(fetching);
        iconPath = file.string();
      } else if (deps_.isCached ? deps_.isCached(media) : MediaCache::isCachedForMedia(api(), media)) {
        // The package is known to be on the device here, so the fetch serves to get its path.
        auto fetching = fetch(media);
        const std::filesystem::path file = co_await std::move(fetching);
        const std::string package = file.string();
        // Opening the package and taking out its icon is done on a worker, to keep the main loop
        // free.
        auto extract = platform::runInWorker([package] { return extractApkLauncherIconToPath(package); });
        iconPath = co_await std::move(extract);
      }
    } catch (...) {
    }
    Visual& v = apkIcons_[key];
    // Reached after an exception too, so a failed load settles without a surface and the
    // substitute tile stays.
    v.settled = true;
    if (iconPath) v.surface = Surface(surfaceFromIconFile(*iconPath));
    changed();
  });
}

bool FileCardHost::apkIconSettled(const MediaInfo& media) const {
  auto it = apkIcons_.find(apkIconKey(media));
  return it != apkIcons_.end() && it->second.settled;
}
bool FileCardHost::apkHasIcon(const MediaInfo& media) const {
  auto it = apkIcons_.find(apkIconKey(media));
  return it != apkIcons_.end() && it->second.surface.s;
}

// The container is kept by pointer and by reference, so it has to outlive the host built from
// these deps. Deps left unset here are covered by the host's own defaults where it has them.
FileCardHostDeps defaultFileCardHostDeps(platform::state::ProviderContainer& container,
                                         std::function<std::shared_ptr<ApiClient>()> api,
                                         std::function<MediaSaveContext()> saveContext) {
  FileCardHostDeps d;
  d.api = std::move(api);
  d.container = &container;
  d.saveContext = std::move(saveContext);
  d.messagesOf = [&container](const std::string& conversationId) -> std::optional<MessageList> {
    return container.read(chatProvider(conversationId)).messages;
  };
  return d;
}

}  // namespace vantrel
