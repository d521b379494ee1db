/*
 * Turns a section's items and row layout into recycled GTK widgets. setRows() gives each row a
 * string key, and kindOf(), create(), bind() and estimateHeight() work from that key or from the
 * kind derived from it. Rows refer to items_ by index, so rows_ and items_ are replaced together.
 * Each tile keeps a copy of the item it shows; a click passes that copy to the open action, while
 * a menu request passes the tile itself.
 */
#include "application/screens/journal/journal_section_list.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <string_view>

#include "application/core/common/app_provider_container.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/time_format.h"
#include "application/l10n/journal_texts.h"
#include "application/widgets/journal/journal_icons.h"
#include "application/widgets/journal/journal_tile_rules.h"

namespace vantrel {

namespace {

// create() spaces the tiles with it and estimateHeight() subtracts it, so a change here reaches
// both.
constexpr double kGridGap = 12;
constexpr double kListTop = 8;
constexpr double kListBottom = 96;  // clear of the add button
constexpr int kSideMargin = 12;

// Moves each colour channel the given share of its way to 255 and makes the result opaque. The
// share must lie between 0 and 1, or a channel could spill into its neighbour's bits. A channel of
// 100 at 0.15 becomes 100 + 155 * 0.15 = 123.25, stored as 123.
uint32_t lighten(uint32_t argb, double towardsWhite) {
  auto ch = [&](int shift) {
    const unsigned v = (argb >> shift) & 0xFF;
    return static_cast<uint32_t>(v + (255 - v) * towardsWhite + 0.5) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Right clicks open the menu only in the expanded layout.
bool notesDesktopMenu(Gtk::Widget& w) {
  try {
    const auto pref = appProviderContainer().read(appLayoutPreferenceProvider);
    auto* top = w.get_toplevel();
    return isExpandedLayout(top ? top->get_allocated_width() : 0, pref);
  } catch (...) {
    // When the preference cannot be read, the menu stays available.
    return true;
  }
}

// Row kinds (the list recycles within one): headers, checklist and ticket rows, grid lines of 2
// and of 3 tiles.
enum RowKind { kHeader = 0, kItem = 1 };
// Two columns give kind 3 and three give 4, clear of kHeader and kItem, so a line is not reused
// for another column count. create() gets the count back as kind - 1.
int gridKind(int columns) { return 1 + columns; }
// Width divided by height: two-column tiles are slightly wider than tall, three-column tiles
// taller than wide.
double gridAspect(int columns) { return columns == 3 ? 0.88 : 1.02; }

// The key is a row's identity across updates. Items "a" and "b" on a two-column line give
// "g2:a,b", so moving a note to another line or changing the column count makes a new key, while
// editing a note's text does not. The column count must stay one digit, because kindOf() and
// estimateHeight() read just the character after the "g". Header texts must differ within a
// section, or two headers would share one key.
std::string rowKey(const JournalSectionList::Row& row, const std::vector<JournalItem>& items, int columns) {
  using K = JournalSectionList::Row::Kind;
  if (row.kind == K::header) return "h:" + row.text;
  if (row.kind == K::item) return "i:" + items[row.first].localId;
  std::string key = "g" + std::to_string(columns) + ":";
  for (std::size_t k = 0; k < row.count; ++k) {
    if (k) key += ',';
    key += items[row.first + k].localId;
  }
  return key;
}

}  // namespace

JournalTile::JournalTile(double aspect) : aspect_(aspect) {
  set_relief(Gtk::RELIEF_NONE);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // GTK applies a label's line limit only when it both wraps and ellipsizes, so the set_lines()
  // calls for notes depend on these settings.
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("journal-tile-title");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  add(content_);
  if (aspect_ > 0) {
    // A note: title, subtitle, and at the bottom the time chip and a faint book.
    get_style_context()->add_class("journal-tile");
    subtitle_.set_lines(4);
    // Shown or hidden by the note it shows, whatever shows its ancestors.
    subtitle_.set_no_show_all(true);
    content_.pack_start(title_, Gtk::PACK_SHRINK);
    content_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    auto* foot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    chip_ = Gtk::make_managed<Gtk::Label>();
    chip_->get_style_context()->add_class("journal-tile-chip");
    foot->pack_start(*chip_, Gtk::PACK_SHRINK);
    auto* mark = Gtk::make_managed<Gtk::Image>();
    mark->set_from_icon_name("accessories-text-editor-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    mark->set_opacity(0.12);
    foot->pack_end(*mark, Gtk::PACK_SHRINK);
    content_.pack_end(*foot, Gtk::PACK_SHRINK);
  } else {
    // A checklist or ticket: icon square, title, subtitle, chevron.
    get_style_context()->add_class("journal-row");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    square_ = Gtk::make_managed<Gtk::Image>();
    square_->get_style_context()->add_class("journal-row-icon");
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    title_.set_line_wrap(false);
    subtitle_.set_line_wrap(false);
    subtitle_.get_style_context()->add_class("dim-label");
    texts->pack_start(title_, Gtk::PACK_SHRINK);
    texts->pack_start(subtitle_, Gtk::PACK_SHRINK);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*square_, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*chevron, Gtk::PACK_SHRINK);
    content_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  content_.show_all();
  // A long press opens the menu; the click that ends it does not open the item.
  longPress_ = Gtk::GestureLongPress::create(*this);
  longPress_->set_touch_only(false);
  longPress_->signal_pressed().connect([this](double x, double y) {
    longPressed_ = true;
    menu_.emit(x, y);
  });
  secondary_ = Gtk::GestureMultiPress::create(*this);
  secondary_->set_button(GDK_BUTTON_SECONDARY);
  secondary_->signal_pressed().connect([this](int, double x, double y) {
    if (notesDesktopMenu(*this)) menu_.emit(x, y);
  });
  signal_button_press_event().connect([this](GdkEventButton*) { return longPressed_ = false, false; }, false);
  signal_clicked().connect([this] {
    if (longPressed_) longPressed_ = false;
  }, false);
}

// Only for a tile built with a positive aspect, as chip_ is null in the others. The tint comes
// from the title as displayed, so renaming a note can change its colour.
void JournalTile::showNote(const JournalItem& note) {
  item_ = note;
  const std::string title = noteCardTitle(note, journalText(JournalText::untitled));
  const std::string subtitle = noteCardSubtitle(note);
  const uint32_t tint = noteTint(title);
  paintJournalListWidget(*this, "background-image: linear-gradient(135deg, " + journalCssColour(lighten(tint, 0.15)) +
                                    ", " + journalCssColour(tint) + ");");
  title_.set_text(title);
  // A title alone may fill six lines; above a subtitle it gets two, which with the subtitle's four
  // keeps the same total.
  title_.set_lines(subtitle.empty() ? 6 : 2);
  subtitle_.set_text(subtitle);
  subtitle_.set_visible(!subtitle.empty());
  chip_->set_text(formatMessageTime(Timestamp(std::chrono::milliseconds(note.updatedAtMs))));
}

// Only for a tile built with aspect 0, as square_ is null in a grid tile. Storing the item matters
// as much as the texts: a recycled row would otherwise open the item it showed before.
void JournalTile::showRow(const JournalItem& item, const char* icon, uint32_t colour, const std::string& title,
                          const std::string& subtitle) {
  item_ = item;
  square_->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  paintJournalListWidget(*square_, "background-color: " + journalCssColour(colour) + ";");
  title_.set_text(title);
  subtitle_.set_text(subtitle);
}

// The fixed shape is computed from the width, so GTK has to ask for the height at a given width.
Gtk::SizeRequestMode JournalTile::get_request_mode_vfunc() const {
  return aspect_ > 0 ? Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH : Gtk::Button::get_request_mode_vfunc();
}

void JournalTile::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  if (aspect_ <= 0) return Gtk::Button::get_preferred_height_for_width_vfunc(width, minimum, natural);
  int m = 0, n = 0;
  Gtk::Button::get_preferred_height_for_width_vfunc(width, m, n);
  // Minimum and natural are equal, so the tile keeps its shape: 222 wide at aspect 1.02 gives 217
  // high. Content that needs more than that makes the tile taller instead of being cut.
  minimum = natural = std::max(m, static_cast<int>(width / aspect_));
}

JournalSectionList::JournalSectionList(Actions actions, double gap, Gtk::Widget& emptyState)
    : actions_(std::move(actions)), gap_(gap) {
  // The gap goes below every row, so the last one's comes off the bottom space.
  list_ = Gtk::make_managed<RecyclingListView>(
      static_cast<RowFactory&>(*this), scroll_,
      RecyclingListView::Options{.reversed = false, .leadingPadding = kListTop, .trailingPadding = kListBottom - gap});
  add(emptyState, "empty");
  add(*list_, "list");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  // A stack switches only to a child that is itself visible, so the children are shown before one
  // is chosen.
  show_all();
  set_visible_child("empty");
}

void JournalSectionList::showEmpty() {
  items_.clear();
  rows_.clear();
  keys_.clear();
  list_->setKeys({});
  set_visible_child("empty");
}

// Each row's first and count must lie within items. With "a", "b" and "c" in two columns the keys
// are "g2:a,b" and "g2:c". Editing "b" keeps both keys and lists the first for rebinding; putting
// "x" in front gives "g2:x,a" and "g2:b,c", both new to the list. A header has count 0, so it is
// never listed as changed; a new header text makes a new key instead.
void JournalSectionList::setRows(std::vector<JournalItem> items, std::vector<Row> rows, int columns) {
  // The rows whose items changed, found against the items shown so far.
  std::unordered_map<std::string_view, const JournalItem*> before;
  before.reserve(items_.size());
  for (const auto& item : items_) before.emplace(item.localId, &item);
  std::vector<std::string> keys;
  keys.reserve(rows.size());
  std::vector<std::string> changed;
  for (const auto& row : rows) {
    keys.push_back(rowKey(row, items, columns));
    for (std::size_t k = 0; k < row.count; ++k) {
      const auto& item = items[row.first + k];
      const auto it = before.find(item.localId);
      if (it == before.end() || !(*it->second == item)) {
        changed.push_back(keys.back());
        break;
      }
    }
  }
  // The map's keys are views into the strings of items_ and its values point at the same items, so
  // it is emptied before the assignment replaces them.
  before.clear();
  items_ = std::move(items);
  columns_ = columns;
  rows_.clear();
  rows_.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows_.emplace(keys[i], std::move(rows[i]));
  // rows_ has no order, so tiles() needs the keys in shown order. They are copied because the list
  // takes the vector itself, and stored, like the rows and items, before the list is told, as
  // bind() reads that state.
  keys_ = keys;
  list_->setKeys(std::move(keys));
  list_->rebind(changed);
  set_visible_child("list");
}

int JournalSectionList::kindOf(const std::string& key) const {
  if (key[0] == 'h') return kHeader;
  if (key[0] == 'i') return kItem;
  return gridKind(key[1] - '0');
}

JournalTile* JournalSectionList::makeTile(double aspect) {
  auto* tile = Gtk::make_managed<JournalTile>(aspect);
  // The item is read at the click, not captured here, so a recycled tile opens what it shows now.
  tile->signal_clicked().connect([this, tile] { actions_.open(tile->item()); });
  tile->signalMenu().connect([this, tile](double x, double y) { actions_.menu(*tile, x, y); });
  tile->show();
  // Counts tiles ever built, not those alive; rebinding a recycled tile leaves it unchanged.
  ++built_;
  return tile;
}

Gtk::Widget* JournalSectionList::create(int kind) {
  Gtk::Widget* row = nullptr;
  if (kind == kHeader) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->get_style_context()->add_class("journal-header");
    row = label;
  } else if (kind == kItem) {
    row = makeTile(0);
  } else {
    // A line of the notes grid: a flow box of its own with the grid's columns and gaps, so its
    // tiles take the width and shape they have in one grid.
    const int columns = kind - 1;
    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    grid->set_selection_mode(Gtk::SELECTION_NONE);
    grid->set_homogeneous(true);
    grid->set_min_children_per_line(columns);
    grid->set_max_children_per_line(columns);
    grid->set_column_spacing(kGridGap);
    grid->set_valign(Gtk::ALIGN_START);
    // Filed under the line's widget, so bind() and tiles() reach the tiles without unwrapping the
    // children the flow box puts around them.
    auto& tiles = gridTiles_[grid];
    for (int c = 0; c < columns; ++c) {
      tiles.push_back(makeTile(gridAspect(columns)));
      grid->add(*tiles.back());
      // The last line's spare places stay hidden, whatever shows the grid.
      if (auto* child = tiles.back()->get_parent()) child->set_no_show_all(true);
    }
    row = grid;
  }
  row->set_margin_start(kSideMargin);
  row->set_margin_end(kSideMargin);
  row->set_margin_bottom(static_cast<int>(gap_));
  row->show_all();
  return row;
}

// A key without a row is ignored. The casts rely on the key's prefix and the row's kind agreeing,
// which rowKey() ensures. On a three-column line with two notes, the third place is hidden and its
// tile keeps its old content.
void JournalSectionList::bind(Gtk::Widget& widget, const std::string& key) {
  const auto it = rows_.find(key);
  if (it == rows_.end()) return;
  const Row& row = it->second;
  switch (row.kind) {
    case Row::Kind::header:
      static_cast<Gtk::Label&>(widget).set_text(row.text);
      break;
    case Row::Kind::item:
      // The callback has to call showRow(), which is what replaces the item held by the tile.
      actions_.bindItem(static_cast<JournalTile&>(widget), items_[row.first]);
      break;
    case Row::Kind::notes: {
      const auto& tiles = gridTiles_.at(&widget);
      for (std::size_t c = 0; c < tiles.size(); ++c) {
        auto* child = tiles[c]->get_parent();
        if (c < row.count) tiles[c]->showNote(items_[row.first + c]);
        if (child) child->set_visible(c < row.count);
      }
      break;
    }
  }
}

double JournalSectionList::estimateHeight(const std::string& key) const {
  if (key[0] == 'h') return 16 + gap_;
  if (key[0] == 'i') return 58 + gap_;
  const int columns = key[1] - '0';
  // GTK reports a width of 1 before the first allocation, so 480 stands in until then. For two
  // columns that gives (480 - 24 - 12) / 2 = 222 per tile and 222 / 1.02, about 217.6, plus the
  // gap.
  const int width = list_->get_allocated_width() > 1 ? list_->get_allocated_width() : 480;
  const double tile = (width - 2 * kSideMargin - kGridGap * (columns - 1)) / columns;
  return std::max(1.0, tile / gridAspect(columns)) + gap_;
}

std::vector<JournalTile*> JournalSectionList::tiles() const {
  std::vector<JournalTile*> out;
  for (const auto& key : keys_) {
    auto* widget = list_->rowWidget(key);
    // Rows scrolled out of reach have no widget and are skipped.
    if (!widget) continue;
    const Row& row = rows_.at(key);
    if (row.kind == Row::Kind::item) {
      out.push_back(static_cast<JournalTile*>(widget));
    } else if (row.kind == Row::Kind::notes) {
      const auto& tiles = gridTiles_.at(widget);
      // Only the filled places count: the spare tiles of a last line may still hold an item from
      // an earlier binding.
      out.insert(out.end(), tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(row.count));
    }
  }
  return out;
}

}  // namespace vantrel
