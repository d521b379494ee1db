/*
 * Reads the display's clipboard through GTK's callback requests and turns each into an awaitable
 * task. A request shares a completer with its callback, which completes it on every path, so the
 * waiting coroutine always resumes once GTK answers. Media is looked for among copied files first;
 * only then is raw image data fetched and stored as a private PNG.
 */
#include "application/widgets/composer/gtk_clipboard_source.h"

#include <glib.h>
#include <gtkmm/clipboard.h>

#include <filesystem>
#include <memory>

#include "application/core/chat/composer/media/composer_media_send.h"
#include "application/core/media/media_file_types.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/upload/upload_private_files.h"
#include "application/services/clipboard/ubuntu_touch_clipboard.h"
#include "platform/async/completer.h"

namespace vantrel {

namespace {

Glib::RefPtr<Gtk::Clipboard> clipboard() { return Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD); }

platform::Task<std::vector<std::string>> requestUris() {
  auto done = std::make_shared<platform::Completer<std::vector<std::string>>>();
  // Taken before the request goes out, because GTK may call back before request_uris returns.
  auto task = done->task();
  clipboard()->request_uris([done](const std::vector<Glib::ustring>& uris) {
    std::vector<std::string> paths;
    for (const auto& u : uris) {
      gchar* path = g_filename_from_uri(u.c_str(), nullptr, nullptr);
      if (path) paths.emplace_back(path);
      g_free(path);
    }
    done->complete(std::move(paths));
  });
  co_return co_await std::move(task);
}

}  // namespace

platform::Task<std::vector<std::string>> GtkClipboardSource::filePaths() { return requestUris(); }

platform::Task<std::optional<std::string>> GtkClipboardSource::readPlain() {
  // On a phone the display's clipboard may not hold what another app copied.
  if (isUbuntuTouchSession()) {
    auto read = UbuntuTouchClipboard::readText();
    co_return co_await std::move(read);
  }
  auto done = std::make_shared<platform::Completer<std::optional<std::string>>>();
  auto task = done->task();
  clipboard()->request_text([done](const Glib::ustring& text) {
    // An empty clipboard reports an empty text.
    done->complete(text.empty() ? std::nullopt : std::optional<std::string>(text.raw()));
  });
  co_return co_await std::move(task);
}

platform::Task<std::optional<std::string>> GtkClipboardSource::plainText() { return readPlain(); }

// The same search as readMedia, reduced to the path.
platform::Task<std::optional<std::string>> GtkClipboardSource::readMediaFile() {
  auto read = readMedia();
  auto item = co_await std::move(read);
  if (!item) co_return std::nullopt;
  co_return item->path;
}

platform::Task<std::optional<ClipboardMediaItem>> GtkClipboardSource::readMedia() {
  auto uris = requestUris();
  for (const auto& p : co_await std::move(uris)) {
    const auto video = clipboardFileIsVideo(p);
    // Tests whether video holds a value, not what it is: an image holds false and still passes. A
    // file missing from the disk is skipped and the next one tried.
    if (video && std::filesystem::exists(p))
      co_return ClipboardMediaItem{p, *video, std::filesystem::path(p).filename().string()};
  }
  auto done = std::make_shared<platform::Completer<std::optional<ClipboardMediaItem>>>();
  auto task = done->task();
  clipboard()->request_image([done](const Glib::RefPtr<Gdk::Pixbuf>& image) {
    if (!image) {
      done->complete(std::nullopt);
      return;
    }
    // In the app's private folder under a name no one can guess or plant beforehand: the
    // file is created exclusively, never opened through a link.
    try {
      gchar* bytes = nullptr;
      gsize size = 0;
      image->save_to_buffer(bytes, size, "png");
      // PNG data contains zero bytes, so the string is built with its size. The buffer comes from
      // GLib and is released with g_free.
      const std::string png(bytes, size);
      g_free(bytes);
      const auto path = UploadPrivateFiles::newPath("clipboard_paste_", ".png");
      UploadPrivateFiles::writeExclusive(path, png);
      done->complete(ClipboardMediaItem{path.string(), false, "pasted_image.png"});
    } catch (const Glib::Error& e) {
      // Glib::Error does not derive from std::exception, hence two handlers. Both complete the
      // task; otherwise the caller would wait forever.
      g_debug("Clipboard image read failed: %s", e.what().c_str());
      done->complete(std::nullopt);
    } catch (const std::exception& e) {
      g_debug("Clipboard image not stored: %s", e.what());
      done->complete(std::nullopt);
    }
  });
  co_return co_await std::move(task);
}

}  // namespace vantrel
