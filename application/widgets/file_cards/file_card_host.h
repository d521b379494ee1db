#pragma once
// The file cards of a chat list: paints the audio player, PDF first page, EPUB cover and APK
// icon and track of every row from state it keeps per message or URL, loads what they show
// (through the authenticated media cache, work off the main loop), and runs their presses.
// One per chat list, installed in its BubbleRowContext; everything it starts ends with it.
#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "application/core/chat/file_cards/epub_meta.h"
#include "application/core/chat/message_list.h"
#include "application/core/media/media_file_types.h"
#include "application/services/media/cache/media_cache.h"
#include "application/services/media/saving/media_saver.h"
#include "application/widgets/bubbles/bubble_card_host.h"
#include "application/widgets/file_cards/audio_message_controller.h"
#include "application/widgets/file_cards/text_file_peek.h"
#include "platform/async/guarded.h"
#include "platform/state/state.h"

namespace vantrel {

class ApiClient;

struct FileCardHostDeps {
  std::function<std::shared_ptr<ApiClient>()> api;
  // Voice auto-play, package download progress and the conversation's messages come from here.
  platform::state::ProviderContainer* container = nullptr;
  std::function<std::unique_ptr<AudioPlayer>()> makePlayer;  // default: the desktop's output
  std::function<MediaSaveContext()> saveContext;
  // The conversation's messages, newest first (default: its chat controller's state).
  std::function<std::optional<MessageList>(const std::string& conversationId)> messagesOf;
  // The local file of a media record (default: the authenticated media cache).
  std::function<platform::Task<std::filesystem::path>(const MediaInfo&, MediaFetchOptions)> fetch;
  // Whether the media is on this device without a download (default: the media cache's answer).
  std::function<bool(const MediaInfo&)> isCached;
  // The playback source of a message (default: resolveAudioSource over the media cache).
  std::function<platform::Task<std::optional<std::string>>(const Message&)> resolveAudioSource;
};

class FileCardHost final : public BubbleCardHost {
 public:
  explicit FileCardHost(FileCardHostDeps deps);
  ~FileCardHost() override;

  void paint(cairo_t* cr, const BubblePaintOp& op, const BubbleRowInput& row) override;
  void activate(const BubbleRowInput& row, BubbleCardPart part, double ratio) override;
  sigc::signal<void()>& signalChanged() override { return changed_; }
  bool beginPeek(const BubbleRowInput& row, Gtk::Widget& from) override;
  void endPeek() override;

  // For tests and the chat screen.
  AudioMessageController* audioFor(const std::string& messageId);
  bool pdfSettled(const std::string& mediaUrl) const;
  bool pdfHasPage(const std::string& mediaUrl) const;
  std::optional<EpubChatMeta> epubMeta(const std::string& mediaUrl) const;
  bool apkIconSettled(const MediaInfo& media) const;
  bool apkHasIcon(const MediaInfo& media) const;
  // A diagnostic capture's header: the look-up ended (found or not), and what it found.
  bool mdxSettled(const MediaInfo& media) const;
  std::optional<MdxChatMeta> mdxHeader(const MediaInfo& media) const;
  // The text file preview shown while a press is held, if any.
  TextFilePeek* peek() const { return peek_.get(); }

 private:
  struct Surface {
    cairo_surface_t* s = nullptr;
    Surface() = default;
    explicit Surface(cairo_surface_t* surface) : s(surface) {}
    Surface(Surface&& o) noexcept : s(o.s) { o.s = nullptr; }
    Surface& operator=(Surface&& o) noexcept;
    ~Surface();
  };
  struct Visual {  // a loaded picture: none yet, loading, or settled (with or without a surface)
    bool settled = false;
    Surface surface;
  };

  AudioMessageController& audioController(const BubbleRowInput& row);
  void onAudioCompleted(const Message& m);
  void onAutoPlay(const std::optional<std::string>& id);
  // Saves an audio message's or a diagnostic capture's file, shown on its card meanwhile.
  void saveAttachment(const BubbleRowInput& row);
  void loadMdxHeader(const BubbleRowInput& row);
  // A file of the media this card may read: the user's own or the registry's, else the
  // authenticated download; none when neither can be had.
  platform::Task<std::optional<std::string>> readableFile(MediaInfo media, bool own, std::string messageId) const;
  void openApk(const Message& m);
  void loadPdf(const MediaInfo& media);
  void loadEpub(const BubbleRowInput& row);
  void loadApkIcon(const MediaInfo& media);
  std::optional<double> apkProgress(const BubbleRowInput& row) const;
  std::shared_ptr<ApiClient> api() const;
  platform::Task<std::filesystem::path> fetch(const MediaInfo& media, MediaFetchOptions options = {}) const;
  MediaSaveContext saveContext() const;
  void changed() { changed_.emit(); }

  FileCardHostDeps deps_;
  sigc::signal<void()> changed_;
  std::map<std::string, std::unique_ptr<AudioMessageController>> audio_;  // by message id
  std::map<std::string, BubbleRowInput> audioRows_;  // the audio cards shown, by message id
  std::map<std::string, Visual> pdf_;                 // by media URL
  std::map<std::string, std::optional<EpubChatMeta>> epub_;  // by media URL + name; none while loading
  std::map<std::string, Visual> apkIcons_;            // by thumb URL, else package URL
  std::map<std::string, bool> mdx_;                   // by header key: looked up, settled
  std::set<std::string> saving_;
  platform::Subscription autoPlay_;
  platform::Subscription apkDownloads_;
  platform::Subscription uploads_;
  platform::TaskScope tasks_;
  std::unique_ptr<TextFilePeek> peek_;  // last: it goes before what its load may use
};

// The default deps over the app's container: the session's client and the chat's messages.
FileCardHostDeps defaultFileCardHostDeps(platform::state::ProviderContainer& container,
                                         std::function<std::shared_ptr<ApiClient>()> api,
                                         std::function<MediaSaveContext()> saveContext);

}  // namespace vantrel
