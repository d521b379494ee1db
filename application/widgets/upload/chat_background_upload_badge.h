#pragma once
// The floating badge of a chat's background uploads: a progress ring with the job counter, a
// phase word and the speed, shown while the conversation has active jobs; a tap opens the queue
// panel, which closes again when the list empties.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/revealer.h>

#include <memory>
#include <string>

#include "application/core/upload/media_upload_job.h"
#include "application/widgets/upload/chat_upload_queue_panel.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

class ChatBackgroundUploadBadge : public Gtk::Box {
 public:
  ChatBackgroundUploadBadge(platform::state::ProviderContainer& container, std::string conversationId);
  ~ChatBackgroundUploadBadge() override;

  void openPanel();
  void closePanel();
  bool expanded() const { return expanded_; }
  bool badgeShown() const { return !jobs_.empty() || expanded_; }
  std::string counterText() const;
  std::string phaseText() const;
  std::string speedText() const;
  ChatUploadQueuePanel& panel() { return panel_; }

 private:
  class Ring;
  void apply(const MediaUploadJobList& all);
  platform::state::WatchScope scope_;
  std::string conversationId_;
  MediaUploadJobList jobs_;
  bool expanded_ = false;
  Gtk::EventBox tap_;
  std::unique_ptr<Ring> ring_;
  Gtk::Revealer revealer_;
  ChatUploadQueuePanel panel_;
  guint wobble_ = 0;
  double wobbleT_ = 0;
};

}  // namespace vantrel
