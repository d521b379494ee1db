/*
 * Builds three texts from the list up front and offers them on the default clipboard under six
 * targets; at paste time the requested target decides which text is handed over. The callback
 * holds its own copies of the texts, so the caller's list may go away after the call.
 */
#include "application/screens/media/media_clipboard.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>

#include <glib.h>

namespace vantrel {

namespace {

std::string fileUri(const std::string& path) {
  // GLib makes a URI only from an absolute path; a relative one gives null, which becomes the
  // empty string that the caller skips.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace

void putFilesOnClipboard(const std::vector<std::string>& paths) {
  std::string uriList, gnome = "copy", text;
  for (const auto& p : paths) {
    const std::string uri = fileUri(p);
    if (uri.empty()) continue;
    uriList += uri + "\r\n";
    gnome += "\n" + uri;
    text += (text.empty() ? "" : "\n") + p;
  }
  std::vector<Gtk::TargetEntry> targets{Gtk::TargetEntry("x-special/gnome-copied-files"),
                                        Gtk::TargetEntry("text/uri-list"), Gtk::TargetEntry("UTF8_STRING"),
                                        Gtk::TargetEntry("text/plain;charset=utf-8"), Gtk::TargetEntry("STRING"),
                                        Gtk::TargetEntry("TEXT")};
  auto clipboard = Gtk::Clipboard::get();
  clipboard->set(
      targets,
      [uriList, gnome, text](Gtk::SelectionData& data, guint) {
        const std::string target = data.get_target();
        if (target == "text/uri-list")
          data.set(target, 8, reinterpret_cast<const guint8*>(uriList.data()), static_cast<int>(uriList.size()));
        else if (target == "x-special/gnome-copied-files")
          data.set(target, 8, reinterpret_cast<const guint8*>(gnome.data()), static_cast<int>(gnome.size()));
        else
          data.set_text(text);
      },
      [] {});
  // Other programs may paste after this process is gone.
  clipboard->set_can_store(targets);
}

}  // namespace vantrel
