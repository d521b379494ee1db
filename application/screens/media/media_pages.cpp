/*
 * Carries inputs and results between the navigator's untyped pages and typed callers. An entry
 * function packs its inputs into the page's JSON argument and pushes the page, and the registered
 * builder unpacks them and creates the screen. The explorer's answer returns as a `std::any`
 * through the pop to the coroutine that awaits the push. Registration connects the builders to
 * their page types and also hands these entry points as hooks to the viewers, the phone gallery
 * and the chat rows.
 */
#include "application/core/shell/app_page.h"
#include "application/screens/media/media_pages.h"

#include <glib.h>

#include <any>

#include <nlohmann/json.hpp>

#include "application/core/common/app_provider_container.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/core/shell/feature_registry.h"
#include "application/l10n/app_localizations.h"
#include "application/screens/media/file_explorer_screen.h"
#include "application/screens/media/gallery_album_screen.h"
#include "application/screens/media/media_bank_hub_screen.h"
#include "application/screens/media/media_save_context.h"
#include "application/screens/media_viewer/media_viewer_pages.h"
#include "application/services/media/albums/gallery_album_client.h"
#include "application/widgets/bubbles/bubble_album_card.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/media/gallery_album_bubble.h"
#include "platform/json/bounded_json.h"

namespace vantrel {

namespace {

// Closes the page that shows `page` with `result`, when it is the top page.
void popPage(Gtk::Widget* page, std::any result) {
  // Without this test, a screen that finishes while another page lies over it would close that
  // other page. The result is then dropped.
  auto& nav = appNavigator();
  if (nav.top() && nav.top()->widget == page) nav.pop(std::move(result));
}

std::string explorerArg(FileExplorerMode mode, bool multiple, const std::optional<std::set<std::string>>& ext,
                        const std::optional<std::string>& title) {
  // Absent extensions and title are left out, not written as null, so the reader keeps its
  // defaults. One file limited to "pdf" gives
  // {"extensions":["pdf"],"mode":"pickFile","multiple":false}. The keys must match those in
  // explorerOptions.
  nlohmann::json j{{"mode", mode == FileExplorerMode::pickFolder ? "pickFolder" : "pickFile"}, {"multiple", multiple}};
  if (ext) j["extensions"] = *ext;
  if (title) j["title"] = *title;
  return j.dump();
}

FileExplorerScreen::Options explorerOptions(const std::string& arg) {
  FileExplorerScreen::Options o;
  o.hungarian = AppLocalizations::of().isHungarian();
  // An argument that does not parse becomes JSON null, which is not an object, so the explorer
  // opens with its default options.
  const auto j = platform::json::tryParse(arg).value_or(nullptr);
  if (!j.is_object()) return o;
  if (j.value("mode", "") == "pickFolder") o.mode = FileExplorerMode::pickFolder;
  o.allowMultiple = j.value("multiple", false);
  if (j.contains("extensions") && j["extensions"].is_array()) {
    std::set<std::string> ext;
    for (const auto& e : j["extensions"])
      if (e.is_string()) ext.insert(e.get<std::string>());
    // An empty array still sets the filter, to an empty set; only a missing or non-array key
    // leaves it unset. Entries that are not strings are dropped.
    o.allowedExtensions = std::move(ext);
  }
  if (j.contains("title") && j["title"].is_string()) o.title = j["title"].get<std::string>();
  return o;
}

FileExplorerScreen* buildExplorer(const AppPage& page) {
  auto* screen = Gtk::make_managed<FileExplorerScreen>(explorerOptions(page.arg), nullptr);
  screen->setOnDone([screen](std::optional<std::vector<std::string>> chosen) {
    std::any result;
    // With no choice the `any` stays empty, which pushExplorer turns into none. The type stored
    // here must stay exactly the vector that pushExplorer casts to.
    if (chosen) result = std::move(*chosen);
    popPage(screen, std::move(result));
  });
  return screen;
}

GalleryAlbumScreen* buildAlbum(const AppPage& page) {
  const auto j = platform::json::tryParse(page.arg).value_or(nullptr);
  GalleryAlbumRef album;
  std::string conversationId;
  if (j.is_object()) {
    // Without a readable album object the screen gets a default album reference, and the
    // conversation id is still read on its own.
    if (j.contains("album") && j["album"].is_object()) album = GalleryAlbumRef::fromJson(j["album"]);
    conversationId = j.value("conversationId", "");
  }
  GalleryAlbumScreen::Hooks hooks;
  // The album's result is not used.
  hooks.openViewer = [](std::vector<GalleryMediaItem> items, std::size_t start, const std::string& conversationId) {
    openChatMediaGallery(start, std::move(items), GalleryOpenOptions{.conversationId = conversationId}).detach();
  };
  auto* screen = Gtk::make_managed<GalleryAlbumScreen>(std::move(album), std::move(conversationId), std::move(hooks));
  // Set after construction because the context needs both the screen's pointer and its lifetime.
  screen->setSaveContext(screenMediaSaveContext(screen, screen->lifetime()));
  return screen;
}

platform::Task<std::optional<std::vector<std::string>>> pushExplorer(std::string arg) {
  PushOptions o;
  o.fullscreenDialog = true;
  auto push = pushAppPage(appNavigator(), AppPage{std::string(FileExplorerScreen::kPageType), std::move(arg)}, o);
  std::any result = co_await std::move(push);
  // The pointer form of any_cast gives null instead of throwing, so an empty result and one of
  // another type both end as none.
  if (auto* paths = std::any_cast<std::vector<std::string>>(&result)) co_return *paths;
  co_return std::nullopt;
}

}  // namespace

platform::Task<std::optional<std::string>> pickFileExplorerFile() {
  auto pick = pickFileExplorerFiles(false, std::nullopt, std::nullopt);
  auto chosen = co_await std::move(pick);
  // Covers a closed page as well as an empty list, on which front() would be undefined.
  if (!chosen || chosen->empty()) co_return std::nullopt;
  co_return chosen->front();
}

platform::Task<std::optional<std::vector<std::string>>> pickFileExplorerFiles(
    bool allowMultiple, std::optional<std::set<std::string>> allowedExtensions, std::optional<std::string> title) {
  auto push = pushExplorer(explorerArg(FileExplorerMode::pickFile, allowMultiple, allowedExtensions, title));
  co_return co_await std::move(push);
}

platform::Task<std::optional<std::string>> pickFileExplorerFolder() {
  auto push = pushExplorer(explorerArg(FileExplorerMode::pickFolder, false, std::nullopt, std::nullopt));
  // A folder arrives in the same vector as files do, as its first entry.
  auto chosen = co_await std::move(push);
  if (!chosen || chosen->empty()) co_return std::nullopt;
  co_return chosen->front();
}

void openGalleryAlbumPage(const GalleryAlbumRef& album, const std::string& conversationId) {
  // The album travels as text, so buildAlbum works on its own copy and not on the caller's
  // reference. It reads the same two keys; rename them in both places.
  const nlohmann::json arg{{"album", nlohmann::json(album.toJson())}, {"conversationId", conversationId}};
  pushAppPage(appNavigator(), AppPage{std::string(GalleryAlbumScreen::kPageType), arg.dump()}).detach();
}

void registerMediaScreensFeature(FeatureRegistry& r) {
  r.registerPage<FileExplorerScreen>([](const AppPage& page) { return buildExplorer(page); });
  r.registerPage<GalleryAlbumScreen>([](const AppPage& page) { return buildAlbum(page); });
  r.registerPage<MediaBankHubScreen>([](const AppPage&) { return Gtk::make_managed<MediaBankHubScreen>(appProviderContainer()); });
  // The desktop home's main panel: the hub's back control closes the panel.
  setEmbeddedPageWidgetFactory(std::string(MediaBankHubScreen::kPageType), [](const AppPage&, std::function<void()> onClose) -> Gtk::Widget* {
    return Gtk::make_managed<MediaBankHubScreen>(appProviderContainer(), std::move(onClose));
  });
  // A shared album link sent from the share sheet goes out as the album's payload.
  GalleryAlbumClient::installShareAlbumPayloadLoader();
  // The media viewers save and copy through this explorer, dialog and clipboard.
  setMediaViewerSaveContext(screenMediaSaveContext);
  // The phone gallery's file picking goes through this explorer.
  setUtFileExplorerPick(pickFileExplorerFiles);
  // Chat rows draw album messages as the album bubble's fan and open this page on a tap.
  BubbleAlbumCardHook album;
  // Size and painting both come from GalleryAlbumBubble, so the room a row keeps matches what is
  // drawn. That is why paintCard needs only the rectangle's corner.
  album.width = GalleryAlbumBubble::kCardWidth;
  album.height = GalleryAlbumBubble::kCardHeight;
  album.paint = [](cairo_t* cr, const BubbleRect& rect, const GalleryAlbumRef& ref) {
    GalleryAlbumBubble::paintCard(cr, rect.x, rect.y, ref);
  };
  album.open = [](const Message& m) {
    // A tap on a message without an album, or with an empty pack, opens nothing.
    if (m.galleryAlbum && !m.galleryAlbum->isEmptyPack()) openGalleryAlbumPage(*m.galleryAlbum, m.conversationId);
  };
  // The hook is moved away here, so its fields have to be filled before this line.
  setBubbleAlbumCardHook(std::move(album));
}

}  // namespace vantrel
