/*
 * Builds the three control rows and connects them to the handlers it was given. A user's choice
 * goes out through a handler, and the owner answers with update(), which writes tool, colour,
 * width and undo state back into the widgets. Those writes fire the same GTK signals as a click,
 * so updating_ mutes the tool and width signals meanwhile. The swatches and the preview dot are
 * custom drawn from the stored values and need just a redraw. The more button runs a coroutine
 * that shows the action sheet and calls the handler for the row picked.
 */
#include "application/widgets/whiteboard/board_toolbar.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/image.h>

#include <any>
#include <cmath>

#include "application/l10n/app_localizations.h"
#include "application/widgets/shell/app_bottom_sheet.h"

namespace vantrel {

namespace {

// Looks the language up at each call: the toolbar's tooltips keep the language it was built in,
// while the action sheet follows the current one each time it opens.
std::string tr(const char* en, const char* hu) { return AppLocalizations::of().isHungarian() ? hu : en; }

void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, BoardColor c) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

void iconButton(Gtk::Button& b, const char* icon, const std::string& tooltip) {
  b.set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b.set_tooltip_text(tooltip);
  b.set_relief(Gtk::RELIEF_NONE);
  b.set_size_request(42, 42);
}

// Above this a colour counts as light and gets a dark check mark or a thin outline. In the palette
// that is white alone, at 1.0; yellow comes to about 0.81 and just misses it.
constexpr double kLightLuminance = 0.82;

}  // namespace

// Undoes the sRGB curve for each channel before weighting, since the weights hold for linear
// light. They add up to 1, so white gives 1 and black 0. Alpha is ignored.
double boardColorLuminance(BoardColor c) {
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const double r = lin(((c >> 16) & 0xFF) / 255.0), g = lin(((c >> 8) & 0xFF) / 255.0), b = lin((c & 0xFF) / 255.0);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// The slider runs from 2 to 24, so its ends show as 4 and 22: thin widths stay visible and wide
// ones fit the 36 pixel preview.
double boardWidthDotDiameter(double width) { return std::clamp(width, 4.0, 22.0); }

// The slider's page size is 0 because GTK stops a slider at the upper bound less the page size;
// this way it reaches 24 itself.
BoardToolbar::BoardToolbar(BoardToolbarHandlers handlers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), h_(std::move(handlers)),
      slider_(Gtk::Adjustment::create(4, 2, 24, 0.1, 1, 0), Gtk::ORIENTATION_HORIZONTAL) {
  set_name("BoardToolbar");
  get_style_context()->add_class("board-toolbar");
  set_margin_start(10);
  set_margin_end(10);
  set_margin_top(6);
  set_margin_bottom(8);

  iconButton(pen_, "document-edit-symbolic", tr("Pen", "Toll"));
  iconButton(eraser_, "edit-clear-symbolic", tr("Eraser", "Radír"));
  iconButton(image_, "insert-image-symbolic", tr("Add image layer", "Képréteg hozzáadása"));
  iconButton(undo_, "edit-undo-symbolic", tr("Undo", "Visszavonás"));
  iconButton(export_, "document-save-symbolic", tr("Export PNG", "PNG export"));
  iconButton(share_, "send-to-symbolic", tr("Share in chat", "Megosztás chatbe"));
  iconButton(more_, "view-more-symbolic", tr("More options", "További lehetőségek"));
  cluster_.get_style_context()->add_class("board-tool-cluster");
  cluster_.pack_start(pen_, Gtk::PACK_SHRINK);
  cluster_.pack_start(eraser_, Gtk::PACK_SHRINK);
  cluster_.pack_start(image_, Gtk::PACK_SHRINK);
  row1_.pack_start(cluster_, Gtk::PACK_SHRINK);
  // pack_end() fills from the right edge inwards, so the buttons read undo, export, share, more
  // from left to right.
  row1_.pack_end(more_, Gtk::PACK_SHRINK);
  row1_.pack_end(share_, Gtk::PACK_SHRINK);
  row1_.pack_end(export_, Gtk::PACK_SHRINK);
  row1_.pack_end(undo_, Gtk::PACK_SHRINK);
  pack_start(row1_, Gtk::PACK_SHRINK);

  // The signal fires when the button goes off as well as on. Clicking the active pen therefore
  // reports pen again, and the owner's update() presses the button back in.
  pen_.signal_toggled().connect([this] {
    if (updating_) return;
    if (h_.toolChanged) h_.toolChanged(BoardTool::pen);
  });
  eraser_.signal_toggled().connect([this] {
    if (updating_) return;
    if (h_.toolChanged) h_.toolChanged(BoardTool::eraser);
  });
  image_.signal_clicked().connect([this] { if (h_.addImageLayer) h_.addImageLayer(); });
  undo_.signal_clicked().connect([this] { if (h_.undo && undo_.get_sensitive()) h_.undo(); });
  export_.signal_clicked().connect([this] { if (h_.exportPng) h_.exportPng(); });
  share_.signal_clicked().connect([this] { if (h_.shareInChat) h_.shareInChat(); });
  more_.signal_clicked().connect([this] { tasks_.spawn(openBoardActions()); });

  // Swatch i stands for palette entry i, which selectedSwatch() relies on, so swatches_ must have
  // as many places as the palette. The buttons belong to the row they are packed in; the array
  // just points at them.
  for (std::size_t i = 0; i < kBoardPalette.size(); ++i) {
    const BoardColor c = kBoardPalette[i];
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_size_request(38, 38);
    b->set_tooltip_text(boardColorHex(c));
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(34, 34);
    // The colour is captured by value because the loop variable is gone by the time this runs,
    // while color_ is read at each draw, so a queued redraw is enough to move the selection.
    area->signal_draw().connect([this, c](const Cairo::RefPtr<Cairo::Context>& cr) {
      const bool selected = (color_ | 0) == c;
      const double d = selected ? 34 : 28, r = d / 2, cx = 17, cy = 17;
      const bool light = boardColorLuminance(c) > kLightLuminance;
      // The filled circle has radius 14 either way, 34 / 2 - 3 or 28 / 2. The selected one adds a
      // ring 3 wide centred on that edge, which reaches 15.5 and stays inside the 34 pixel area.
      cr->arc(cx, cy, r - (selected ? 3 : 0), 0, 2 * M_PI);
      setArgb(cr, c);
      // Keeps the path for the ring or outline that may follow.
      cr->fill_preserve();
      if (selected) {
        cr->set_source_rgb(0x7C / 255.0, 0x6F / 255.0, 0xF0 / 255.0);
        cr->set_line_width(3);
        cr->stroke();
        // The check mark, dark on light colours.
        if (light) cr->set_source_rgb(0.15, 0.15, 0.2);
        else cr->set_source_rgb(1, 1, 1);
        cr->set_line_width(2.2);
        cr->move_to(cx - 5, cy);
        cr->line_to(cx - 1.5, cy + 4);
        cr->line_to(cx + 5.5, cy - 4);
        cr->stroke();
      } else if (light) {
        cr->set_source_rgba(0, 0, 0, 0.25);
        cr->set_line_width(1);
        cr->stroke();
      } else {
        // Drops the path that fill_preserve() left, as nothing strokes it here.
        cr->begin_new_path();
      }
      return true;
    });
    b->add(*area);
    b->signal_clicked().connect([this, c] { if (h_.colorChanged) h_.colorChanged(c); });
    swatches_[i] = b;
    railBox_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  rail_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  rail_.set_transition_duration(180);
  rail_.add(railBox_);
  rail_.set_reveal_child(true);
  pack_start(rail_, Gtk::PACK_SHRINK);

  dot_.set_size_request(36, 36);
  dot_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const double d = dotDiameter();
    const BoardColor c = dotColor();
    cr->arc(18, 18, d / 2, 0, 2 * M_PI);
    setArgb(cr, c);
    cr->fill_preserve();
    if (boardColorLuminance(c) > kLightLuminance) {
      cr->set_source_rgba(0, 0, 0, 0.25);
      cr->set_line_width(1);
      cr->stroke();
    }
    cr->begin_new_path();
    return true;
  });
  slider_.set_draw_value(false);
  slider_.set_hexpand(true);
  slider_.signal_value_changed().connect([this] {
    // Without this check a width set by update() would be reported back as if the user had moved
    // the slider.
    if (updating_) return;
    if (h_.widthChanged) h_.widthChanged(slider_.get_value());
  });
  widthLabel_.set_width_chars(3);
  row3_.pack_start(dot_, Gtk::PACK_SHRINK);
  row3_.pack_start(slider_, Gtk::PACK_EXPAND_WIDGET);
  row3_.pack_start(widthLabel_, Gtk::PACK_SHRINK);
  pack_start(row3_, Gtk::PACK_SHRINK);
  show_all();
  // Brings the widgets in line with the field defaults: pen chosen, undo disabled and no restore
  // offered until the owner's first update().
  update(tool_, color_, width_, false, false);
}

// The eraser has a fixed colour whatever the pen's is. White is swapped for a pale lilac so the
// dot can be told from a white background.
BoardColor BoardToolbar::dotColor() const {
  if (tool_ == BoardTool::eraser) return 0xFFB8B0CC;
  return color_ == 0xFFFFFFFF ? 0xFFE8E4F2 : color_;
}

// Empty when the colour is not in the palette, in which case no swatch is drawn as selected
// either.
std::optional<std::size_t> BoardToolbar::selectedSwatch() const {
  for (std::size_t i = 0; i < kBoardPalette.size(); ++i)
    if (kBoardPalette[i] == color_) return i;
  return std::nullopt;
}

// GTK emits the change signals inside the setters, so each setter that can fire one must stay
// between the two updating_ lines. No handler is called from here.
void BoardToolbar::update(BoardTool tool, BoardColor color, double width, bool undoEnabled, bool archiveAvailable) {
  updating_ = true;
  tool_ = tool;
  color_ = color;
  width_ = width;
  archive_ = archiveAvailable;
  pen_.set_active(tool == BoardTool::pen);
  eraser_.set_active(tool == BoardTool::eraser);
  undo_.set_sensitive(undoEnabled);
  rail_.set_reveal_child(tool == BoardTool::pen);
  // Skips a write that would change nothing. The slider limits the value to its range but the
  // label does not: a width of 30 puts the slider at 24 and the label at 30.
  if (std::abs(slider_.get_value() - width) > 1e-9) slider_.set_value(width);
  // Shown as a whole number, so 4.6 reads 5 while the exact width is kept.
  widthLabel_.set_text(std::to_string(std::lround(width)));
  for (auto* s : swatches_) s->queue_draw();
  dot_.queue_draw();
  updating_ = false;
}

// Waits for the sheet to close with the picked row's key, then calls the matching handler. It
// reads h_ after the wait, so the toolbar must still exist then.
platform::Task<void> BoardToolbar::openBoardActions() {
  // Decided before the sheet opens and copied into the builder, so an update() while it is open
  // does not add or remove the row.
  const bool offerRestore = archive_ && static_cast<bool>(h_.restore);
  auto choice = showAppBottomSheet(
      this,
      [offerRestore]() -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        box->set_name("BoardActionSheet");
        auto* title = Gtk::make_managed<Gtk::Label>(tr("Board", "Tábla"));
        title->get_style_context()->add_class("app-sheet-title");
        box->pack_start(*title, Gtk::PACK_SHRINK);
        // The key names the button and is also the sheet's result, so each one here must match a
        // comparison at the end of this method.
        auto row = [box](const std::string& text, const char* result, bool destructive) {
          auto* b = Gtk::make_managed<Gtk::Button>(text);
          b->set_name(std::string("board-action-") + result);
          b->set_relief(Gtk::RELIEF_NONE);
          if (destructive) b->get_style_context()->add_class("destructive-action");
          // Passed as a std::string, not a char pointer, because the any_cast below matches the
          // exact type.
          b->signal_clicked().connect([r = std::string(result)] { closeAppBottomSheet(r); });
          box->pack_start(*b, Gtk::PACK_SHRINK);
        };
        row(tr("Clear my drawings", "Saját rajzok törlése"), "clearMine", false);
        row(tr("Start blank board", "Üres tábla"), "blank", false);
        if (offerRestore) row(tr("Restore previous board", "Előző tábla visszaállítása"), "restore", false);
        row(tr("Clear whole board", "Egész tábla törlése"), "clearAll", true);
        box->pack_start(*Gtk::make_managed<AppBottomSheetCancelButton>(tr("Cancel", "Mégse")), Gtk::PACK_SHRINK);
        box->show_all();
        auto* surface = Gtk::make_managed<AppBottomSheetSurface>(*box, AppBottomSheetSurfaceOptions{
                                                                            .style = AppBottomSheetStyle::actionCard});
        surface->show_all();
        return surface;
      },
      AppBottomSheetStyle::actionCard);
  std::any result = co_await std::move(choice);
  // The pointer form gives null instead of throwing when the result holds no string, and the sheet
  // then ends with no action.
  const auto* r = std::any_cast<std::string>(&result);
  if (!r) co_return;
  // A handler may be unset, so each is checked before the call; a row without one just closes the
  // sheet.
  if (*r == "clearMine" && h_.clearMine) h_.clearMine();
  else if (*r == "blank" && h_.startBlank) h_.startBlank();
  else if (*r == "restore" && h_.restore) h_.restore();
  else if (*r == "clearAll" && h_.clearAll) h_.clearAll();
}

}  // namespace vantrel
