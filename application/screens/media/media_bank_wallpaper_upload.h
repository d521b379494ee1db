#pragma once
// The wallpaper store's side of the media bank's item menu (administrators only): the category
// choice (an existing one, or a new one made there), the upload with its progress dialog, and the
// whole road from a bank picture to the store.
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/models/media/media_bank_item.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// The chosen category's id, or none when cancelled.
platform::Task<std::optional<std::string>> pickWallpaperStoreCategory(Gtk::Widget* context,
                                                                      std::shared_ptr<ApiClient> api,
                                                                      std::string prompt, std::string title);

// Runs `task` behind a progress dialog that nothing dismisses (the holder's value: none is
// indeterminate). Gives the task's result; a failure closes the dialog, shows its text as an
// error toast and gives none.
using WallpaperUploadProgress = std::function<void(std::optional<double>)>;
platform::Task<std::optional<int>> runWallpaperUploadProgressDialog(
    Gtk::Widget* context, std::string title, std::function<platform::Task<int>(WallpaperUploadProgress)> task);

// A bank picture into the wallpaper store: only an image, only for an administrator. Gives the
// number the server accepted, none when cancelled or failed (the dialogs reported it).
platform::Task<std::optional<int>> uploadMediaBankItemToWallpaperStore(Gtk::Widget* context,
                                                                      std::shared_ptr<ApiClient> api,
                                                                      MediaBankItem item, bool isAdmin);

}  // namespace vantrel
