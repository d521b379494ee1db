#pragma once
// "Ticket": one ticket fetched afresh, with its kind, status, title, author, time, text and
// picture; a founder resolves it (for the next release), reopens or deletes it. Closing after
// a resolve gives the updated ticket.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "application/core/data/feedback_ticket.h"
#include "platform/async/guarded.h"
#include "platform/async/task.h"
#include "platform/state/state.h"

namespace vantrel {

class DesktopBack;

class FeedbackDetailScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "FeedbackDetailScreen";
  explicit FeedbackDetailScreen(std::string ticketId);
  ~FeedbackDetailScreen() override;

  const std::optional<FeedbackTicket>& ticket() const { return ticket_; }
  bool loading() const { return loading_; }
  Gtk::Button* resolveButton() const { return resolve_; }
  Gtk::Button* reopenButton() const { return reopen_; }
  Gtk::Button* deleteButton() const { return delete_; }
  bool pictureShown() const { return pictureShown_; }
  // The picture's frame: a tap opens the image viewer, or the player for a video.
  Gtk::Widget& pictureFrame() { return pictureFrame_; }

 private:
  platform::Task<void> load();
  platform::Task<void> loadPicture(MediaInfo media);
  void show();
  void openMedia();
  platform::Task<void> onResolve();
  platform::Task<void> onReopen();
  platform::Task<void> onDelete();

  platform::state::WatchScope scope_;
  std::string id_;
  bool hu_ = false;
  std::optional<FeedbackTicket> ticket_;
  bool loading_ = true, failed_ = false, busy_ = false, pictureShown_ = false;
  Gtk::Stack body_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Image picture_;
  Gtk::EventBox pictureFrame_;
  Gtk::Button copy_;
  Gtk::Button* resolve_ = nullptr;
  Gtk::Button* reopen_ = nullptr;
  Gtk::Button* delete_ = nullptr;
  std::unique_ptr<DesktopBack> back_;
  platform::Lifetime lifetime_;
};

}  // namespace vantrel
