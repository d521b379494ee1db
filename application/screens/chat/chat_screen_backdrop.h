#pragma once
// The frame of the chat page's message area: the conversation's photo wallpaper painted behind
// what it holds (a playlist takes turns through ChatWallpaperRotation, paused while another
// page covers the chat or the app is away) and the seasonal decor the page lays over it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "application/core/appearance/chat_wallpaper_rotation.h"
#include "application/core/chat/chat_visibility.h"
#include "application/widgets/appearance/chat_wallpaper_background.h"
#include "application/widgets/appearance/seasonal_decor_overlay.h"
#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "platform/async/guarded.h"
#include "platform/async/subscription.h"
#include "platform/state/state.h"

namespace vantrel {

struct AppRoute;

class ChatScreenBackdrop : public ChatWallpaperChrome {
 public:
  ChatScreenBackdrop(platform::state::ProviderContainer& container, std::string conversationId);
  ~ChatScreenBackdrop() override;

  // The page is closing: the rotation and the watches go, nothing redraws any more.
  void stop();
  // The conversation's wallpaper settings as they are now (the active photo fetched on demand).
  void refreshWallpaper();
  // The seasonal theme of the chat's partner (none in a group).
  void refreshSeasonal();
  void setLifecycle(AppLifecycle lifecycle);

  // The page paints the wallpaper across its own area instead (so it can lie behind the header);
  // the frame then paints nothing and asks the page to redraw.
  void hostedBy(Gtk::Widget& host);
  void paintHosted(const Cairo::RefPtr<Cairo::Context>& cr, double top, double width, double bottom) const;

  const ChatWallpaperBackground& wallpaper() const { return wallpaper_; }
  const ChatWallpaperRotation& rotation() const { return *rotation_; }
  // Over the message area; it lets every pointer event through.
  SeasonalDecorOverlay& seasonalDecor() { return seasonal_; }

 private:
  void applyFrame();
  platform::Task<std::optional<std::string>> ensureAndRecord(std::string id);
  void followRoute();

  platform::state::ProviderContainer& container_;
  std::string conversationId_;
  bool stopped_ = false;
  ChatWallpaperBackground wallpaper_;
  Gtk::Widget* host_ = nullptr;
  int request_ = 0;
  std::unique_ptr<ChatWallpaperRotation> rotation_;
  ChatWallpaperSettings settings_;
  // The active photo's local file, for the id it was looked up for.
  std::optional<std::string> localFor_, localPath_;
  // The page route the chat lies on; another page over it stops the rotation.
  const AppRoute* route_ = nullptr;
  std::uint64_t routeSub_ = 0;
  SeasonalDecorOverlay seasonal_;
  std::optional<std::optional<std::string>> seasonalPartner_;
  platform::Subscription seasonalSub_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
