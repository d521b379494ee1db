#pragma once
// A travel ticket read-only for the moment of travel: category, name and time, and the
// attachments large enough to open full screen; "Open ticket" goes on to the editable ticket.
// It shows the ticket as it was when opened.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <string_view>
#include <vector>

#include "application/core/shell/app_page.h"
#include "application/models/journal/journal_models.h"

namespace vantrel {

class JournalAttachmentThumb;

class JournalTicketPreviewScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "JournalTicketPreviewScreen";
  explicit JournalTicketPreviewScreen(const AppPage& page);

  std::string titleText() const { return title_.get_text(); }
  std::string timeText() const { return time_.get_visible() ? std::string(time_.get_text()) : std::string(); }
  std::vector<JournalAttachmentThumb*> thumbs() const { return thumbs_; }
  Gtk::Button& openTicketButton() { return openTicket_; }

 private:
  JournalItem item_;
  Gtk::Label title_, category_, time_;
  Gtk::Button openTicket_;
  std::vector<JournalAttachmentThumb*> thumbs_;
};

}  // namespace vantrel
