#pragma once
// One pack's grid of the emoji drawer: cells of 44 px, 2 px apart, in entry order. The packs hold
// thousands of emoji, so a cell (a button with its still) is made only when its row comes near
// the visible part of the drawer; the grid reserves the height of all its rows from the start.
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "application/core/chat/emoji/emoji_catalog.h"

namespace vantrel {

class EmojiGrid : public Gtk::Fixed {
 public:
  static constexpr int kCell = 44, kSpacing = 2, kPitch = kCell + kSpacing;

  // The entries must outlive the grid.
  EmojiGrid(std::vector<const EmojiEntry*> entries, std::function<void(const EmojiEntry&)> pick);

  // Places the made cells for `columns` columns and reserves the height of all rows.
  void setColumns(int columns);
  int columns() const { return columns_; }
  int rowCount() const;
  // Makes the cells of the rows that meet the band [top, bottom) of the grid's own coordinates.
  void showRowsBetween(double top, double bottom);
  // The cell of an emoji, made on demand; null for an id the grid does not hold.
  Gtk::Button* cell(std::string_view id);
  std::size_t madeCount() const { return made_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  Gtk::Button* make(std::size_t index);

  std::vector<const EmojiEntry*> entries_;
  std::function<void(const EmojiEntry&)> pick_;
  std::vector<Gtk::Button*> cells_;  // null until made
  std::unordered_map<std::string, std::size_t> byId_;
  std::size_t made_ = 0;
  int columns_ = 1;
  int naturalWidth_ = 0, height_ = 0;
};

}  // namespace vantrel
