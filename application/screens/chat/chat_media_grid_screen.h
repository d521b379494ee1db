#pragma once
// The photos and videos shared in one conversation: a grid of square thumbnails in sections by
// calendar day, newest first, paged from the server as the list nears its end. A tap opens the
// gallery at the item; a right click or a long press offers Reply (the page closes with the
// item's message id) and Forward. End-to-end items show their decrypted picture or poster frame
// (the key comes from this device's copy of the message); an item this device cannot open shows
// its placeholder and never reaches a picture decoder.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/core/chat/screen/pending_shared_media_actions.h"
#include "application/core/chat/search/chat_media_grid.h"
#include "application/core/shell/app_page.h"
#include "application/models/social/app_user.h"
#include "application/widgets/bubbles/bubble_image_store.h"
#include "platform/async/guarded.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class AppLoader;
class AvatarView;
class EmptyState;

// One square cell: the thumbnail (or its placeholder, the picture fading in over 120 ms when it
// arrives), for a video the play mark and its duration, for a picture the bottom strip with the
// local time; and whose it is: the "You" pill on my items, the sender's avatar in a white ring on
// a known member's.
class ChatMediaGridCell : public Gtk::DrawingArea {
 public:
  ChatMediaGridCell(ResolvedGridItem item, int thumbPx, bool mine, bool hungarian, std::shared_ptr<BubbleImageStore> images,
                    std::function<void()> onTap, std::function<void(ChatMediaGridCell&, double, double)> onMenu);
  ~ChatMediaGridCell() override;

  const ResolvedGridItem& item() const { return item_; }
  bool mine() const { return mine_; }
  // Whose the item is; the sender when known among the users (none: no badge for another's item).
  void setOwner(bool mine, const std::optional<AppUser>& sender);
  AvatarView* senderBadge() const { return badge_.get(); }
  // The picture's opacity as drawn now (it fades in once).
  double pictureOpacity() const;
  // The picture request, none for an item shown only as its placeholder.
  const std::optional<BubbleImageRequest>& request() const { return request_; }
  bool showsPicture() const;
  std::string timeText() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  void paintSenderBadge(const Cairo::RefPtr<Cairo::Context>& cr, double right, double top);

  ResolvedGridItem item_;
  bool mine_, hungarian_;
  std::shared_ptr<BubbleImageStore> images_;
  std::optional<BubbleImageRequest> request_;
  std::function<void()> onTap_;
  std::function<void(ChatMediaGridCell&, double, double)> onMenu_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;
  bool pressed_ = false, longPressed_ = false;
  sigc::connection changed_;
  std::unique_ptr<AvatarView> badge_;
  sigc::connection badgeChanged_;
  gint64 pictureSince_ = 0;  // when the picture was first drawn (monotonic us)
  guint fadeTick_ = 0;
};

class ChatMediaGridScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "ChatMediaGridScreen";
  static constexpr double kLoadMoreExtent = 200;
  explicit ChatMediaGridScreen(const AppPage& page);
  ~ChatMediaGridScreen() override;

  // What the page shows: "loader", "error", "empty" or "grid".
  std::string contentPage() const { return content_.get_visible_child_name(); }
  std::string errorText() const { return error_.value_or(""); }
  std::vector<std::string> dayTitles() const;
  std::vector<ChatMediaGridCell*> cells() const { return cells_; }
  bool loading() const { return loading_; }
  bool hasMore() const { return hasMore_; }
  bool footerShown() const;
  Gtk::ScrolledWindow& scroller() { return scroll_; }
  // What a cell's tap and menu choices do.
  void openGallery(std::size_t index);
  void onCellAction(std::size_t index, SharedMediaSheetAction action);
  // The next, older page (what scrolling near the end asks for).
  void loadMore();

 private:
  platform::Task<void> load(bool more);
  void rebuild();
  void showMenu(std::size_t index, ChatMediaGridCell& cell, double x, double y);
  void finishWithResult(SharedMediaPopResult result);
  void onScrolled();
  void updateOwners();

  std::string conversationId_;
  bool hungarian_;
  platform::state::WatchScope scope_;
  std::shared_ptr<BubbleImageStore> images_;
  std::vector<ResolvedGridItem> items_;
  // Every listed message id so far, photos and videos or not, so a repeated page adds nothing.
  std::vector<MediaGridItem> listed_;
  bool loading_ = true, hasMore_ = true;
  std::optional<std::string> error_;
  int thumbPx_ = 120;

  Gtk::Stack content_;
  AppLoader* loader_ = nullptr;
  Gtk::Label errorLabel_;
  EmptyState* empty_ = nullptr;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL, 0};
  AppLoader* footer_ = nullptr;
  std::vector<Gtk::Label*> headers_;
  std::vector<ChatMediaGridCell*> cells_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

// Pushes the grid for the conversation; the reply chosen there, or none.
platform::Task<std::optional<SharedMediaPopResult>> openChatMediaGrid(std::string conversationId);

}  // namespace vantrel
