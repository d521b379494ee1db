#include "packages/brennic_ui/assets_root.h"

#include <gtk/gtk.h>

namespace brennic_ui {

namespace {
std::string& root() {
  static std::string r;
  return r;
}
}  // namespace

void setAssetsRoot(std::string r) { root() = std::move(r); }
const std::string& assetsRoot() { return root(); }
std::string packageAssetPath(const std::string& asset) { return root() + "/packages/brennic_ui/" + asset; }

bool reduceMotion() {
  GtkSettings* s = gtk_settings_get_default();
  if (!s) return false;
  gboolean enabled = TRUE;
  g_object_get(s, "gtk-enable-animations", &enabled, nullptr);
  return !enabled;
}

}  // namespace brennic_ui

#include <glib.h>

#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/async/worker_pool.h"
#include "platform/image/picture_decode.h"

namespace brennic_ui {

namespace {

platform::Task<void> decode(std::string path, int px, std::weak_ptr<void> alive,
                            std::function<void(Glib::RefPtr<Gdk::Pixbuf>)> done) {
  auto job = [path, px]() -> Glib::RefPtr<Gdk::Pixbuf> {
    try {
      return platform::image::pictureFromFile(path, px, px);
    } catch (const Glib::Error& e) {
      g_warning("Picture %s: %s", path.c_str(), e.what().c_str());
      return {};
    }
  };
  auto work = platform::runInWorker(std::move(job));
  auto pixbuf = co_await platform::guarded(std::move(alive), std::move(work));
  done(pixbuf);
}

}  // namespace

void loadPixbufInBackground(std::string path, int px, std::weak_ptr<void> alive,
                            std::function<void(Glib::RefPtr<Gdk::Pixbuf>)> done) {
  decode(std::move(path), px, std::move(alive), std::move(done)).detach();
}

}  // namespace brennic_ui
