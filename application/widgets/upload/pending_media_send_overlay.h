#pragma once
// The pill in the corner of a pending picture or video bubble: a scheduled-send mark while its
// upload waits (or none is found), a progress ring and the percent while it runs. It follows the
// queue only through the job that belongs to its message.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "application/core/upload/media_upload_job.h"
#include "application/models/chat/message.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class PendingMediaSendOverlay : public Gtk::Box {
 public:
  PendingMediaSendOverlay(platform::state::ProviderContainer& container, Message message, std::string conversationId);
  ~PendingMediaSendOverlay() override;
  void setMessage(Message message);

  bool running() const;
  std::optional<long long> percent() const;
  const std::optional<MediaUploadJobState>& job() const { return job_; }

 private:
  class Indicator;
  void apply(const MediaUploadJobList& jobs);
  platform::state::WatchScope scope_;
  Message message_;
  std::string conversationId_;
  std::optional<MediaUploadJobState> job_;
  std::unique_ptr<Indicator> indicator_;
  Gtk::Label label_;
};

}  // namespace vantrel
