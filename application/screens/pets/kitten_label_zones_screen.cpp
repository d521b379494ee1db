/*
 * Draws, reshapes, renames and deletes label zones over a map, with a list of them below it;
 * without the edit right only the viewing part remains. At most one of two modes is on: creating_
 * works with the page's sketch, while reshapeId_ and reshape_ hold a working copy of one label's
 * corners, each with its own handle on the map. Mode switches end in refresh(), which brings
 * panels, buttons, list and map in line with those fields. Changes go to the tracker as tasks, and
 * after a success the zones are loaded again, so the tracking state stays the source of what is
 * listed.
 */
#include "application/screens/pets/kitten_label_zones_screen.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/core/common/text_trim.h"
#include "application/core/pets/kitten_label_zones.h"
#include "application/core/pets/kitten_map_camera.h"
#include "application/l10n/app_localizations.h"
#include "application/l10n/kitten_label_zone_texts.h"
#include "application/l10n/kitten_map_texts.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/map/map_zone_layer.h"
#include "application/widgets/pets/kitten_label_zones_map.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace kitten_label_zones_screen_detail {

std::string labelZoneText(KittenLabelText k) { return kittenLabelText(k); }

void installLabelZoneStyles() {
  installStyleSheetOnce(R"css(
    .kitten-zone-style.active { background-color: #7C6FF0; color: #FFFFFF; }
    .kitten-label-empty { background-color: rgba(255,255,255,0.9); color: #3B3357; border-radius: 16px;
                          padding: 12px 16px; font-size: 13px; }
    .kitten-label-row-selected { background-color: alpha(#FFC107, 0.22); }
    .kitten-label-row-button { min-width: 28px; min-height: 28px; padding: 0; }
  )css");
}

// The row's leading tag, 20 px, in the label's colour.
class LabelTagIcon : public Gtk::DrawingArea {
 public:
  explicit LabelTagIcon(std::uint32_t argb) : argb_(argb) { set_size_request(20, 20); }

 protected:
  // The tag is a five-cornered shape from x 2 to x 18 with its tip at (18, 10), and the white dot
  // at (6, 10) looks like its hole. The coordinates are fixed pixels that rely on the 20 by 20
  // size asked for in the constructor. The first fill() also empties the path, so the dot is not
  // joined to the tag's outline.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->move_to(2, 5);
    cr->line_to(12, 5);
    cr->line_to(18, 10);
    cr->line_to(12, 15);
    cr->line_to(2, 15);
    cr->close_path();
    setArgbSource(cr, argb_, 1);
    cr->fill();
    cr->arc(6, 10, 1.6, 0, 2 * M_PI);
    cr->set_source_rgb(1, 1, 1);
    cr->fill();
    return true;
  }

 private:
  std::uint32_t argb_;
};

}  // namespace kitten_label_zones_screen_detail

using kitten_label_zones_screen_detail::labelZoneText;

KittenLabelZonesScreen::KittenLabelZonesScreen()
    : KittenZoneMapPage("KittenLabelZonesScreen", kittenLabelText(KittenLabelText::title), 17, kKittenLabelAmber) {
  kitten_label_zones_screen_detail::installLabelZoneStyles();
  setMapStyle(KittenMapStyle::satellite);
  action_.set_relief(Gtk::RELIEF_NONE);
  // Kept out of show_all(), as only refresh() knows whether the user may edit.
  action_.set_no_show_all(true);
  action_.signal_clicked().connect([this] { pressAction(); });
  actions_.pack_start(action_, Gtk::PACK_SHRINK);

  // Drawing: the name, then the corner count, Undo and Save.
  nameLabel_.set_text(labelZoneText(KittenLabelText::zoneName));
  nameLabel_.set_xalign(0);
  name_.set_placeholder_text(labelZoneText(KittenLabelText::zoneNameHint));
  prepareEditableField(name_);
  undo_.set_label(labelZoneText(KittenLabelText::undo));
  save_.set_label(labelZoneText(KittenLabelText::save));
  save_.get_style_context()->add_class("kitten-zone-save");
  undo_.signal_clicked().connect([this] { undoSketchPoint(); });
  save_.signal_clicked().connect([this] { tasks_.spawn(saveZone()); });
  auto* createRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  count_.set_xalign(0);
  count_.get_style_context()->add_class("kitten-zone-hint");
  createRow->pack_start(count_, Gtk::PACK_EXPAND_WIDGET);
  createRow->pack_start(undo_, Gtk::PACK_SHRINK);
  createRow->pack_start(save_, Gtk::PACK_SHRINK);
  createPanel_.pack_start(nameLabel_, Gtk::PACK_SHRINK);
  createPanel_.pack_start(name_, Gtk::PACK_SHRINK);
  createPanel_.pack_start(*createRow, Gtk::PACK_SHRINK);
  // The order matters: show_all() skips a widget marked no-show-all together with its children.
  // Marked first, the panel would later open with nothing visible in it.
  createPanel_.show_all();
  createPanel_.set_no_show_all(true);

  // Reshaping: the hint, then the corner count, Cancel and Save.
  reshapeHint_.set_text(labelZoneText(KittenLabelText::reshapeHint));
  reshapeHint_.set_xalign(0);
  reshapeHint_.set_line_wrap(true);
  reshapeCancel_.set_label(labelZoneText(KittenLabelText::cancel));
  reshapeCancel_.set_relief(Gtk::RELIEF_NONE);
  reshapeSave_.set_label(labelZoneText(KittenLabelText::save));
  reshapeSave_.get_style_context()->add_class("kitten-zone-save");
  reshapeCancel_.signal_clicked().connect([this] { clearEditMode(); });
  reshapeSave_.signal_clicked().connect([this] { tasks_.spawn(saveEditedShape()); });
  auto* reshapeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  reshapeCount_.set_xalign(0);
  reshapeCount_.get_style_context()->add_class("kitten-zone-hint");
  reshapeRow->pack_start(reshapeCount_, Gtk::PACK_EXPAND_WIDGET);
  reshapeRow->pack_start(reshapeCancel_, Gtk::PACK_SHRINK);
  reshapeRow->pack_start(reshapeSave_, Gtk::PACK_SHRINK);
  reshapePanel_.pack_start(reshapeHint_, Gtk::PACK_SHRINK);
  reshapePanel_.pack_start(*reshapeRow, Gtk::PACK_SHRINK);
  reshapePanel_.show_all();
  reshapePanel_.set_no_show_all(true);
  panel_.pack_start(createPanel_, Gtk::PACK_SHRINK);
  panel_.pack_start(reshapePanel_, Gtk::PACK_SHRINK);

  // Over the map: the empty text in the middle, three buttons above the style one.
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.set_max_width_chars(36);
  empty_.get_style_context()->add_class("kitten-label-empty");
  empty_.set_halign(Gtk::ALIGN_CENTER);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_no_show_all(true);
  mapArea().add_overlay(empty_);
  // Presses on the text go through to the map, so it can still be dragged and tapped there.
  mapArea().set_overlay_pass_through(empty_, true);
  auto* fabs = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  fabs->set_halign(Gtk::ALIGN_END);
  fabs->set_valign(Gtk::ALIGN_END);
  fabs->set_margin_end(12);
  fabs->set_margin_bottom(60);  // 8 above the style button
  for (auto* b : {&fabFit_, &fabOthers_, &fabHome_}) {
    b->get_style_context()->add_class("kitten-zone-style");
    fabs->pack_start(*b, Gtk::PACK_SHRINK);
  }
  setKittenZoneButtonIcon(fabFit_, "zoom-fit-best-symbolic");
  setKittenZoneButtonIcon(fabOthers_, "view-app-grid-symbolic");
  setKittenZoneButtonIcon(fabHome_, "go-home-symbolic");
  fabFit_.set_tooltip_text(labelZoneText(KittenLabelText::fitAll));
  fabHome_.set_tooltip_text(labelZoneText(KittenLabelText::zoomHome));
  fabFit_.signal_clicked().connect([this] { fitLabels(); });
  // The switch does more than show the other zones: while it is on, fitLabels() also takes their
  // corners into the camera's frame.
  fabOthers_.signal_clicked().connect([this] {
    showOthers_ = !showOthers_;
    refresh();
  });
  fabHome_.signal_clicked().connect([this] {
    auto& map = mapView();
    // Worked out at the press and not in advance, since the view depends on the map's current size
    // and the widget has none before it is laid out. The zoom is then held within what the map
    // allows.
    const auto target = kittenMapHomeView(trackingState().geofences, map.get_allocated_width(), map.get_allocated_height());
    map.moveTo(target.center, std::clamp(target.zoom, map.minZoom(), map.maxZoom()));
  });
  mapArea().add_overlay(*fabs);

  // The corner handles sit on their points; they follow the camera.
  mapArea().signal_get_child_position().connect(
      [this](Gtk::Widget* w, Gdk::Rectangle& at) {
        // Runs ahead of the overlay's own placement. A handle is centred on its corner: with a
        // size of 24 and a corner at x 100.6, half is 12, the corner rounds to 101 and the left
        // edge lands at 89. Returning false for the other children, such as the empty text and the
        // buttons, leaves them to their alignment and margins.
        for (const auto& h : handles_) {
          if (h.get() != w) continue;
          const MapPoint p = mapView().toScreen({h->point().lat, h->point().lng});
          const int half = LabelZoneVertexHandle::kSize / 2;
          at = Gdk::Rectangle(static_cast<int>(std::lround(p.x)) - half, static_cast<int>(std::lround(p.y)) - half,
                              LabelZoneVertexHandle::kSize, LabelZoneVertexHandle::kSize);
          return true;
        }
        return false;
      },
      false);
  mapView().signalCameraChanged().connect([this](bool) { placeHandles(); });

  // Below the map: one row per label.
  listScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  listScroll_.set_size_request(-1, 168);
  listScroll_.add(list_);
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* r) {
    if (!canEdit()) return;
    // The label is looked up again by the row's id, so the dialog opens with the tracker's current
    // name for it. A label that has gone meanwhile opens nothing.
    for (const auto& z : labelZones())
      for (const auto& row : rows_)
        if (row.row == r && row.zoneId == z.id) return tasks_.spawn(renameZone(z));
  });
  listScroll_.set_no_show_all(true);
  list_.show();
  footer_.pack_start(listScroll_, Gtk::PACK_SHRINK);

  // After the first frame: the zones, then the camera onto the labels.
  Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
    // An idle call queued this way cannot be withdrawn, so it checks the token before touching the
    // screen, which may have been closed by then.
    if (life.expired()) return;
    tasks_.spawn([this]() -> platform::Task<void> {
      co_await platform::guarded(lifetime_, tracker().loadGeofences());
      // Fitted only after the load has finished, since before that there may be no labels to
      // frame.
      fitLabels();
    });
  });
  show_all();
  onSketchChanged();
  // Gives the widgets left out of show_all() their first visibility, so it has to come after the
  // panels and the list are set up.
  refresh();
}

KittenLabelZonesScreen::~KittenLabelZonesScreen() {
  // The handles belong to handles_, while the overlay merely holds them as children. They are
  // taken out first, so that the overlay is not left with children that the vector then destroys.
  for (auto& h : handles_) static_cast<Gtk::Container&>(mapArea()).remove(*h);
}

std::vector<GeofenceZone> KittenLabelZonesScreen::labelZones() { return kittenLabelGeofenceZones(trackingState().geofences); }

std::vector<GeofenceZone> KittenLabelZonesScreen::visibleLabelZones() {
  auto zones = labelZones();
  // The label being reshaped is left out, or its stored outline would be drawn under the preview
  // and seem to stay behind as a corner is dragged.
  if (reshapeId_) std::erase_if(zones, [&](const GeofenceZone& z) { return z.id == *reshapeId_; });
  return zones;
}

void KittenLabelZonesScreen::onTrackingChanged() {
  refresh();
  // Until the camera has been on the labels once, labels that arrive move it there after the
  // next frame.
  if (labelFitted_ || fitQueued_ || labelZones().empty()) return;
  // Several pushes can arrive before the idle call runs; this flag makes them share one fit.
  fitQueued_ = true;
  Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
    if (life.expired()) return;
    // Lowered before the fit. If fitLabels() cannot place the camera, labelFitted_ stays false and
    // the next push may queue another try.
    fitQueued_ = false;
    fitLabels();
  });
}

void KittenLabelZonesScreen::onSketchChanged() {
  count_.set_text(std::to_string(sketch().size()) + labelZoneText(KittenLabelText::points));
  undo_.set_sensitive(!sketch().empty());
}

std::string KittenLabelZonesScreen::pointCount() const {
  return reshapeId_ ? std::string(reshapeCount_.get_text()) : std::string(count_.get_text());
}

// One button serves three states: it cancels drawing, cancels reshaping, or starts drawing when
// neither is on. The two clear functions refresh by themselves, so the last refresh() matters for
// the switch into drawing.
void KittenLabelZonesScreen::pressAction() {
  if (!canEdit()) return;
  if (creating_) clearCreateMode();
  else if (reshapeId_) clearEditMode();
  else creating_ = true;
  refresh();
}

void KittenLabelZonesScreen::clearCreateMode() {
  creating_ = false;
  setSketch({});
  name_.set_text("");
  refresh();
}

void KittenLabelZonesScreen::clearEditMode() {
  // The id goes before rebuildHandles(), which removes the old handles and makes new ones only
  // while an id is set. The moved corners are dropped with it, and the label shows its stored
  // outline again.
  reshapeId_.reset();
  reshape_.clear();
  rebuildHandles();
  refresh();
}

void KittenLabelZonesScreen::startEditZone(const GeofenceZone& zone) {
  // Leaves drawing first, which also throws away a half-drawn sketch and its name, so the two
  // modes never overlap.
  clearCreateMode();
  reshapeId_ = zone.id;
  // A copy, so dragging changes nothing in the tracker until the shape is saved. It is taken
  // before the last refresh(), which rebuilds the rows and with them the button whose handler may
  // hold this zone.
  reshape_ = zone.polygon;
  rebuildHandles();
  refresh();
}

void KittenLabelZonesScreen::rebuildHandles() {
  for (auto& h : handles_) static_cast<Gtk::Container&>(mapArea()).remove(*h);
  handles_.clear();
  if (!reshapeId_) return;
  // Handle i belongs to corner i of reshape_: an outline of four corners gets handles 0 to 3, and
  // dragging handle 2 rewrites only reshape_[2]. Code that adds or removes corners must therefore
  // rebuild the handles as well.
  for (std::size_t i = 0; i < reshape_.size(); ++i) {
    auto handle = std::make_unique<LabelZoneVertexHandle>(mapView(), reshape_[i], [this, i](GeoPoint p) {
      // The callback keeps a bare index, so it is checked against both vectors as they are at the
      // moment of the drag.
      if (i >= reshape_.size() || i >= handles_.size()) return;
      reshape_[i] = p;
      handles_[i]->setPoint(p);
      // Two separate updates: this one moves the handle widget, and the redraw below moves the
      // preview's outline under it.
      placeHandles();
      redrawMap();
    });
    handle->set_name("LabelZoneVertexHandle");
    mapArea().add_overlay(*handle);
    handle->show();
    handles_.push_back(std::move(handle));
  }
}

void KittenLabelZonesScreen::placeHandles() {
  // A new layout pass makes the overlay ask for each child's position again, and that is where the
  // handles get their new places. Camera changes also come through here, so the pass is skipped
  // when there are no handles.
  if (!handles_.empty()) mapArea().queue_resize();
}

void KittenLabelZonesScreen::fitLabels() {
  std::vector<MapLatLng> points = kittenLabelZoneMapPoints(labelZones());
  // Other zones count only while they are shown, and switched-off ones are left out, so they do
  // not pull the camera away from the labels.
  if (showOthers_)
    for (const auto& z : trackingState().geofences)
      if (z.type != "label" && z.enabled && !z.polygon.empty())
        for (const auto& p : z.polygon) points.push_back({p.lat, p.lng});
  // Set only when the camera was really placed; from then on pushes no longer move the view, and
  // the user's own panning stays.
  if (fitPoints(points, 56)) labelFitted_ = true;
}

void KittenLabelZonesScreen::refresh() {
  const bool editor = canEdit();
  // The fields are reset here and not through clearCreateMode() or clearEditMode(), since both
  // would call refresh() again from inside itself.
  if (!editor && (creating_ || reshapeId_)) {  // the founder flag went away
    creating_ = false;
    reshapeId_.reset();
    reshape_.clear();
    rebuildHandles();
  }
  action_.set_visible(editor);
  const bool busy = creating_ || reshapeId_;
  setKittenZoneButtonIcon(action_, busy ? "window-close-symbolic" : "list-add-symbolic");
  action_.set_tooltip_text(labelZoneText(busy ? KittenLabelText::cancel : KittenLabelText::addLabel));
  createPanel_.set_visible(creating_);
  reshapePanel_.set_visible(reshapeId_.has_value());
  panel_.set_visible(busy);
  reshapeCount_.set_text(std::to_string(reshape_.size()) + labelZoneText(KittenLabelText::points));
  // Dragging a corner must never move the map.
  mapView().setPanEnabled(!reshapeId_);

  const auto labels = labelZones();
  empty_.set_text(labelZoneText(editor ? KittenLabelText::emptyFounder : KittenLabelText::emptyViewer));
  // Hidden while drawing too, so the text does not cover the map on which the first label is being
  // tapped out.
  empty_.set_visible(labels.empty() && !creating_);
  if (showOthers_) fabOthers_.get_style_context()->add_class("active");
  else fabOthers_.get_style_context()->remove_class("active");
  fabOthers_.set_tooltip_text(kittenMapText(showOthers_ ? KittenMapText::hideGeofences : KittenMapText::showGeofences));
  rebuildList();
  redrawMap();
}

void KittenLabelZonesScreen::rebuildList() {
  const bool editor = canEdit();
  const auto zones = labelZones();
  listScroll_.set_visible(!zones.empty());
  // Pushes come every few seconds: the rows are rebuilt only when what they show changed.
  if (listedZones_ && *listedZones_ == zones && listedForEditor_ == editor && listedReshape_ == reshapeId_) return;
  listedZones_ = zones;
  listedForEditor_ = editor;
  listedReshape_ = reshapeId_;
  // The rows are made with plain new and are not managed by the list, so each is deleted after its
  // removal; the managed widgets inside go with it. The loop runs over a returned list of
  // children, so removing them does not disturb it.
  for (auto* child : list_.get_children()) {
    list_.remove(*child);
    delete child;
  }
  // The entries hold bare pointers into the rows just deleted, so they must go too before anything
  // looks a row up.
  rows_.clear();
  for (const auto& z : zones) {
    LabelRow r{.zoneId = z.id};
    auto* lr = new Gtk::ListBoxRow();
    if (reshapeId_ == z.id) lr->get_style_context()->add_class("kitten-label-row-selected");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    box->set_margin_start(16);
    box->set_margin_end(8);
    box->set_margin_top(3);
    box->set_margin_bottom(3);
    auto* icon = Gtk::make_managed<kitten_label_zones_screen_detail::LabelTagIcon>(geofenceZoneColor(z.type, z.color));
    icon->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // The house goes by its text in the current language, whatever name is stored with the zone.
    r.title = Gtk::make_managed<Gtk::Label>(z.id == "house:main" ? labelZoneText(KittenLabelText::house) : z.name);
    r.subtitle = Gtk::make_managed<Gtk::Label>(std::to_string(z.polygon.size()) + labelZoneText(KittenLabelText::pointsSafeLabel));
    r.title->get_style_context()->add_class("kitten-zone-row-title");
    r.subtitle->get_style_context()->add_class("kitten-zone-row-subtitle");
    for (auto* l : {r.title, r.subtitle}) {
      l->set_xalign(0);
      l->set_ellipsize(Pango::ELLIPSIZE_END);
      lines->pack_start(*l, Gtk::PACK_SHRINK);
    }
    box->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    if (editor) {
      const std::pair<const char*, KittenLabelText> kinds[] = {{"document-edit-symbolic", KittenLabelText::editShape},
                                                               {"insert-text-symbolic", KittenLabelText::renameZone},
                                                               {"user-trash-symbolic", KittenLabelText::deleteLabel}};
      for (int i = 0; i < 3; ++i) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        b->set_image(*kittenZoneIcon(kinds[i].first, 20));
        b->set_relief(Gtk::RELIEF_NONE);
        b->set_tooltip_text(labelZoneText(kinds[i].second));
        b->set_valign(Gtk::ALIGN_CENTER);
        b->get_style_context()->add_class("kitten-label-row-button");
        // The zone is captured by value and stays usable after the loop. It cannot lag behind the
        // list for long, since a refresh that finds a changed zone builds new rows with new
        // handlers. The index follows the order of kinds: 0 reshapes, 1 renames, 2 deletes.
        b->signal_clicked().connect([this, z, i] {
          if (i == 0) startEditZone(z);
          else if (i == 1) tasks_.spawn(renameZone(z));
          else tasks_.spawn(deleteZone(z));
        });
        box->pack_start(*b, Gtk::PACK_SHRINK);
        r.buttons[i] = b;
      }
    }
    lr->set_activatable(editor);
    lr->add(*box);
    lr->show_all();
    list_.append(*lr);
    r.row = lr;
    rows_.push_back(r);
  }
}

void KittenLabelZonesScreen::paintZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  // All zones that are not labels are handed over whether or not they are wanted; showOthers tells
  // the painter what to do with them.
  std::vector<GeofenceZone> others;
  for (const auto& z : trackingState().geofences)
    if (z.type != "label") others.push_back(z);
  // No names while reshaping: only the amber preview and its handles show the label in hand.
  paintKittenLabelZonesMapLayers(cr, v, {.labels = visibleLabelZones(), .names = !reshapeId_, .others = std::move(others),
                                         .showOthers = showOthers_});
}

void KittenLabelZonesScreen::paintExtra(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  // Painted from the working copy, so a dragged corner shows at once, long before it is saved.
  if (reshapeId_) paintLabelZonePreview(cr, v, reshape_);
}

platform::Task<void> KittenLabelZonesScreen::saveZone() {
  // One save at a time: a second press while the first runs would create a second label.
  if (saving_) co_return;
  if (sketch().size() < 3) {
    AppToast::show(this, labelZoneText(KittenLabelText::needThreePoints), AppToastKind::message);
    co_return;
  }
  // Trimmed before the check, so a name of three spaces counts as empty and brings up the message
  // instead of a nameless label.
  const std::string name = trimmedText(name_.get_text());
  if (name.empty()) {
    AppToast::show(this, labelZoneText(KittenLabelText::enterZoneName), AppToastKind::message);
    co_return;
  }
  saving_ = true;
  save_.set_sensitive(false);
  bool saved = false;
  try {
    co_await platform::guarded(lifetime_, tracker().createZone(name, "label", sketch(), std::string(kKittenLabelZoneColor)));
    saved = true;
  } catch (const platform::OwnerGone&) {
    // Passed on and not treated as a failed save: the lines below use the screen's fields and show
    // a toast on it.
    throw;
  } catch (const std::exception&) {
  }
  // Reached after success and failure alike, which is why the result is kept in a flag: the button
  // has to come back either way.
  saving_ = false;
  save_.set_sensitive(true);
  if (!saved) {
    AppToast::show(this, labelZoneText(KittenLabelText::couldNotSave), AppToastKind::error);  // the sketch and name stay
    co_return;
  }
  clearCreateMode();
  co_await platform::guarded(lifetime_, tracker().loadGeofences());
  fitLabels();
}

platform::Task<void> KittenLabelZonesScreen::saveEditedShape() {
  if (reshaping_) co_return;
  if (reshape_.size() < 3) {
    AppToast::show(this, labelZoneText(KittenLabelText::needThreePoints), AppToastKind::message);
    co_return;
  }
  if (!reshapeId_) co_return;
  nlohmann::json polygon = nlohmann::json::array();
  for (const auto& p : reshape_) polygon.push_back(p.toJson());
  nlohmann::json change = nlohmann::json::object();
  change["polygon"] = std::move(polygon);
  // Copied because the user can cancel during the wait below, which empties reshapeId_.
  const std::string zoneId = *reshapeId_;
  reshaping_ = true;
  reshapeSave_.set_sensitive(false);
  bool saved = false;
  try {
    // The change holds the polygon alone, so the label's name and colour are not part of what is
    // sent.
    co_await platform::guarded(lifetime_, tracker().patchZone(zoneId, std::move(change)));
    saved = true;
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
  }
  reshaping_ = false;
  reshapeSave_.set_sensitive(true);
  if (!saved) {
    AppToast::show(this, labelZoneText(KittenLabelText::couldNotSaveShape), AppToastKind::error);  // the moved corners stay
    co_return;
  }
  clearEditMode();
  co_await platform::guarded(lifetime_, tracker().loadGeofences());
}

// The zone is taken by value because the task outlives the press: rows, and the handlers that hold
// their zones, may be rebuilt while the dialog is open. renaming_ keeps a second press from
// opening another dialog over the first.
platform::Task<void> KittenLabelZonesScreen::renameZone(GeofenceZone zone) {
  if (renaming_) co_return;
  renaming_ = true;
  // The answer's texts are the ones of the language the dialog opened in.
  const bool hungarian = AppLocalizations::of().isHungarian();
  auto text = [hungarian](KittenLabelText k) { return kittenLabelText(k, hungarian); };
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  auto* label = Gtk::make_managed<Gtk::Label>(text(KittenLabelText::zoneName));
  label->set_xalign(0);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_name("LabelZoneRenameEntry");
  entry->set_text(zone.name);
  entry->set_placeholder_text(text(KittenLabelText::zoneNameHint));
  entry->set_activates_default(false);
  prepareEditableField(*entry);
  // Enter closes the dialog with the same trimmed text as the Save button, so both ways lead to
  // the checks below.
  entry->signal_activate().connect([entry] { closeAppDialog(std::any(trimmedText(entry->get_text()))); });
  // Focused once the dialog is up: the modal layer takes the focus when it opens.
  entry->signal_map().connect([entry] { Glib::signal_idle().connect_once(sigc::mem_fun(*entry, &Gtk::Widget::grab_focus)); });
  content->pack_start(*label, Gtk::PACK_SHRINK);
  content->pack_start(*entry, Gtk::PACK_SHRINK);
  content->show_all();
  AppDialogSpec spec;
  spec.title = text(KittenLabelText::renameZone);
  spec.iconName = "insert-text-symbolic";
  spec.content = content;
  spec.actions.push_back({text(KittenLabelText::cancel), [] { closeAppDialog(); }, AppDialogActionStyle::cancel});
  spec.actions.push_back({text(KittenLabelText::save), [entry] { closeAppDialog(std::any(trimmedText(entry->get_text()))); },
                          AppDialogActionStyle::primary});
  std::any answer;
  try {
    answer = co_await platform::guarded(lifetime_, showAppDialog(this, std::move(spec)));
  } catch (...) {
    renaming_ = false;
    throw;
  }
  renaming_ = false;
  // The pointer form gives null when the answer holds no string. Cancel closes without a value and
  // ends quietly here, while Save on a blank field gives an empty string and goes on to the
  // message.
  const auto* name = std::any_cast<std::string>(&answer);
  if (!name) co_return;
  if (name->empty()) {
    AppToast::show(this, text(KittenLabelText::enterZoneName), AppToastKind::message);
    co_return;
  }
  // An unchanged name sends nothing, and neither does one that differs only by spaces around it.
  if (*name == zone.name) co_return;
  nlohmann::json change = nlohmann::json::object();
  change["name"] = *name;
  try {
    co_await platform::guarded(lifetime_, tracker().patchZone(zone.id, std::move(change)));
    co_await platform::guarded(lifetime_, tracker().loadGeofences());
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::show(this, text(KittenLabelText::couldNotRename), AppToastKind::error);
  }
}

platform::Task<void> KittenLabelZonesScreen::deleteZone(GeofenceZone zone) {
  // Asked first, as every zone's bin: one slip would lose a drawn outline.
  const auto ok = co_await platform::guarded(
      lifetime_, showAppConfirmDialog(this, labelZoneText(KittenLabelText::deleteTitle), labelZoneText(KittenLabelText::deleteLabel),
                                      labelZoneText(KittenLabelText::deleteMessage), std::nullopt, true, "user-trash-symbolic"));
  // Anything but a clear yes, an empty answer included, keeps the label.
  if (ok != std::optional<bool>(true)) co_return;
  try {
    co_await platform::guarded(lifetime_, tracker().deleteZone(zone.id));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    co_return;  // a failed delete changes nothing and says nothing
  }
  // If the deleted label was the one being reshaped, its handles and preview would otherwise stay
  // on the map, with a Save button for a zone that no longer exists.
  if (reshapeId_ == zone.id) clearEditMode();
  co_await platform::guarded(lifetime_, tracker().loadGeofences());
  // The camera then frames the labels that are left.
  fitLabels();
}

std::vector<std::string> KittenLabelZonesScreen::rowTitles() const { return rowTitlesOf(rows_); }

std::vector<std::string> KittenLabelZonesScreen::rowSubtitles() const { return rowSubtitlesOf(rows_); }

// Null for an unknown id. The pointer holds only until rebuildList() next replaces the rows, so it
// should be fetched anew after a change.
Gtk::ListBoxRow* KittenLabelZonesScreen::rowFor(const std::string& zoneId) {
  const auto* r = zoneRowOf(rows_, zoneId);
  return r ? r->row : nullptr;
}

Gtk::Button* KittenLabelZonesScreen::rowButton(const std::string& zoneId, int which) {
  const auto* r = zoneRowOf(rows_, zoneId);
  // The range check comes before the array access, so an index of -1 or 3 gives null. Valid ones
  // are 0 for reshape, 1 for rename and 2 for delete, as in rebuildList().
  return r && which >= 0 && which < 3 ? r->buttons[which] : nullptr;
}

}  // namespace vantrel
