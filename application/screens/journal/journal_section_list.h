#pragma once
// One section of the journal screen: its empty state, or its rows in a recycling list, so that
// only the rows on screen (and the list's cache extent) have widgets, whatever the journal holds.
// Rows are note grid lines (2 or 3 tiles), checklist or ticket rows, and ticket group headers.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "application/models/journal/journal_models.h"
#include "application/widgets/list/list_scroll_controller.h"
#include "application/widgets/list/recycling_list_view.h"
#include "application/widgets/list/row_factory.h"

namespace vantrel {

// One tile or row of a section: its texts for the tests, and the gestures that open or menu it.
// Rebound to another item as the list scrolls.
class JournalTile : public Gtk::Button {
 public:
  // `aspect`: width to height of a notes grid tile; 0: a checklist or ticket row.
  explicit JournalTile(double aspect);
  const JournalItem& item() const { return item_; }
  std::string titleText() const { return title_.get_text(); }
  std::string subtitleText() const { return subtitle_.get_text(); }
  void showNote(const JournalItem& note);
  void showRow(const JournalItem& item, const char* icon, uint32_t colour, const std::string& title,
               const std::string& subtitle);
  sigc::signal<void(double, double)>& signalMenu() { return menu_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

 private:
  JournalItem item_;
  double aspect_;  // 0: natural height (list rows)
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label title_, subtitle_;
  Gtk::Label* chip_ = nullptr;   // notes: the time of the last edit
  Gtk::Image* square_ = nullptr;  // rows: the kind's icon square
  sigc::signal<void(double, double)> menu_;
  Glib::RefPtr<Gtk::GestureLongPress> longPress_;
  Glib::RefPtr<Gtk::GestureMultiPress> secondary_;
  bool longPressed_ = false;
};

class JournalSectionList : public Gtk::Stack, private RowFactory {
 public:
  struct Row {
    enum class Kind { header, item, notes };
    Kind kind = Kind::item;
    std::string text;  // a header's text
    // The row's items in the section's item list: one, a grid line's tiles, none for a header.
    std::size_t first = 0, count = 0;
  };
  struct Actions {
    // Shows a checklist or ticket in its row (JournalTile::showRow).
    std::function<void(JournalTile&, const JournalItem&)> bindItem;
    std::function<void(const JournalItem&)> open;
    std::function<void(JournalTile&, double, double)> menu;
  };

  // `gap`: the space below every row; `emptyState`: a managed widget shown without rows.
  JournalSectionList(Actions actions, double gap, Gtk::Widget& emptyState);

  // The section's items in shown order and its rows over them. Rows whose key stays keep their
  // widget and place; those among them whose items differ from before are bound again.
  void setRows(std::vector<JournalItem> items, std::vector<Row> rows, int columns);
  void showEmpty();

  // The tiles that have a widget now, in the section's order.
  std::vector<JournalTile*> tiles() const;
  std::size_t builtTileCount() const { return built_; }
  ListScrollController& scroll() { return scroll_; }
  RecyclingListView& list() { return *list_; }

 private:
  int kindOf(const std::string& key) const override;
  Gtk::Widget* create(int kind) override;
  void bind(Gtk::Widget& row, const std::string& key) override;
  double estimateHeight(const std::string& key) const override;
  JournalTile* makeTile(double aspect);

  Actions actions_;
  double gap_;
  int columns_ = 2;
  ListScrollController scroll_;
  RecyclingListView* list_ = nullptr;
  std::vector<JournalItem> items_;
  std::vector<std::string> keys_;
  std::unordered_map<std::string, Row> rows_;
  std::unordered_map<Gtk::Widget*, std::vector<JournalTile*>> gridTiles_;  // a grid line's tiles
  std::size_t built_ = 0;
};

}  // namespace vantrel
