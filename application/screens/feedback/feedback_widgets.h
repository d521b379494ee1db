#pragma once
// What the feedback pages share: the section caption, the kind and status chips and the kind
// picker, and the ticket's display title.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "application/core/data/feedback_ticket.h"

namespace vantrel {

// The trimmed summary when it is not blank, else the list title.
std::string feedbackDisplayTitle(const FeedbackTicket& ticket);
// "Jan 31 08:15" (Hungarian "jan. 31 08:15"), or with the year first ("2026. jan. 31. 08:15").
std::string feedbackTime(Timestamp t, bool hu, bool withYear);
// The green line of a resolved ticket, or "" (open, or no version).
std::string feedbackResolvedLine(const FeedbackTicket& ticket, bool hu);
void installFeedbackStyles();

Gtk::Label* feedbackSectionLabel(const std::string& text);
Gtk::Label* feedbackStatusChip(bool open, bool hu);
Gtk::Label* feedbackKindChip(bool bug, bool hu);

// Two tiles, "Bug" and "Feature request"; a tap calls back with "bug" or "feature".
class FeedbackKindPicker : public Gtk::Box {
 public:
  FeedbackKindPicker(bool hu, std::function<void(const std::string&)> onPick);
  void setKind(const std::string& kind);
  Gtk::Button& bugTile() { return bug_; }
  Gtk::Button& featureTile() { return feature_; }

 private:
  Gtk::Button bug_, feature_;
};

}  // namespace vantrel
