#pragma once
// One contact of a direct conversation: picture (a local one may be chosen on this device; a tap
// opens it full size), shown name (the local nickname first), presence, battery and clients; the
// chat's running uploads; the conversation's encryption, the nickname and the seen-status switch
// (for a bot: the morning routine and whether the chat shows in the list); a preview of the
// shared photos and videos with what this device caches of them; the shared links; the
// wallpaper and the two on-device actions "Empty chat" and "Delete chat" (none of the latter
// for a bot).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>

#include "application/core/chat/search/chat_search.h"
#include "application/core/shell/app_page.h"
#include "application/models/social/app_user.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class AvatarView;

class ContactInfoScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ContactInfoScreen";
  explicit ContactInfoScreen(const AppPage& page);

  const std::string& userId() const { return userId_; }
  const std::string& conversationId() const { return conversationId_; }
  std::string shownName() const { return name_.get_text(); }
  Gtk::Switch& e2eSwitch() { return e2e_; }
  Gtk::Switch& hideSeenSwitch() { return hideSeen_; }
  Gtk::Switch& hiddenFromChatsSwitch() { return hiddenFromChats_; }
  Gtk::Switch& morningRoutineSwitch() { return morningRoutine_; }
  bool actionInProgress() const { return acting_; }

  // The media preview: its state, the tiles shown and the last tile's badge ("" without one).
  enum class MediaState { loading, failed, loaded };
  MediaState mediaState() const { return mediaState_; }
  const std::vector<MediaGridItem>& previewItems() const { return preview_; }
  std::size_t previewTileCount() const { return tiles_; }
  std::string previewBadgeText() const { return badge_; }
  // The cache card: shown with at least one previewed item; its size text, "Calculating…" first.
  bool mediaCacheCardShown() const;
  std::string cacheSizeText() const;
  Gtk::Button* deleteAllMediaRow() { return deleteMedia_; }

  // Stores a copy of `path` (the avatar crop's output) as this device's picture of the contact.
  platform::Task<void> changeAvatarFrom(std::string path);
  // The picked picture through the avatar crop, then stored as above; back stores nothing.
  platform::Task<void> cropAndChangeAvatar(std::string picked);
  // What a tap on the picture opens: the local picture when its file exists, else the server's.
  struct FullSizePicture {
    std::optional<std::string> url;
    std::optional<std::string> localPath;
  };
  std::optional<FullSizePicture> fullSizePicture();

 private:
  Gtk::Widget* card();
  Gtk::Button* row(Gtk::Box& card, const char* icon, const std::string& title, const std::string& subtitle,
                   Gtk::Widget* trailing, bool destructive = false);
  void refresh();
  void loadClients();
  platform::Task<void> fetchClients();
  platform::Task<void> loadSafetyNumber();
  platform::Task<void> setE2e(bool on);
  platform::Task<void> setHideSeen(bool on);
  platform::Task<void> setHiddenFromChats(bool on);
  platform::Task<void> editNickname();
  platform::Task<void> emptyChat();
  platform::Task<void> deleteChat();
  platform::Task<void> changeAvatar();
  platform::Task<void> openAvatarFullSize();
  platform::Task<void> setMorningRoutine(bool on);
  platform::Task<void> loadMedia();
  void applyMedia();
  void rebuildPreview();
  void measureCache();
  platform::Task<void> deleteAllMedia();
  void openMediaGrid();
  std::optional<AppUser> contact();

  std::string userId_;
  std::string conversationId_;
  platform::state::WatchScope scope_;
  bool bot_ = false;
  bool acting_ = false;
  bool e2eBusy_ = false;
  bool applying_ = false;  // switches set from state, not by the user
  std::optional<std::vector<std::string>> clients_;
  std::optional<std::string> safetyNumber_;
  bool safetyAsked_ = false;

  Gtk::Label title_;
  AvatarView* avatar_ = nullptr;
  Gtk::Label name_;
  Gtk::Label presence_;
  Gtk::Label battery_;
  Gtk::Label clientsCaption_;
  Gtk::Label clientsLine_;
  Gtk::Box safetyRow_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label safetyText_;
  Gtk::Switch e2e_;
  Gtk::Switch hideSeen_;
  Gtk::Switch hiddenFromChats_;
  Gtk::Switch morningRoutine_;
  Gtk::Button camera_;

  MediaState mediaState_ = MediaState::loading;
  std::vector<MediaGridItem> mediaItems_;  // the first page, with this device's keys where it has them
  std::unordered_set<std::string> sealed_;  // items of it this device cannot open
  std::vector<MediaGridItem> preview_;     // without the items hidden on this device
  int mediaGeneration_ = 0;
  std::size_t tiles_ = 0;
  std::string badge_;
  std::string builtPreview_;  // what the tiles show now: ids and tile side
  double previewWidth_ = 0;
  Gtk::Button mediaHeader_;
  Gtk::Box seeAll_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::Button mediaPanel_;
  Gtk::Stack mediaStack_;
  Gtk::ScrolledWindow previewScroll_;
  Gtk::Box previewRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box cacheCard_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label* cacheSize_ = nullptr;
  Gtk::Button* deleteMedia_ = nullptr;
  bool cacheMeasureStarted_ = false;
  std::optional<std::int64_t> cacheBytes_;
  bool deletingMedia_ = false;

  Gtk::Button* emptyRow_ = nullptr;
  Gtk::Button* deleteRow_ = nullptr;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
