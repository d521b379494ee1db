#pragma once
// One upload job as a row: a thumbnail (picture, video frame or kind icon, with a byte band
// while it uploads), the kind, the file name, the status line, a progress bar and a cancel
// button. The row only shows the snapshot it is given; cancelling is the host's callback.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/core/upload/media_upload_job.h"
#include "platform/async/guarded.h"

namespace vantrel {

inline constexpr std::uint32_t kUploadRowVioletAccent = 0xFF7C6FF0;
inline constexpr std::uint32_t kUploadRowTealAccent = 0xFF1F6B5A;

// The square thumbnail of a row.
class UploadQueueThumb : public Gtk::DrawingArea {
 public:
  UploadQueueThumb(int edge, std::uint32_t accent);
  void setJob(const MediaUploadJobState& job);
  // What is drawn now, for tests: "image", "video-frame", "video-placeholder" or "fallback".
  std::string shown() const;
  bool showsByteBand() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void loadVideoFrame();
  int edge_;
  std::uint32_t accent_;
  MediaUploadJobState job_;
  std::string imagePath_;
  Glib::RefPtr<Gdk::Pixbuf> image_;
  bool imageTried_ = false;
  std::string videoPath_;
  Glib::RefPtr<Gdk::Pixbuf> videoFrame_;
  bool videoLoaded_ = false;
  platform::TaskScope scope_;
};

class MediaUploadQueueRow : public Gtk::Box {
 public:
  MediaUploadQueueRow(const MediaUploadJobState& job, MediaUploadQueueRowStyle style, std::uint32_t accent,
                      std::function<void()> onCancel);
  ~MediaUploadQueueRow() override;
  void setJob(const MediaUploadJobState& job);
  const MediaUploadJobState& job() const { return job_; }
  const UploadQueueThumb& thumb() const { return thumb_; }
  Gtk::Button& cancelButton() { return cancel_; }
  std::string statusText() const { return status_.get_text(); }

 private:
  class CapsuleBar;
  MediaUploadJobState job_;
  MediaUploadQueueRowStyle style_;
  std::uint32_t accent_;
  std::function<void()> onCancel_;
  UploadQueueThumb thumb_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box firstLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label kind_;
  Gtk::Label percent_;
  Gtk::Label name_;
  Gtk::Label status_;
  Gtk::ProgressBar bar_;
  std::unique_ptr<CapsuleBar> capsule_;
  Gtk::Button cancel_;
  sigc::connection pulse_;
};

}  // namespace vantrel
