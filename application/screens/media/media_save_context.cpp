/*
 * Builds the callbacks through which the saver reaches one screen. Those that use the screen hold
 * its raw pointer together with the weak token and test the token first; folder picking, hiding a
 * toast and the clipboard do not touch the screen.
 */
#include "application/screens/media/media_save_context.h"

#include "application/screens/media/media_clipboard.h"
#include "application/screens/media/media_pages.h"
#include "application/widgets/media/hq_download_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

platform::Task<std::optional<std::filesystem::path>> hqDownload(Gtk::Widget* screen, std::weak_ptr<void> alive,
                                                                std::shared_ptr<ApiClient> api, MediaInfo media) {
  // Tested inside the coroutine, directly before the pointer is used. A screen that is gone gives
  // none and no dialog.
  if (alive.expired()) co_return std::nullopt;
  auto dialog = showHqDownloadProgressDialog(screen, std::move(api), std::move(media));
  co_return co_await std::move(dialog);
}

}  // namespace

MediaSaveContext screenMediaSaveContext(Gtk::Widget* screen, std::weak_ptr<void> alive, std::shared_ptr<ApiClient> api) {
  MediaSaveContext c;
  // The order matters: get_mapped() must not be reached once the token has expired.
  c.isShown = [screen, alive] { return !alive.expired() && screen->get_mapped(); };
  c.toast = [screen, alive](const std::string& kind, const std::string& text) {
    if (alive.expired()) return;
    // A kind other than these three, even a misspelled one, shows as a plain message.
    const AppToastKind k = kind == "error"     ? AppToastKind::error
                           : kind == "success" ? AppToastKind::success
                           : kind == "info"    ? AppToastKind::info
                                               : AppToastKind::message;
    AppToast::show(screen, text, k);
  };
  c.hideToast = [] { AppToast::hide(); };
  c.pickFolder = [] { return pickFileExplorerFolder(); };
  c.hqDownload = [screen, alive, api](const MediaInfo& media) { return hqDownload(screen, alive, api, media); };
  c.putFilesOnClipboard = [](const std::vector<std::string>& paths) { putFilesOnClipboard(paths); };
  return c;
}

}  // namespace vantrel
