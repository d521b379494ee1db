/*
 * Lays emoji out as buttons at computed places in a grid whose full height is known before the
 * buttons exist. setColumns derives the size from the entry count and moves the buttons already
 * made; showRowsBetween and cell both go through make, which creates a button once per index. One
 * index stands for the same emoji in entries_ and cells_, and together with columns_ it gives the
 * row and column.
 */
#include "application/widgets/emoji/emoji_grid.h"

#include <algorithm>
#include <cmath>

#include "application/widgets/emoji/emoji_drawer_thumb.h"

#include <gtkmm/cssprovider.h>

namespace vantrel {
namespace {

// The cell is exactly its thumb: no theme padding or border around it.
const Glib::RefPtr<Gtk::CssProvider>& cellStyle() {
  // Built on the first call and then shared, so thousands of cells parse this CSS once. The 44px
  // minimum has to agree with kCell.
  static const auto provider = [] {
    auto p = Gtk::CssProvider::create();
    p->load_from_data(".emoji-picker-cell { border-radius: 10px; padding: 0; margin: 0; border-width: 0;"
                      " min-width: 44px; min-height: 44px; }");
    return p;
  }();
  return provider;
}

}  // namespace

EmojiGrid::EmojiGrid(std::vector<const EmojiEntry*> entries, std::function<void(const EmojiEntry&)> pick)
    : entries_(std::move(entries)), pick_(std::move(pick)), cells_(entries_.size(), nullptr) {
  set_halign(Gtk::ALIGN_START);
  byId_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) byId_.emplace(entries_[i]->id, i);  // the first wins
  setColumns(1);
}

// Rounds up so that a part-filled last row counts: 10 entries in 4 columns give (10 + 3) / 4 = 3.
// The division relies on setColumns keeping columns_ at 1 or more.
int EmojiGrid::rowCount() const {
  return static_cast<int>((entries_.size() + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_));
}

void EmojiGrid::setColumns(int columns) {
  columns_ = std::max(1, columns);
  const int rows = rowCount();
  const int shown = std::min(columns_, static_cast<int>(entries_.size()));
  // No spacing follows the last cell: 9 entries in 4 columns give 4 * 46 - 2 = 182 wide and 3 * 46
  // - 2 = 136 high. An empty grid would come to -2, hence the floor of 0.
  naturalWidth_ = std::max(0, shown * kPitch - kSpacing);
  height_ = std::max(0, rows * kPitch - kSpacing);
  queue_resize();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (!cells_[i]) continue;
    const int c = static_cast<int>(i % static_cast<std::size_t>(columns_));
    const int r = static_cast<int>(i / static_cast<std::size_t>(columns_));
    move(*cells_[i], c * kPitch, r * kPitch);
  }
}

void EmojiGrid::showRowsBetween(double top, double bottom) {
  const int rows = rowCount();
  // A band from 100 to 200 gives first = 2 and last = 5, so rows 2, 3 and 4 are made. The band may
  // reach outside the grid; clamping cuts it to the rows there are.
  const int first = std::clamp(static_cast<int>(std::floor(top / kPitch)), 0, rows);
  const int last = std::clamp(static_cast<int>(std::ceil(bottom / kPitch)), 0, rows);
  const auto cols = static_cast<std::size_t>(columns_);
  for (int r = first; r < last; ++r)
    for (std::size_t i = static_cast<std::size_t>(r) * cols; i < std::min(entries_.size(), (r + 1) * cols); ++i) make(i);
}

// Narrow enough for any drawer: the columns follow the width the drawer gets, not the other way.
void EmojiGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = entries_.empty() ? 0 : kCell;
  natural = naturalWidth_;
}

void EmojiGrid::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = height_; }

void EmojiGrid::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = height_;
}

void EmojiGrid::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  (void)height;
  get_preferred_width_vfunc(minimum, natural);
}

Gtk::Button* EmojiGrid::cell(std::string_view id) {
  const auto it = byId_.find(std::string(id));
  return it == byId_.end() ? nullptr : make(it->second);
}

Gtk::Button* EmojiGrid::make(std::size_t index) {
  if (cells_[index]) return cells_[index];
  const EmojiEntry& e = *entries_[index];
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("emoji-picker-cell");
  button->get_style_context()->add_provider(cellStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  button->set_size_request(kCell, kCell);
  // The label for assistive technology (the theme shows no tooltips).
  if (auto a = button->get_accessible()) a->set_name(e.label);
  button->add(*Gtk::make_managed<EmojiDrawerThumb>(e.assetPath(), kCell, e.stillAssetPath()));
  // The handler holds the entry by reference, so the entry must stay in place while the button can
  // be clicked.
  button->signal_clicked().connect([this, &e] {
    if (pick_) pick_(e);
  });
  const auto cols = static_cast<std::size_t>(columns_);
  put(*button, static_cast<int>(index % cols) * kPitch, static_cast<int>(index / cols) * kPitch);
  // A cell may be made while scrolling, after the drawer's own show_all has run.
  button->show_all();
  cells_[index] = button;
  ++made_;
  return button;
}

}  // namespace vantrel
