/*
 * Shows the pets' zones on a map and in a list, names the pets outside their safe zones, and lets
 * those who may edit draw, delete or open zones. The base page supplies the map, the sketch and
 * the tracker; this class adds the name panel, the list and the coroutines that save and delete.
 * Tracking changes and the drawing toggle both go through rebuildList(), which brings the widgets
 * in line with the state. Work that waits is wrapped in guarded(lifetime_), and its OwnerGone is
 * passed on, so a closed screen is not touched.
 */
#include "application/screens/pets/kitten_geofences_screen.h"

#include <gtkmm/stylecontext.h>

#include "application/core/pets/kitten_zones.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/kitten_zone_texts.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"
#include "platform/async/clock.h"

namespace vantrel {

namespace {

std::string t(KittenZoneText k) { return kittenZoneText(k); }

// For "  Yard \n" the first and last kept positions are 2 and 5, which gives the four letters of
// "Yard". A text of blanks alone gives an empty string, which saveZone() turns down as a missing
// name.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

Timestamp geofencesNow() { return std::chrono::time_point_cast<Timestamp::duration>(platform::clock().wallNow()); }

}  // namespace

KittenGeofencesScreen::KittenGeofencesScreen()
    : KittenZoneMapPage("KittenGeofencesScreen", t(KittenZoneText::geofencesTitle), 16, 0xFF7C6FF0) {
  draw_.set_relief(Gtk::RELIEF_NONE);
  draw_.signal_clicked().connect([this] { toggleDrawing(); });
  // The visibility of this button belongs to rebuildList(). Without this, the show_all() that ends
  // the constructor would reveal it to someone who may not edit.
  draw_.set_no_show_all(true);
  actions_.pack_start(draw_, Gtk::PACK_SHRINK);

  // The drawing panel: the name, then the corner count, Undo and Save.
  nameLabel_.set_text(t(KittenZoneText::zoneName));
  nameLabel_.set_xalign(0);
  name_.set_placeholder_text(t(KittenZoneText::zoneNameHint));
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  count_.get_style_context()->add_class("kitten-zone-hint");
  undo_.set_label(t(KittenZoneText::undo));
  save_.set_label(t(KittenZoneText::save));
  save_.get_style_context()->add_class("kitten-zone-save");
  undo_.signal_clicked().connect([this] { undoSketchPoint(); });
  save_.signal_clicked().connect([this] { tasks_.spawn(saveZone()); });
  row->pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  count_.set_xalign(0);
  row->pack_start(undo_, Gtk::PACK_SHRINK);
  row->pack_start(save_, Gtk::PACK_SHRINK);
  panel_.pack_start(nameLabel_, Gtk::PACK_SHRINK);
  panel_.pack_start(name_, Gtk::PACK_SHRINK);
  panel_.pack_start(*row, Gtk::PACK_SHRINK);
  // Shown one by one, so that rebuildList() has just panel_ to switch when drawing starts or
  // stops.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&nameLabel_, &name_, row, &count_, &undo_, &save_}) w->show();

  // Below the map: who is outside, then the list (or the empty text).
  outside_.get_style_context()->add_class("kitten-zone-outside");
  outside_.set_xalign(0);
  outside_.set_line_wrap(true);
  outside_.set_no_show_all(true);
  empty_.set_text(t(KittenZoneText::noZonesYet));
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.get_style_context()->add_class("kitten-zone-empty");
  empty_.set_no_show_all(true);
  listScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  listScroll_.set_size_request(-1, 108);
  listScroll_.add(list_);
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  // Finds the pressed row by its pointer in rows_ and opens the editor for the house zone alone.
  // The right to edit is asked again here, as it may have changed since the row was built.
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* r) {
    if (!canEdit()) return;
    for (const auto& z : rows_)
      if (z.row == r && z.zoneId == KittenTrackingNotifier::kHouseZoneId)
        pushAppPage(appNavigator(), AppPage{"KittenHouseGeofenceScreen", ""}).detach();
  });
  listScroll_.set_no_show_all(true);
  list_.show();
  footer_.pack_start(outside_, Gtk::PACK_SHRINK);
  footer_.pack_start(empty_, Gtk::PACK_SHRINK);
  footer_.pack_start(listScroll_, Gtk::PACK_SHRINK);
  // Called once by hand so the corner count and the Undo button match the empty sketch before the
  // first tap.
  onSketchChanged();
  rebuildList();
  show_all();  // the widgets that come and go are kept out of it
}

// Yard labels are stored among the geofences, so they are filtered out here for the list and the
// empty text alike.
std::vector<GeofenceZone> KittenGeofencesScreen::shownZones() {
  std::vector<GeofenceZone> out;
  for (const auto& z : trackingState().geofences)
    if (z.type != "label") out.push_back(z);
  return out;
}

// Leaving the mode throws the sketch away. drawing_ changes first, since rebuildList() takes the
// icon, the tooltip and the panel from it.
void KittenGeofencesScreen::toggleDrawing() {
  if (!canEdit()) return;
  drawing_ = !drawing_;
  if (!drawing_) setSketch({});  // the typed name stays for the next zone
  rebuildList();
  redrawMap();
}

void KittenGeofencesScreen::onSketchChanged() {
  count_.set_text(pointCountText());
  undo_.set_sensitive(!sketch().empty());
}

// Works in two parts: the button, the panel and the outside line are updated on each call, the
// rows just when needed. The outside line has to come before the early return, because it depends
// on where the pets are and on the time, which can change while the zones do not.
void KittenGeofencesScreen::rebuildList() {
  const bool editor = canEdit();
  draw_.set_visible(editor);
  setKittenZoneButtonIcon(draw_, drawing_ ? "window-close-symbolic" : "list-add-symbolic");
  draw_.set_tooltip_text(t(drawing_ ? KittenZoneText::stopDrawing : KittenZoneText::addZone));
  panel_.set_visible(drawing_);

  const auto& s = trackingState();
  std::string outside;
  // Two pets outside read as "Mici, Luna"; with none the text stays empty and the line is hidden.
  for (const auto& p : kittenPetsOutsideSafeZones(s, geofencesNow())) outside += (outside.empty() ? "" : ", ") + p.name;
  outside_.set_text(t(KittenZoneText::outsideSafeZones) + outside);
  outside_.set_visible(!outside.empty());

  const auto zones = shownZones();
  // The empty text gives way while the first zone is being drawn.
  empty_.set_visible(zones.empty() && !drawing_);
  listScroll_.set_visible(!zones.empty());
  // Pushes come every few seconds: the rows are rebuilt only when what they show changed.
  if (listedZones_ && *listedZones_ == zones && listedForEditor_ == editor) return;
  // What the rows were built from is kept for the next comparison. The editor flag belongs to it
  // because the bins and the activatable house row depend on it. The optional starts out empty, so
  // the first call builds even when there are no zones.
  listedZones_ = zones;
  listedForEditor_ = editor;
  // The rows are made with plain new, so taking one out of the list does not free it; the delete
  // does, along with the managed widgets inside it.
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // rows_ holds bare pointers into the rows just deleted, so it is emptied before new ones are
  // added.
  rows_.clear();
  for (const auto& z : zones) {
    const bool house = geofenceZoneIsHouse(z);
    ZoneRow r{.zoneId = z.id};
    auto* lr = new Gtk::ListBoxRow();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_margin_start(16);
    box->set_margin_end(8);
    box->set_margin_top(4);
    box->set_margin_bottom(4);
    r.title = Gtk::make_managed<Gtk::Label>(house ? t(KittenZoneText::house) : z.name);
    // The house is tested first, so it keeps its own subtitle even when it is read-only. A drawn
    // zone with five corners shows 5, the points text and its type.
    r.subtitle = Gtk::make_managed<Gtk::Label>(
        house ? t(KittenZoneText::houseZoneSubtitle)
              : z.readOnly ? t(KittenZoneText::fromTractive)
                           : std::to_string(z.polygon.size()) + t(KittenZoneText::pointsDot) + z.type);
    r.title->get_style_context()->add_class("kitten-zone-row-title");
    r.subtitle->get_style_context()->add_class("kitten-zone-row-subtitle");
    for (auto* l : {r.title, r.subtitle}) {
      l->set_xalign(0);
      l->set_ellipsize(Pango::ELLIPSIZE_END);
      lines->pack_start(*l, Gtk::PACK_SHRINK);
    }
    box->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    // A read-only zone gets no bin, with the house as the exception. Where there is none, r.remove
    // stays null.
    if (editor && (house || !z.readOnly)) {
      r.remove = Gtk::make_managed<Gtk::Button>();
      r.remove->set_image(*kittenZoneIcon("user-trash-symbolic", 20));
      r.remove->set_relief(Gtk::RELIEF_NONE);
      r.remove->set_tooltip_text(t(KittenZoneText::deleteZone));
      r.remove->set_valign(Gtk::ALIGN_CENTER);
      // The zone is captured by value: the local list it comes from is gone by the time the bin is
      // pressed.
      r.remove->signal_clicked().connect([this, z] { tasks_.spawn(deleteZone(z)); });
      box->pack_start(*r.remove, Gtk::PACK_SHRINK);
    }
    lr->set_activatable(editor && house);
    lr->add(*box);
    lr->show_all();
    list_.append(*lr);
    r.row = lr;
    rows_.push_back(r);
  }
}

// Checks the sketch and the name, creates the zone, then leaves the drawing mode and reloads. When
// creating fails, the sketch, the name and the mode are kept, so the user can press Save again.
platform::Task<void> KittenGeofencesScreen::saveZone() {
  // One save at a time: a second press while the first runs would create a second zone.
  if (saving_) co_return;
  // An outline needs three corners to enclose an area. This is checked ahead of the name, so when
  // both are missing the message about the corners is the one shown.
  if (sketch().size() < 3) {
    AppToast::show(this, t(KittenZoneText::needThreePoints), AppToastKind::message);
    co_return;
  }
  const std::string name = trimmed(name_.get_text());
  if (name.empty()) {
    AppToast::show(this, t(KittenZoneText::enterZoneName), AppToastKind::message);
    co_return;
  }
  // Set after the checks, so that their early returns do not leave it on. Nothing is awaited
  // between the test at the top and this line, so a second press cannot slip in between.
  saving_ = true;
  save_.set_sensitive(false);
  bool saved = false;
  try {
    co_await platform::guarded(lifetime_, tracker().createZone(name, "neutral", sketch()));
    // The flag carries the outcome past the handlers, so saving_ and the button are reset in one
    // place for success and failure.
    saved = true;
  } catch (const platform::OwnerGone&) {
    // The screen is gone, so its members must not be touched; passing this on skips the lines
    // below. Its handler stands ahead of the general one, which would swallow it.
    throw;
  } catch (const std::exception&) {
  }
  saving_ = false;
  save_.set_sensitive(true);
  if (!saved) {
    AppToast::show(this, t(KittenZoneText::couldNotSaveZone), AppToastKind::error);
    co_return;
  }
  drawing_ = false;
  name_.set_text("");
  setSketch({});
  rebuildList();
  // The zones are loaded again before the fit, so the map is fitted with the new zone in the
  // tracker's list.
  co_await platform::guarded(lifetime_, tracker().loadGeofences());
  fitZones();
}

// The zone comes by value, since the row it was pressed on may be rebuilt while the question is
// open.
platform::Task<void> KittenGeofencesScreen::deleteZone(GeofenceZone zone) {
  // Asked first, the house included: one slip of the bin would lose a drawn outline.
  const bool house = geofenceZoneIsHouse(zone);
  const auto ok = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, t(house ? KittenZoneText::clearHouse : KittenZoneText::deleteZoneTitle),
                                      t(KittenZoneText::deleteLabel),
                                      t(house ? KittenZoneText::clearHouseMessage : KittenZoneText::deleteZoneMessage),
                                      std::nullopt, true, "user-trash-symbolic"));
  // A dialog closed without an answer gives an empty optional and counts as no; a plain test of ok
  // would take an answered "false" for consent.
  if (ok != std::optional<bool>(true)) co_return;
  try {
    // The house is cleared through a call of its own rather than deleted by id; the reload follows
    // the deletion of other zones.
    if (house) {
      co_await platform::guarded(lifetime_, tracker().clearHouseGeofence());
    } else {
      co_await platform::guarded(lifetime_, tracker().deleteZone(zone.id));
      co_await platform::guarded(lifetime_, tracker().loadGeofences());
    }
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    co_return;
  }
  fitZones();
}

std::vector<std::string> KittenGeofencesScreen::rowTitles() const { return rowTitlesOf(rows_); }

std::vector<std::string> KittenGeofencesScreen::rowSubtitles() const { return rowSubtitlesOf(rows_); }

// Null has two meanings here: there is no row for this zone, or its row has no bin.
Gtk::Button* KittenGeofencesScreen::deleteButtonFor(const std::string& zoneId) {
  const auto* r = zoneRowOf(rows_, zoneId);
  return r ? r->remove : nullptr;
}

Gtk::Widget* KittenGeofencesScreen::rowFor(const std::string& zoneId) {
  const auto* r = zoneRowOf(rows_, zoneId);
  return r ? r->row : nullptr;
}

}  // namespace vantrel
