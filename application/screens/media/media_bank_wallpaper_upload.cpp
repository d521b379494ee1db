/*
 * Sends an image from the media bank to a wallpaper store category and gives back an optional
 * count-like integer from the upload. The last function runs the flow: it asks for a category
 * through the first dialog, then hands a fetch-and-upload coroutine to the progress dialog, which
 * feeds it a callback for the bar. Values leave the category dialog through closeAppDialog, as a
 * std::any that the awaiting coroutine reads. Failures end as a toast and an empty optional, so
 * callers can't tell them from a cancel.
 */
#include "application/screens/media/media_bank_wallpaper_upload.h"

#include <cmath>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <glibmm/main.h>

#include "application/core/errors/api_error_message.h"
#include "application/core/media/wallpaper_store_upload.h"
#include "application/l10n/app_localizations.h"
#include "application/services/media/cache/media_cache.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/guarded.h"

namespace vantrel {

namespace {

const std::string& tr(const std::string& en, const std::string& hu) { return AppLocalizations::of().pick(en, hu); }

}  // namespace

// Gives the chosen category's id. When the list can't be loaded, it shows the error and returns
// none without opening the dialog.
platform::Task<std::optional<std::string>> pickWallpaperStoreCategory(Gtk::Widget* context,
                                                                      std::shared_ptr<ApiClient> api,
                                                                      std::string prompt, std::string title) {
  std::vector<WallpaperStoreCategory> categories;
  try {
    auto fetch = fetchWallpaperStoreCategories(api);
    categories = co_await std::move(fetch);
  } catch (const std::exception& e) {
    AppToast::error(context, apiErrorMessage(e));
    co_return std::nullopt;
  }
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  content->set_name("WallpaperStoreCategories");
  for (const auto& c : categories) {
    auto* b = Gtk::make_managed<Gtk::Button>(c.name.empty() ? c.id : c.name);
    // The id is copied into the handler and passed on as a std::string, the exact type the
    // any_cast below looks for; another string type would read as no choice.
    b->signal_clicked().connect([id = c.id] { closeAppDialog(id); });
    content->pack_start(*b, Gtk::PACK_SHRINK);
  }
  // A new category is made on the server first; its id is the answer.
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_placeholder_text(tr("New category", "Új kategória"));
  auto* create = Gtk::make_managed<Gtk::Button>(tr("Create", "Létrehozás"));
  create->set_name("WallpaperStoreCreateCategory");
  // Shared by the click handler and the request it starts, so a second click is ignored while one
  // runs. Only a failure clears it, since success closes the dialog.
  auto busy = std::make_shared<bool>(false);
  create->signal_clicked().connect([context, api, entry, busy] {
    const std::string name = entry->get_text();
    if (name.empty() || *busy) return;
    *busy = true;
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its own frame, while captures would die with this local lambda when the
    // click handler returns.
    auto make = [](Gtk::Widget* context, std::shared_ptr<ApiClient> api, std::string name,
                   std::shared_ptr<bool> busy) -> platform::Task<void> {
      try {
        auto t = createWallpaperStoreCategory(std::move(api), std::move(name));
        const auto made = co_await std::move(t);
        closeAppDialog(made.id);
      } catch (const std::exception& e) {
        *busy = false;
        AppToast::error(context, apiErrorMessage(e));
      }
    };
    make(context, api, name, busy).detach();
  });
  row->pack_start(*entry, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*create, Gtk::PACK_SHRINK);
  content->pack_start(*row, Gtk::PACK_SHRINK);
  content->show_all();
  AppDialogSpec spec;
  spec.title = std::move(title);
  spec.message = std::move(prompt);
  spec.content = content;
  spec.iconName = "folder-pictures-symbolic";
  spec.actions.push_back({tr("Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  auto show = showAppDialog(context, std::move(spec));
  const std::any chosen = co_await std::move(show);
  // The pointer form of any_cast yields null instead of throwing, so Cancel, which closes without
  // a value, ends as none.
  if (const auto* id = std::any_cast<std::string>(&chosen)) co_return *id;
  co_return std::nullopt;
}

// Runs the task while the dialog is up; the dialog's own task is awaited only after the work has
// ended and closed it.
platform::Task<std::optional<int>> runWallpaperUploadProgressDialog(
    Gtk::Widget* context, std::string title, std::function<platform::Task<int>(WallpaperUploadProgress)> task) {
  auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
  bar->set_name("WallpaperUploadProgress");
  bar->set_size_request(220, -1);
  bar->show();
  // The bar pulses while the value is none; the pulse ends with the bar.
  auto indeterminate = std::make_shared<bool>(true);
  auto pulse = Glib::signal_timeout().connect(
      [bar, indeterminate] {
        if (*indeterminate) bar->pulse();
        return true;
      },
      120);
  // Under the bar: "Preparing files…" until a value comes, then its percentage.
  auto* line = Gtk::make_managed<Gtk::Label>(tr("Preparing files…", "Fájlok előkészítése…"));
  line->set_name("WallpaperUploadProgressText");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->pack_start(*bar, Gtk::PACK_SHRINK);
  box->pack_start(*line, Gtk::PACK_SHRINK);
  box->show_all();
  AppDialogSpec spec;
  spec.title = std::move(title);
  spec.content = box;
  spec.iconName = "document-send-symbolic";
  auto show = showAppDialog(context, std::move(spec), false);
  // Holds plain pointers to the dialog's widgets, so the task must not call it after finishing.
  WallpaperUploadProgress progress = [bar, line, indeterminate](std::optional<double> v) {
    *indeterminate = !v.has_value();
    if (v) bar->set_fraction(std::clamp(*v, 0.0, 1.0));
    // 0.426 shows as 43%, and 1.2 is held at 100%.
    line->set_text(v ? std::to_string(std::clamp(static_cast<int>(std::lround(*v * 100)), 0, 100)) + "%"
                     : tr("Preparing files…", "Fájlok előkészítése…"));
  };
  std::optional<int> result;
  std::string failure;
  try {
    auto run = task(progress);
    result = co_await std::move(run);
  } catch (const std::exception& e) {
    // Kept for later, as co_await isn't allowed inside a catch block and the dialog must be closed
    // before the toast.
    failure = apiErrorMessage(e);
  }
  // The timer repeats until disconnected and uses the bar, so it stops before the dialog closes.
  pulse.disconnect();
  closeAppDialog();
  co_await std::move(show);
  if (!failure.empty()) AppToast::error(context, failure);
  co_return result;
}

platform::Task<std::optional<int>> uploadMediaBankItemToWallpaperStore(Gtk::Widget* context,
                                                                      std::shared_ptr<ApiClient> api,
                                                                      MediaBankItem item, bool isAdmin) {
  // Other item types and users who aren't admins get none, with no message.
  if (item.type != "image" || !isAdmin) co_return std::nullopt;
  auto pick = pickWallpaperStoreCategory(context, api, tr("Pick where these wallpapers should live",
                                                          "Hova kerüljenek ezek a háttérképek?"),
                                         tr("Choose category", "Válassz kategóriát"));
  const auto category = co_await std::move(pick);
  if (!category) co_return std::nullopt;
  // This coroutine reads its captures from the closure, which the progress dialog's by-value
  // parameter keeps alive until the upload ends.
  auto task = [api, media = item.media, id = *category](WallpaperUploadProgress progress) -> platform::Task<int> {
    progress(std::nullopt);
    auto fetch = MediaCache::getForMedia(api, media);
    const auto file = co_await std::move(fetch);
    auto up = uploadFilesToWallpaperStoreCategory(api, id, {file.string()}, [progress](double f) { progress(f); });
    co_return co_await std::move(up);
  };
  auto run = runWallpaperUploadProgressDialog(context, tr("Uploading…", "Feltöltés…"), std::move(task));
  co_return co_await std::move(run);
}

}  // namespace vantrel
