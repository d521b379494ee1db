/*
 * Shows two pairs of choices, field and direction, and reports each change at once through
 * onChange while the sheet stays open. A click builds a new sort from sort_ and passes it to
 * choose(), which stores it, redraws the marks and then calls back. The marks are derived from
 * sort_ through each choice's id, so there is no separate selected state to keep in step.
 * showFileExplorerSortSheet() wraps the widget in a bottom sheet and completes when that sheet
 * closes.
 */
#include "application/screens/media/file_explorer_sort_sheet.h"

#include <glibmm/markup.h>

#include <any>

#include "application/widgets/shell/app_bottom_sheet.h"

namespace vantrel {

FileExplorerSortSheet::FileExplorerSortSheet(FileExplorerSort sort, bool hungarian,
                                             std::function<void(FileExplorerSort)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), sort_(sort), onChange_(std::move(onChange)) {
  auto t = [hungarian](const char* en, const char* hu) { return std::string(hungarian ? hu : en); };
  set_name("file-explorer-sort-sheet");
  set_border_width(8);
  heading_.set_markup("<b><big>" + Glib::Markup::escape_text(t("Sort", "Rendezés")) + "</big></b>");
  heading_.set_xalign(0);
  heading_.set_margin_bottom(6);
  pack_start(heading_, Gtk::PACK_SHRINK);
  setupChoice(date_, "date", t("Date", "Dátum"), "x-office-calendar-symbolic");
  setupChoice(name_, "name", t("Name", "Név"), "view-sort-ascending-symbolic");
  setupChoice(ascending_, "ascending", t("Ascending", "Növekvő"), "go-up-symbolic");
  setupChoice(descending_, "descending", t("Descending", "Csökkenő"), "go-down-symbolic");
  addSection(t("Sort by", "Rendezés"), &date_, &name_);
  addSection(t("Order", "Sorrend"), &ascending_, &descending_);
  // sort_ is read at the click and not when the handler is connected, so a new field builds on a
  // direction picked a moment earlier.
  date_.button.signal_clicked().connect([this] { choose(sort_.copyWith(FileExplorerSortField::date)); });
  name_.button.signal_clicked().connect([this] { choose(sort_.copyWith(FileExplorerSortField::name)); });
  ascending_.button.signal_clicked().connect(
      [this] { choose(sort_.copyWith(std::nullopt, FileExplorerSortDirection::ascending)); });
  descending_.button.signal_clicked().connect(
      [this] { choose(sort_.copyWith(std::nullopt, FileExplorerSortDirection::descending)); });
  cancel_.set_label(t("Cancel", "Mégse"));
  cancel_.set_margin_top(8);
  // Closes the sheet without calling onChange; choices already reported stay in force.
  cancel_.signal_clicked().connect([] { closeAppBottomSheet(); });
  pack_start(cancel_, Gtk::PACK_SHRINK);
  // The marks need the ids given by setupChoice(), so this comes after all four calls.
  refreshMarks();
  show_all();
}

void FileExplorerSortSheet::setupChoice(Choice& c, const std::string& id, const std::string& label, const char* icon) {
  // The id must be one of the four strings marked() knows; with any other the choice would never
  // show as selected.
  c.id = id;
  c.icon.set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  c.label.set_text(label);
  c.label.set_xalign(0);
  c.mark.set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
  // Without this the constructor's show_all() would reveal all four check marks after
  // refreshMarks() had hidden two.
  c.mark.set_no_show_all(true);
  c.row.pack_start(c.icon, Gtk::PACK_SHRINK);
  c.row.pack_start(c.label, Gtk::PACK_EXPAND_WIDGET);
  c.row.pack_end(c.mark, Gtk::PACK_SHRINK);
  c.button.add(c.row);
  c.button.set_relief(Gtk::RELIEF_NONE);
}

void FileExplorerSortSheet::addSection(const std::string& title, Choice* a, Choice* b) {
  auto* label = Gtk::make_managed<Gtk::Label>(title);
  label->set_xalign(0);
  label->get_style_context()->add_class("dim-label");
  label->set_margin_top(6);
  pack_start(*label, Gtk::PACK_SHRINK);
  pack_start(a->button, Gtk::PACK_SHRINK);
  pack_start(b->button, Gtk::PACK_SHRINK);
}

void FileExplorerSortSheet::choose(FileExplorerSort sort) {
  // Clicking the choice already in force gives an equal sort and stops here, so the callback runs
  // for real changes and does not cause a needless re-sort.
  if (sort == sort_) return;
  sort_ = sort;
  refreshMarks();
  if (onChange_) onChange_(sort_);
}

bool FileExplorerSortSheet::marked(const std::string& choice) const {
  if (choice == "date") return sort_.field == FileExplorerSortField::date;
  if (choice == "name") return sort_.field == FileExplorerSortField::name;
  if (choice == "ascending") return sort_.direction == FileExplorerSortDirection::ascending;
  if (choice == "descending") return sort_.direction == FileExplorerSortDirection::descending;
  return false;
}

// An id that matches none of the first three gives the descending button, whereas marked() answers
// false for an unknown id.
Gtk::Button& FileExplorerSortSheet::choiceButton(const std::string& choice) {
  if (choice == "date") return date_.button;
  if (choice == "name") return name_.button;
  if (choice == "ascending") return ascending_.button;
  return descending_.button;
}

void FileExplorerSortSheet::refreshMarks() {
  for (Choice* c : {&date_, &name_, &ascending_, &descending_}) {
    const bool on = marked(c->id);
    c->mark.set_visible(on);
    // get_text() returns the label without its markup, so "Date" shown in bold reads back as
    // "Date" and repeated refreshes do not nest the tags. It also returns plain characters, so the
    // text is escaped again each time before it is parsed as markup.
    c->label.set_markup(on ? "<b>" + Glib::Markup::escape_text(c->label.get_text()) + "</b>"
                           : Glib::Markup::escape_text(c->label.get_text()));
  }
}

platform::Task<void> showFileExplorerSortSheet(Gtk::Widget* context, FileExplorerSort sort, bool hungarian,
                                               std::function<void(FileExplorerSort)> onChange) {
  // Captures copies, so the builder does not depend on the caller's variables, and as a local of
  // the coroutine it lives until the sheet has closed.
  auto build = [sort, hungarian, onChange]() -> Gtk::Widget* {
    auto* sheet = Gtk::make_managed<FileExplorerSortSheet>(sort, hungarian, onChange);
    return Gtk::make_managed<AppBottomSheetSurface>(*sheet, AppBottomSheetSurfaceOptions{});
  };
  auto shown = showAppBottomSheet(context, build, AppBottomSheetStyle::frosted);
  // The result is ignored because choices have already gone out through onChange; the await just
  // keeps the task running until the sheet closes.
  [[maybe_unused]] std::any closed = co_await std::move(shown);
}

}  // namespace vantrel
