/*
 * Fills a revealer with one row per pet and slides it in or out. An update first builds the wanted
 * texts, compares them with those of the rows on screen and rebuilds the row widgets only when
 * they differ. On both paths it ends by setting the reveal state and the widget's visibility.
 */
#include "application/widgets/pets/kitten_danger_panel.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "application/core/pets/live_location_banner.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .kitten-danger-panel { background-color: #FDECEC; border-bottom: 1px solid #F5C2C2; }
    .kitten-danger-row { color: #B3261E; font-size: 12.5px; padding: 0 12px; }
    .kitten-danger-row .kitten-zone { font-weight: 700; }
  )css");
}

}  // namespace

KittenDangerPanel::KittenDangerPanel(bool hungarian) : hungarian_(hungarian) {
  ensureStyles();
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  set_transition_duration(280);
  set_valign(Gtk::ALIGN_START);
  rows_.get_style_context()->add_class("kitten-danger-panel");
  add(rows_);
  rows_.show();
  set_reveal_child(false);
}

void KittenDangerPanel::update(bool visible, const std::vector<TractivePet>& pets, const std::vector<GeofenceZone>& zones,
                               const KittenMapPositionPrefs& prefs) {
  const auto now = nowTimestamp();
  std::vector<std::string> zonesShown, texts;
  // Pets past the limit get no row: of six pets, those at 0 to 3 are used.
  for (std::size_t i = 0; i < pets.size() && i < kMaxRows; ++i) {
    zonesShown.push_back(kittenDangerPanelZoneLabel(kittenZoneForPet(pets[i], zones, prefs, now), hungarian_));
    texts.push_back(pets[i].shownName() + " · " + zonesShown.back());
  }
  if (texts != rowTexts_ || rows_.get_children().size() != texts.size()) {
    for (auto* child : rows_.get_children()) {
      // The rows are made with plain new and are not managed, so removing one does not free it.
      // The managed labels inside go with their row.
      rows_.remove(*child);
      delete child;
    }
    rowTexts_.clear();
  } else {
    set_reveal_child(visible);
    // get_child_revealed() stays true until the slide up has ended, so the widget stays visible
    // while it still moves.
    set_visible(visible || get_child_revealed());
    return;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto& pet = pets[i];
    const std::string& zone = zonesShown[i];
    auto* row = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_size_request(-1, kRowHeight);
    row->get_style_context()->add_class("kitten-danger-row");
    auto* name = Gtk::make_managed<Gtk::Label>("\U0001F43E " + pet.shownName());
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* where = Gtk::make_managed<Gtk::Label>(zone);
    where->get_style_context()->add_class("kitten-zone");
    row->pack_start(*name, Gtk::PACK_SHRINK);
    row->pack_end(*where, Gtk::PACK_SHRINK);
    rows_.pack_start(*row, Gtk::PACK_SHRINK);
    row->show_all();
    rowTexts_.push_back(pet.shownName() + " · " + zone);
  }
  set_reveal_child(visible);
  // Hidden, it lets taps through to the list (the overlay asks the child's visibility).
  set_visible(visible || get_child_revealed());
}

}  // namespace vantrel
