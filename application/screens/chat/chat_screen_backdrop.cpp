/*
 * Keeps the chat's wallpaper and seasonal decor in step with the conversation's data.
 * refreshWallpaper turns the stored settings into settings_ and fetches the active photo if its id
 * changed; applyFrame then joins settings and local file, asks rotation_ which photo is due, and
 * requests a redraw. The rotation calls back into applyFrame through its redraw hook, while
 * followRoute and setLifecycle tell it when it may run. After stop() the rotation is gone and late
 * callbacks find stopped_ set.
 */
#include "application/screens/chat/chat_screen_backdrop.h"

#include <algorithm>
#include <utility>

#include "application/core/appearance/chat_wallpaper.h"
#include "application/core/appearance/chat_wallpaper_downloads.h"
#include "application/core/appearance/seasonal_theme.h"
#include "application/core/chat/signed_in_user.h"
#include "application/core/data/conversations_notifier.h"
#include "application/core/data/state_inputs.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"

namespace vantrel {

ChatScreenBackdrop::ChatScreenBackdrop(platform::state::ProviderContainer& container, std::string conversationId)
    : container_(container), conversationId_(std::move(conversationId)) {
  // Created in the constructor body because its hooks reach members declared after rotation_, such
  // as tasks_, and by now all of them exist.
  rotation_ = std::make_unique<ChatWallpaperRotation>(
      ChatWallpaperRotationHooks{
          .localPath = [](const std::string& id) { return localPathForWallpaperId(id); },
          .ensure = [this](std::string id) { return ensureAndRecord(std::move(id)); },
          .prefetch =
              [this](std::vector<std::string> ids) {
                return prefetchWallpaperPlaylist(container_.read(apiClientInputProvider), std::move(ids));
              },
          .remember =
              [this](const std::string& id) {
                tasks_.spawn(setConversationWallpaperActiveId(container_, conversationId_, id));
              },
          .redraw = [this] { applyFrame(); },
      },
      wallpaperRotationLifecycleAllowsTicks(ChatVisibility::lifecycle()));
  wallpaper_.attach(*this);
  // The route is looked up on mapping, since the widget has no ancestors to search until it has
  // been placed in a page.
  signal_map().connect([this] { followRoute(); });
  // The final false connects the handler ahead of the default one, so the wallpaper lies beneath
  // the children. Returning false lets GTK go on to draw them.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (!host_) wallpaper_.paint(cr, get_allocated_width(), get_allocated_height());
        return false;
      },
      false);
}

// Covers destruction without an earlier stop(). After one, routeSub_ is 0 and rotation_ is null,
// so neither is released twice.
ChatScreenBackdrop::~ChatScreenBackdrop() { stop(); }

// The host is kept as a plain pointer that applyFrame uses for redraws, so it must stay alive
// until stop().
void ChatScreenBackdrop::hostedBy(Gtk::Widget& host) {
  host_ = &host;
  wallpaper_.attach(host);
}

void ChatScreenBackdrop::paintHosted(const Cairo::RefPtr<Cairo::Context>& cr, double top, double width,
                                     double bottom) const {
  // With top 56 and bottom 600 the photo is painted 544 high, starting at y 56. An empty or
  // inverted range paints nothing, and save and restore keep the shift out of the caller's later
  // drawing.
  if (bottom <= top) return;
  cr->save();
  cr->translate(0, top);
  wallpaper_.paint(cr, width, bottom - top);
  cr->restore();
}

// A wallpaper present on disk counts as downloaded, so the storage page lists it.
platform::Task<std::optional<std::string>> ChatScreenBackdrop::ensureAndRecord(std::string id) {
  // The id is taken by value so that it lives in the coroutine frame and is still valid after the
  // await. If no path comes back, nothing is recorded as downloaded.
  auto ensure = ensureLocalWallpaperPath(container_.read(apiClientInputProvider), id);
  auto path = co_await platform::guarded(life_, std::move(ensure));
  if (path) platform::state::notifierOf(container_, chatWallpaperDownloadsProvider).markDownloaded(id);
  co_return path;
}

void ChatScreenBackdrop::stop() {
  // Set first, so anything triggered during the teardown below already sees the backdrop as
  // stopped. rotation() dereferences rotation_ and must not be called from here on.
  stopped_ = true;
  if (routeSub_) appRouteObserver().unsubscribe(std::exchange(routeSub_, 0));
  seasonalSub_.cancel();
  rotation_.reset();
}

void ChatScreenBackdrop::setLifecycle(AppLifecycle lifecycle) {
  if (rotation_) rotation_->setTicksAllowed(wallpaperRotationLifecycleAllowsTicks(lifecycle));
}

void ChatScreenBackdrop::refreshWallpaper() {
  const auto& me = container_.read(conversationMeStateProvider(conversationId_));
  const ConversationMeState* state = me.valueOrNull();
  // While the conversation state has no value, these defaults are applied and the last opacity and
  // tint stay in place.
  ChatWallpaperSettings next;
  if (state) {
    next.activeId = resolveChatWallpaperId(*state);
    next.playlist = resolveChatWallpaperPlaylist(*state);
    next.shuffle = resolveChatWallpaperShuffle(*state);
    next.rotateSeconds = resolveChatWallpaperRotateSeconds(*state);
    wallpaper_.setLook(resolveChatWallpaperOpacity(*state), resolveChatWallpaperDimTint(*state), 0);
  }
  settings_ = next;
  // Only a new active id drops the local path and fetches again; a change of shuffle, interval or
  // opacity keeps the photo already found.
  if (next.activeId != localFor_) {
    localFor_ = next.activeId;
    localPath_.reset();
    if (next.activeId) {
      const int request = ++request_;
      tasks_.spawn([this, id = *next.activeId, request]() -> platform::Task<void> {
        auto ensure = ensureAndRecord(id);
        const auto path = co_await platform::guarded(life_, std::move(ensure));
        // If photo A is request 1 and photo B becomes request 2 before A arrives, A finds 1 != 2
        // and is dropped, so it cannot replace B.
        if (request != request_ || stopped_) co_return;  // a newer setting won
        localPath_ = path;
        applyFrame();
      });
    }
  }
  // Runs without waiting for the fetch, so other settings take effect at once; the fetch applies a
  // second frame when it ends.
  applyFrame();
}

void ChatScreenBackdrop::applyFrame() {
  if (stopped_ || !rotation_) return;
  ChatWallpaperSettings s = settings_;
  s.localPath = localFor_ == s.activeId ? localPath_ : std::nullopt;
  const auto frame = rotation_->frame(s);
  auto screen = Gdk::Screen::get_default();
  // Decoding is sized to the longer screen side in device pixels: a 1920 by 1080 screen at scale 2
  // gives 3840.
  const int decode = screen ? std::max(screen->get_width(), screen->get_height()) * get_scale_factor() : 1920;
  wallpaper_.setPhoto(frame.file, decode, frame.key);
  // Panels over the chat turn translucent for a photo, also while a playlist's first one loads.
  setPhotoShowing(s.activeId && (s.localPath || s.playlist.size() >= 2));
  if (host_)
    host_->queue_draw();
  else
    queue_draw();
}

// The page route this chat lies on: another page pushed over it pauses the playlist.
void ChatScreenBackdrop::followRoute() {
  const AppRoute* found = nullptr;
  for (const auto& r : appNavigator().routes())
    if (r->widget && (r->widget == this || is_ancestor(*r->widget))) found = r.get();
  // The loop does not stop at a match, so the last matching route in the list wins. Finding none,
  // or the same one again, keeps the present subscription.
  if (!found || found == route_) return;
  if (routeSub_) appRouteObserver().unsubscribe(routeSub_);
  route_ = found;
  routeSub_ = appRouteObserver().subscribe(found, [this](bool covered) {
    if (!stopped_ && rotation_) rotation_->setRouteVisible(!covered);
  });
}

// The theme of this chat, keyed by the partner: the first other member, none in a group.
void ChatScreenBackdrop::refreshSeasonal() {
  if (stopped_) return;
  auto& c = container_;
  const auto conversation = c.read(conversationByIdProvider(conversationId_));
  const auto me = c.read(signedInUserIdProvider);
  std::optional<std::string> partner;
  if (conversation && conversation->type != "group")
    for (const auto& id : conversation->members)
      if (id != me) {
        partner = id;
        break;
      }
  // The outer optional tells "not looked up yet" from "no partner". In a group the first call
  // therefore still subscribes, with an empty partner, and the second returns here.
  if (seasonalPartner_ && *seasonalPartner_ == partner) return;
  seasonalPartner_ = partner;
  seasonalSub_ = c.listen(
      chatSeasonalThemeProvider(partner),
      [this](const auto*, const std::optional<SeasonalThemeSelection>& selection) { seasonal_.setSelection(selection); });
  // Sets the current theme directly, so the decor does not depend on a later change to the
  // provider.
  seasonal_.setSelection(c.read(chatSeasonalThemeProvider(partner)));
}

}  // namespace vantrel
