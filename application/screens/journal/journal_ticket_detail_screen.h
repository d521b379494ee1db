#pragma once
// One travel ticket on a page of its own: name, category, departure time and attachments, dressed
// in the category's colours. The name saves 400 ms after the last change, category and time at
// once; attachments are copied in through the journal notifier.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "application/core/journal/journal_notifier.h"
#include "application/core/shell/app_page.h"
#include "application/screens/journal/journal_note_editor_screen.h"
#include "platform/async/guarded.h"
#include "platform/async/timer.h"

namespace vantrel {

class JournalAttachmentThumb;

struct JournalPickedDay {
  int year, month, day;  // month 1..12
};
struct JournalPickedTime {
  int hour, minute;
};
// The pickers (a test installs its own answers; none: the dialogs).
struct JournalTicketPickers {
  std::function<platform::Task<std::optional<JournalPickedDay>>(Gtk::Widget*, JournalPickedDay initial,
                                                                JournalPickedDay first, JournalPickedDay last)>
      day;
  std::function<platform::Task<std::optional<JournalPickedTime>>(Gtk::Widget*, JournalPickedTime initial)> time;
  // One file's path, or none.
  std::function<platform::Task<std::optional<std::string>>(Gtk::Widget*)> file;
};
void setJournalTicketPickersForTesting(JournalTicketPickers pickers);

// The local moment of a picked day and time, in ms since the epoch.
int64_t journalLocalMs(JournalPickedDay day, JournalPickedTime time);
// The MIME type of a file by its extension; "application/octet-stream" when unknown.
std::string journalMimeTypeOf(const std::string& path);

class JournalTicketDetailScreen : public Gtk::Box {
 public:
  static constexpr std::string_view kPageType = "JournalTicketDetailScreen";
  explicit JournalTicketDetailScreen(const AppPage& page);
  ~JournalTicketDetailScreen() override;

  const JournalItem& item() const { return item_; }
  Gtk::Entry& titleField() { return titleField_; }
  std::string dateText() const { return dateLabel_.get_text(); }
  bool clearShown() const { return clearDate_.get_visible(); }
  std::string countText() const { return count_.get_text(); }
  std::vector<JournalAttachmentThumb*> thumbs() const { return thumbs_; }
  std::string emptyText() const { return empty_.get_visible() ? std::string(empty_.get_text()) : std::string(); }

  platform::Task<void> setCategory(TicketCategory category);
  platform::Task<void> pickDate();
  platform::Task<void> clearDate();
  platform::Task<void> pickAttachment();
  void openMenu();
  JournalItem currentItem() const;

 private:
  platform::Task<void> saveCurrent();
  platform::Task<void> refreshFromSync();
  void redraw();

  std::shared_ptr<JournalNotifier> journal_;
  JournalItem item_;
  std::string openingTitle_;
  bool deleted_ = false;
  platform::Timer titleTimer_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Image badge_;
  Gtk::Entry titleField_;
  Gtk::Button more_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::FlowBox pills_;
  std::array<Gtk::Button*, 4> pillButtons_{};
  Gtk::Button dateRow_;
  Gtk::Box dateBox_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Label dateLabel_;
  Gtk::Button clearDate_;
  Gtk::Label plus_;
  Gtk::Label count_;
  Gtk::Label empty_;
  Gtk::FlowBox grid_;
  std::vector<JournalAttachmentThumb*> thumbs_;
  Gtk::Button attach_;
  platform::Lifetime life_;
  platform::TaskScope tasks_;
};

}  // namespace vantrel
