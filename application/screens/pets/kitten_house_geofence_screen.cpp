/*
 * Puts a small editor for the house outline on top of the shared zone map page. Button presses
 * change the editing flag and the page's sketch, and refresh() then works out from the flag, the
 * edit right and the tracked zones which widgets show. The outline is not stored here:
 * houseOutline() looks it up in the tracking state whenever it is needed. Saving and clearing run
 * as tasks that wait for the tracker, and both end by dropping the sketch and returning to plain
 * viewing.
 */
#include "application/screens/pets/kitten_house_geofence_screen.h"

#include <gtkmm/stylecontext.h>

#include "application/core/pets/kitten_zones.h"
#include "application/l10n/kitten_zone_texts.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

std::string t(KittenZoneText k) { return kittenZoneText(k); }

}  // namespace

KittenHouseGeofenceScreen::KittenHouseGeofenceScreen()
    : KittenZoneMapPage("KittenHouseGeofenceScreen", t(KittenZoneText::houseTitle), 18, 0xFF1976D2) {
  for (auto* b : {&clear_, &edit_}) {
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_no_show_all(true);
    actions_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  clear_.set_image(*kittenZoneIcon("user-trash-symbolic", 20));
  clear_.set_tooltip_text(t(KittenZoneText::clearHouse));
  clear_.signal_clicked().connect([this] { tasks_.spawn(clear()); });
  edit_.signal_clicked().connect([this] { toggleEditing(); });

  hint_.set_text(t(KittenZoneText::houseHint));
  hint_.set_line_wrap(true);
  hint_.set_xalign(0);
  hint_.get_style_context()->add_class("kitten-zone-hint");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  count_.set_xalign(0);
  count_.get_style_context()->add_class("kitten-zone-hint");
  undo_.set_label(t(KittenZoneText::undo));
  save_.set_label(t(KittenZoneText::save));
  save_.get_style_context()->add_class("kitten-zone-save");
  undo_.signal_clicked().connect([this] { undoSketchPoint(); });
  save_.signal_clicked().connect([this] { tasks_.spawn(save()); });
  row->pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(undo_, Gtk::PACK_SHRINK);
  row->pack_start(save_, Gtk::PACK_SHRINK);
  panel_.pack_start(hint_, Gtk::PACK_SHRINK);
  panel_.pack_start(*row, Gtk::PACK_SHRINK);
  // Shown one by one, so that making the panel visible in refresh() is enough to bring up what is
  // in it.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&hint_, row, &count_, &undo_, &save_}) w->show();

  status_.set_line_wrap(true);
  status_.set_justify(Gtk::JUSTIFY_CENTER);
  status_.get_style_context()->add_class("kitten-zone-empty");
  status_.set_no_show_all(true);
  footer_.pack_start(status_, Gtk::PACK_SHRINK);
  onSketchChanged();
  refresh();
  show_all();  // the widgets that come and go are kept out of it
}

// The first zone that counts as the house wins. Without one the result is empty, which refresh()
// reads as "no house yet" and toggleEditing() as a blank sketch.
std::vector<GeoPoint> KittenHouseGeofenceScreen::houseOutline() {
  for (const auto& z : trackingState().geofences)
    if (geofenceZoneIsHouse(z)) return z.polygon;
  return {};
}

void KittenHouseGeofenceScreen::toggleEditing() {
  if (!canEdit()) return;
  editing_ = !editing_;
  // Editing starts from the outline as it is; cancelling throws every change away.
  setSketch(editing_ ? houseOutline() : std::vector<GeoPoint>{});
  refresh();
}

void KittenHouseGeofenceScreen::onSketchChanged() {
  count_.set_text(pointCountText());
  undo_.set_sensitive(!sketch().empty());
}

void KittenHouseGeofenceScreen::refresh() {
  // Fewer than three points enclose no area, so a stored outline of two points counts as no house:
  // the status line says so and the clear button stays hidden.
  const bool editor = canEdit(), active = houseOutline().size() >= 3;
  clear_.set_visible(editor && active && !editing_);
  edit_.set_visible(editor);
  setKittenZoneButtonIcon(edit_, editing_ ? "window-close-symbolic" : "go-home-symbolic");
  edit_.set_tooltip_text(t(editing_ ? KittenZoneText::cancel : KittenZoneText::editHouse));
  panel_.set_visible(editing_);
  status_.set_text(t(active ? KittenZoneText::houseActive : KittenZoneText::noHouseYet));
  status_.set_visible(!editing_);
}

platform::Task<void> KittenHouseGeofenceScreen::save() {
  if (saving_) co_return;  // a double press sends one outline
  if (sketch().size() < 3) {
    AppToast::show(this, t(KittenZoneText::needThreePoints), AppToastKind::message);
    co_return;
  }
  saving_ = true;
  save_.set_sensitive(false);
  // The window stays live during this wait, which is why the flag and the greyed button are set
  // before it. A false answer leaves the sketch and the editing mode alone, so the user can press
  // Save again.
  const bool ok = co_await platform::guarded(lifetime_, tracker().saveHouseGeofence(sketch()));
  saving_ = false;
  save_.set_sensitive(true);
  if (!ok) {
    AppToast::show(this, t(KittenZoneText::couldNotSaveHouse), AppToastKind::error);
    co_return;
  }
  // The flag drops first because refresh() reads it to hide the panel and bring back the status
  // line.
  editing_ = false;
  setSketch({});
  refresh();
  fitZones();
  AppToast::show(this, t(KittenZoneText::houseSaved), AppToastKind::success);
}

platform::Task<void> KittenHouseGeofenceScreen::clear() {
  const auto ok = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, t(KittenZoneText::clearHouse), t(KittenZoneText::deleteLabel),
                                      t(KittenZoneText::clearHouseMessage), std::nullopt, true, "media-playback-stop-symbolic"));
  // Only a clear yes goes on; a no and an empty answer both leave the house as it is.
  if (ok != std::optional<bool>(true)) co_return;
  co_await platform::guarded(lifetime_, tracker().clearHouseGeofence());
  editing_ = false;
  setSketch({});
  refresh();
}

}  // namespace vantrel
