/*
 * Opens a fetched file with the desktop's default application, in a fixed order: name the copy,
 * check whether that kind can run code, ask if so, copy, then launch. Checking and copying run on
 * workers, and the outcome tells a refusal by the user from one by the desktop.
 */
#include "application/screens/media_viewer/system_file_opener.h"

#include <gio/gio.h>

#include "application/l10n/app_localizations.h"
#include "application/screens/media_viewer/media_viewer_texts.h"
#include "application/services/media/cache/viewer_handoff_files.h"
#include "application/widgets/media/e2e_decrypted_media.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "platform/async/worker_pool.h"

namespace vantrel {

namespace {

// Empty by default, which means the real desktop launcher is used.
std::function<bool(const std::string&)>& launcherOverride() {
  static std::function<bool(const std::string&)> launcher;
  return launcher;
}

bool launchDefault(const std::string& uri) {
  if (auto& test = launcherOverride()) return test(uri);
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (!ok) g_debug("openFileWithSystem: %s", error ? error->message : "no application");
  if (error) g_error_free(error);
  return ok;
}

// The attachment's name; one without an extension gets its type's, so the desktop still finds an
// application for it (an end-to-end file's view has none of its own).
std::string copyName(const MediaInfo& media) {
  // "report.pdf" keeps its name, while "report" gets the extension for its media type. A dot-led
  // name such as ".profile" counts as having none.
  std::string name = ViewerHandoffFiles::sanitizedName(media.name);
  if (std::filesystem::path(name).extension().empty()) name += e2eDecryptedFileExtension(media);
  return name;
}

}  // namespace

void setSystemLauncherForTesting(std::function<bool(const std::string&)> launcher) {
  launcherOverride() = std::move(launcher);
}

platform::Task<SystemOpenOutcome> openFileWithSystem(Gtk::Widget* context, std::filesystem::path source,
                                                     MediaInfo media) {
  SystemOpenOutcome out;
  // The question goes to the app's overlay, found now: the calling widget may be gone by then.
  Gtk::Widget* host = AppOverlayHost::of(context);
  // The check and the copy use this one name, so what is judged is what the desktop gets to see.
  const std::string name = copyName(media);
  auto check = platform::runInWorker([name, mime = media.mimeType, source] {
    return ViewerHandoffFiles::isExecutableKind(name, mime, source);
  });
  const bool runnable = co_await std::move(check);
  if (runnable) {
    const bool hu = AppLocalizations::of().isHungarian();
    auto ask = showAppConfirmDialog(host, mediaViewerText(MediaViewerText::openRunnableTitle, hu),
                                    mediaViewerText(MediaViewerText::open, hu),
                                    mediaViewerText(MediaViewerText::openRunnableBody, hu),
                                    mediaViewerText(MediaViewerText::cancel, hu), true, "dialog-warning-symbolic");
    const std::optional<bool> yes = co_await std::move(ask);
    // A dialog closed without an answer gives no value and counts as a no. Nothing has been copied
    // at this point.
    if (!yes.value_or(false)) {
      out.declined = true;
      co_return out;
    }
  }
  auto copy = platform::runInWorker(
      [source, url = media.url, name] { return ViewerHandoffFiles::makeCopy(source, url, name); });
  out.copy = co_await std::move(copy);
  gchar* uri = g_filename_to_uri(out.copy.c_str(), nullptr, nullptr);
  // Without a URI the outcome has `copy` set and both flags false, which openMediaFile reports as
  // no application found.
  if (!uri) co_return out;
  out.launched = launchDefault(uri);
  g_free(uri);
  co_return out;
}

}  // namespace vantrel
