#pragma once
// The expanded form of the chat's upload badge: a header (title, count chip, "Cancel all" when
// more than one job) over a scrolling list of the conversation's jobs. It holds no reference to
// the queue: the host passes the jobs and the two callbacks.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "application/core/upload/media_upload_job.h"
#include "application/widgets/upload/media_upload_queue_row.h"

namespace vantrel {

class ChatUploadQueuePanel : public Gtk::Box {
 public:
  ChatUploadQueuePanel(std::function<void(const std::string& jobId)> onCancel, std::function<void()> onCancelAll);
  void setJobs(const MediaUploadJobList& jobs);

  std::string chipText() const { return chip_.get_text(); }
  bool cancelAllShown() const { return cancelAll_.get_visible(); }
  Gtk::Button& cancelAllButton() { return cancelAll_; }
  MediaUploadQueueRow* row(const std::string& jobId);
  std::size_t rowCount() const { return rows_.size(); }

 private:
  std::function<void(const std::string&)> onCancel_;
  std::function<void()> onCancelAll_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Label icon_;
  Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label chip_;
  Gtk::Button cancelAll_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  std::map<std::string, std::unique_ptr<MediaUploadQueueRow>> rows_;
};

}  // namespace vantrel
