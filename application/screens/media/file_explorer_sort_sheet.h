#pragma once
// The explorer's sort sheet: "Sort by" (date, name) and "Order" (ascending, descending) with the
// current choice marked, and "Cancel". It keeps its own copy of the sort; a choice that changes
// the copy updates the marks and tells the screen at once, and the sheet stays open.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "application/services/media/explorer/file_explorer_service.h"
#include "platform/async/task.h"

namespace vantrel {

class FileExplorerSortSheet : public Gtk::Box {
 public:
  FileExplorerSortSheet(FileExplorerSort sort, bool hungarian, std::function<void(FileExplorerSort)> onChange);

  const FileExplorerSort& sort() const { return sort_; }
  void choose(FileExplorerSort sort);
  // Which choice carries the mark: "date", "name", "ascending", "descending".
  bool marked(const std::string& choice) const;
  Gtk::Button& choiceButton(const std::string& choice);
  Gtk::Button& cancelButton() { return cancel_; }

 private:
  struct Choice {
    std::string id;
    Gtk::Button button;
    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Image icon, mark;
    Gtk::Label label;
  };
  void addSection(const std::string& title, Choice* a, Choice* b);
  void setupChoice(Choice& c, const std::string& id, const std::string& label, const char* icon);
  void refreshMarks();

  FileExplorerSort sort_;
  std::function<void(FileExplorerSort)> onChange_;
  Gtk::Label heading_;
  Choice date_, name_, ascending_, descending_;
  Gtk::Button cancel_;
};

// Opens the sheet over `context` as the frosted bottom sheet; ends when it closes.
platform::Task<void> showFileExplorerSortSheet(Gtk::Widget* context, FileExplorerSort sort, bool hungarian,
                                               std::function<void(FileExplorerSort)> onChange);

}  // namespace vantrel
