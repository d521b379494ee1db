#pragma once
// A card listing the running uploads of one scope (a chat, the media bank's or the vault's
// background uploads) with a row and a cancel button each; it takes no room while there is
// nothing to list.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "application/core/upload/media_upload_job.h"
#include "application/widgets/upload/media_upload_queue_row.h"
#include "platform/state/watch_scope.h"

namespace vantrel {

enum class BackgroundUploadsScope { chat, mediaBank, personalVault };

// The jobs a section of `scope` lists, in queue order.
MediaUploadJobList backgroundUploadJobs(const MediaUploadJobList& jobs, BackgroundUploadsScope scope,
                                        const std::optional<std::string>& conversationId);

class BackgroundUploadsSection : public Gtk::Box {
 public:
  BackgroundUploadsSection(platform::state::ProviderContainer& container, BackgroundUploadsScope scope,
                           std::optional<std::string> conversationId = std::nullopt);
  std::size_t rowCount() const { return rows_.size(); }
  MediaUploadQueueRow* row(const std::string& jobId);
  std::string titleText() const { return title_.get_text(); }

 private:
  void apply(const MediaUploadJobList& jobs);
  platform::state::WatchScope scope_;
  BackgroundUploadsScope kind_;
  std::optional<std::string> conversationId_;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label title_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  std::map<std::string, std::unique_ptr<MediaUploadQueueRow>> rows_;
};

}  // namespace vantrel
