#pragma once
// The modal dialog that downloads a picture's high-quality original before it is saved or
// copied: an "HQ" badge and title, a ring with the percentage, the megabytes so far, and
// "Cancel". A tap outside does not close it; however it closes, the download is cancelled.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "application/core/media/hq_download_progress.h"
#include "application/services/media/cache/media_cache.h"
#include "platform/async/cancellation.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"

namespace vantrel {

class ApiClient;

// The download the dialog runs (default: MediaCache::getForMedia with preferHq and priority).
using HqDownloadFetch = std::function<platform::Task<std::filesystem::path>(const MediaInfo&, MediaFetchOptions)>;

class HqDownloadView : public Gtk::Box {
 public:
  HqDownloadView(MediaInfo media, HqDownloadFetch fetch, bool hungarian);
  ~HqDownloadView() override;

  const HqDownloadProgress& progress() const { return progress_; }
  const Gtk::Label& percentLabel() const { return percent_; }
  const Gtk::Label& bytesLabel() const { return bytes_; }
  Gtk::Button& cancelButton() { return cancel_; }
  bool started() const { return started_; }
  std::weak_ptr<void> lifetime() const { return life_.token(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void start();
  platform::Task<void> run();
  void onProgress(std::int64_t received, std::int64_t total);
  void close(std::optional<std::filesystem::path> file);
  bool drawRing(const Cairo::RefPtr<Cairo::Context>& cr);

  MediaInfo media_;
  HqDownloadFetch fetch_;
  HqDownloadProgress progress_;
  platform::CancellationSource cancelSource_;
  bool started_ = false;
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label badge_, title_;
  Gtk::DrawingArea ring_;
  Gtk::Label percent_, bytes_;
  Gtk::Button cancel_;
  sigc::connection firstDraw_;
  platform::TaskScope tasks_;
  platform::Lifetime life_;
};

// Opens the dialog over `context` and gives the original's plaintext file, or none when the
// download was cancelled, failed (after the error toast) or the dialog closed otherwise.
platform::Task<std::optional<std::filesystem::path>> showHqDownloadProgressDialog(Gtk::Widget* context,
                                                                                  std::shared_ptr<ApiClient> api,
                                                                                  MediaInfo media,
                                                                                  HqDownloadFetch fetch = {});

}  // namespace vantrel
