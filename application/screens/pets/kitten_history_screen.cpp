/*
 * Draws the GPS tracks of the chosen pets over a satellite map for a range of 6 to 48 hours.
 * load() fetches tracks into cache_, syncTracks() copies those of the chosen pets to shown_, and
 * paintExtra() strokes shown_. The chips change selected_ and the range menu changes hours_, and
 * either can start another load. generation_ counts the loads, so what an overtaken one brings is
 * dropped. refreshOverlays() derives the loading card, the pill and the layer buttons from the
 * current state.
 */
#include "application/screens/pets/kitten_history_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <memory>

#include "application/core/pets/kitten_daily_walk.h"
#include "application/core/pets/kitten_map_marker_rules.h"
#include "application/core/pets/kitten_map_prefs.h"
#include "application/core/transport/api_provider.h"
#include "application/services/media/cache/cached_picture.h"
#include "application/l10n/kitten_map_texts.h"
#include "application/l10n/kitten_zone_texts.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/map/map_view.h"
#include "application/widgets/map/map_zone_layer.h"
#include "application/widgets/pets/kitten_daily_walk_pills.h"
#include "application/widgets/pets/kitten_pet_avatar.h"
#include "platform/http/path_segment.h"

namespace vantrel {

namespace {

std::string t(KittenZoneText k) { return kittenZoneText(k); }

// Drops the alpha byte, as markup and the border rule take a plain colour: 0xFF7C6FF0 becomes
// "#7C6FF0".
std::string hexOf(std::uint32_t argb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", argb & 0xFFFFFF);
  return buf;
}

void installHistoryStyles() {
  installStyleSheetOnce(R"css(
    .kitten-history-chip { background-image: none; background-color: @app_surface; border: 1px solid #EDEAF6;
                           border-radius: 18px; padding: 2px 10px 2px 4px; box-shadow: none; }
    .kitten-history-card { background-color: rgba(255,255,255,0.92); border-radius: 28px; padding: 20px;
                           box-shadow: 0 4px 16px rgba(0,0,0,0.18); }
    .kitten-history-card spinner { color: #4527A0; min-width: 40px; min-height: 40px; }
    .kitten-history-pill { background-image: none; background-color: rgba(255,255,255,0.88); color: #1F1A2E;
                           border: none; border-radius: 24px; padding: 8px 16px; box-shadow: 0 2px 8px rgba(0,0,0,0.16); }
    .kitten-history-fab { background-image: none; background-color: #FFFFFF; color: #7C6FF0; border: none;
                          border-radius: 12px; min-width: 40px; min-height: 40px; padding: 0;
                          box-shadow: 0 1px 3px rgba(0,0,0,0.3); }
    .kitten-history-fab.active { background-color: #7C6FF0; color: #FFFFFF; }
  )css");
}

}  // namespace

KittenHistoryScreen::KittenHistoryScreen()
    // The camera starts inside the map's zoom limits.
    : KittenZoneMapPage("KittenHistoryScreen", t(KittenZoneText::historyTitle), 15, 0xFF7C6FF0) {
  installHistoryStyles();
  setMapStyle(KittenMapStyle::satellite);
  range_.set_relief(Gtk::RELIEF_NONE);
  range_.set_tooltip_text(t(KittenZoneText::historyRange));
  setKittenZoneButtonIcon(range_, "document-open-recent-symbolic");
  range_.signal_clicked().connect([this] {
    auto* popover = Gtk::make_managed<Gtk::Popover>(range_);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // The menu is built anew at each press, so the pointers to the previous menu's buttons are
    // dropped first.
    rangeItems_.clear();
    const std::pair<int, KittenZoneText> items[] = {
        {6, KittenZoneText::last6}, {12, KittenZoneText::last12}, {24, KittenZoneText::last24}, {48, KittenZoneText::last48}};
    for (const auto& [h, label] : items) {
      auto* item = Gtk::make_managed<Gtk::Button>(t(label));
      item->set_relief(Gtk::RELIEF_NONE);
      item->set_size_request(-1, 48);
      // The number is copied into the handler, as the loop variable is gone when the item is
      // pressed.
      item->signal_clicked().connect([this, popover, h = h] {
        popover->popdown();
        chooseRange(h);
      });
      rangeItems_[h] = item;
      box->pack_start(*item, Gtk::PACK_SHRINK);
    }
    popover->add(*box);
    box->show_all();
    popover->popup();
  });
  actions_.pack_start(range_, Gtk::PACK_SHRINK);

  chipScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  chipScroll_.add(chips_);
  panel_.pack_start(chipScroll_, Gtk::PACK_SHRINK);
  chipScroll_.show_all();

  // Over the map: the loading card or a pill in the middle, two layer buttons above the style one.
  loadingCard_.get_style_context()->add_class("kitten-history-card");
  loadingCard_.pack_start(spinner_);
  loadingCard_.set_halign(Gtk::ALIGN_CENTER);
  loadingCard_.set_valign(Gtk::ALIGN_CENTER);
  // refreshOverlays() decides when the card and the pill are seen; without this flag on both, the
  // show_all() below would reveal them.
  loadingCard_.set_no_show_all(true);
  spinner_.show();
  pill_.get_style_context()->add_class("kitten-history-pill");
  pill_.set_halign(Gtk::ALIGN_CENTER);
  pill_.set_valign(Gtk::ALIGN_CENTER);
  pill_.set_no_show_all(true);
  pill_.signal_clicked().connect([this] {
    // The pill is both a message and a retry button. After a failure a press fetches the chosen
    // pets again; when it just says that there are no points, a press does nothing.
    if (failed_) tasks_.spawn(load(true, false));
  });
  mapArea().add_overlay(loadingCard_);
  mapArea().add_overlay(pill_);
  auto* fabs = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  fabs->set_halign(Gtk::ALIGN_END);
  fabs->set_valign(Gtk::ALIGN_END);
  fabs->set_margin_end(12);
  fabs->set_margin_bottom(64);  // above the style button
  for (auto* b : {&fabZones_, &fabLabels_}) {
    b->get_style_context()->add_class("kitten-history-fab");
    fabs->pack_start(*b, Gtk::PACK_SHRINK);
  }
  setKittenZoneButtonIcon(fabZones_, "view-app-grid-symbolic");
  setKittenZoneButtonIcon(fabLabels_, "bookmark-new-symbolic");
  // The layer buttons change the stored preference and not their own look. The listeners below
  // react to the preference, so a change made elsewhere shows here too.
  fabZones_.signal_clicked().connect([this] { platform::state::notifierOf(scope_.container(), showGeofencesOnMapProvider).toggle(); });
  fabLabels_.signal_clicked().connect([this] { platform::state::notifierOf(scope_.container(), showLabelZonesOnMapProvider).toggle(); });
  mapArea().add_overlay(*fabs);
  scope_.listen(showGeofencesOnMapProvider, [this](const auto*, const auto&) { refreshOverlays(); });
  scope_.listen(showLabelZonesOnMapProvider, [this](const auto*, const auto&) { refreshOverlays(); });
  scope_.listen(kittenDailyWalkProvider, [this](const auto*, const auto&) { redrawMap(); });
  rebuildChips();
  refreshOverlays();
  show_all();
  panel_.show();
  // The first load waits for the idle loop, when the constructor has finished. The screen may be
  // closed before that, which the lifetime token reveals.
  Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
    if (!life.expired()) tasks_.spawn(bootstrap());
  });
}

std::uint32_t KittenHistoryScreen::colourOf(const std::string& petId) {
  // The pet map's trail colour, so a cat has one colour on every map.
  return kittenTrailColorForPet(trackingState().pets, petId);
}

// A tracking change touches the chips alone; it does not fetch the tracks again.
void KittenHistoryScreen::onTrackingChanged() { rebuildChips(); }

// Works in two passes. The chips are built anew when the pets or their order changed; the second
// pass runs each time and sets the name and the colours, so a new choice or a renamed pet needs no
// rebuild.
void KittenHistoryScreen::rebuildChips() {
  const auto& pets = trackingState().pets;
  std::vector<std::string> ids;
  for (const auto& p : pets) ids.push_back(p.id);
  const bool same = ids == chipIds_;
  if (!same) {
    for (auto* child : chips_.get_children()) {
      chips_.remove(*child);
      delete child;
    }
    chipButtons_.clear();
    avatars_.clear();
    // The style providers go with the old chips. If one were kept, the test in the second pass
    // would find it and not attach a provider to the new button.
    chipCss_.clear();
    chipIds_ = ids;
    for (const auto& p : pets) {
      auto* chip = Gtk::make_managed<Gtk::Button>();
      chip->get_style_context()->add_class("kitten-history-chip");
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      auto* avatar = Gtk::make_managed<KittenPetAvatar>(p.name, 24);
      // A picture fetched earlier is put back at once, since loadPhotos() does not ask for the
      // same pet twice.
      if (const auto photo = photos_.find(p.id); photo != photos_.end()) avatar->setPicture(photo->second);
      avatars_[p.id] = avatar;
      auto* name = Gtk::make_managed<Gtk::Label>(p.name);
      name->set_name("name");
      row->pack_start(*avatar, Gtk::PACK_SHRINK);
      row->pack_start(*name, Gtk::PACK_SHRINK);
      chip->add(*row);
      chip->signal_clicked().connect([this, id = p.id] { togglePet(id); });
      chipButtons_[p.id] = chip;
      chips_.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    chips_.show_all();
    loadPhotos();
  }
  panel_.set_visible(!pets.empty());
  // Chosen cats read in their colour.
  for (const auto& p : pets) {
    auto* chip = chipButtons_[p.id];
    auto* row = chip ? dynamic_cast<Gtk::Box*>(chip->get_child()) : nullptr;
    if (!row) continue;
    auto kids = row->get_children();
    // Relies on the packing order above: the avatar is child 0, the name child 1.
    auto* name = kids.size() > 1 ? dynamic_cast<Gtk::Label*>(kids[1]) : nullptr;
    if (!name) continue;
    const bool on = std::find(selected_.begin(), selected_.end(), p.id) != selected_.end();
    // A chosen cat's chip is tinted and outlined in its colour.
    auto& css = chipCss_[p.id];
    if (!css) {
      css = Gtk::CssProvider::create();
      // One provider per chip is attached once and then reloaded. Its priority is one above the
      // application level, so its rule wins over a style sheet installed at that level.
      chip->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    const std::uint32_t c = colourOf(p.id);
    char rule[160];
    // For 0xFF7C6FF0 the shifts give 124, 111 and 240, so the tint is rgba(124,111,240,0.15) and
    // the border #7C6FF0.
    std::snprintf(rule, sizeof rule, "button { background-color: rgba(%u,%u,%u,0.15); border-color: %s; }", (c >> 16) & 0xFF,
                  (c >> 8) & 0xFF, c & 0xFF, hexOf(c).c_str());
    // The empty rule takes the tint off an unchosen chip while its provider stays attached.
    css->load_from_data(on ? std::string(rule) : std::string("button {}"));
    // The name goes into markup, where a bare "&" or "<" would break the label.
    const std::string text = Glib::Markup::escape_text(p.name);
    name->set_markup(on ? "<span foreground=\"" + hexOf(colourOf(p.id)) + "\" weight=\"600\">" + text + "</span>"
                        : "<span weight=\"500\">" + text + "</span>");
  }
}

void KittenHistoryScreen::loadPhotos() {
  auto api = scope_.read(apiProvider);
  if (!api) return;
  for (const auto& p : trackingState().pets) {
    // Skips a pet without a picture, one already asked for, and one whose id cannot stand as a
    // single segment of the request path.
    if ((!p.customAvatarUrl && !p.tractiveProfilePictureId) || photoAsked_.contains(p.id) ||
        !platform::http::isPathSegmentValue(p.id))
      continue;
    // Noted before the request starts, so a rebuild of the chips while it runs does not send a
    // second one. A failed picture is not asked for again while this screen lives.
    photoAsked_.insert(p.id);
    // The server's own picture path, so the request carries the session's credentials; a
    // picture that fails leaves the letter.
    tasks_.spawn([this, api, id = p.id]() -> platform::Task<void> {
      try {
        auto picture = co_await platform::guarded(
            lifetime_, fetchCachedPicture(api, api->mediaUrl(KittenTrackingNotifier::petAvatarPath(id)), 48, -1));
        if (!picture) co_return;
        photos_[id] = picture;
        // The chips may have been rebuilt while the picture was on its way, so the avatar is
        // looked up afresh by id rather than kept across the wait.
        if (const auto a = avatars_.find(id); a != avatars_.end()) a->second->setPicture(picture);
      } catch (const platform::OwnerGone&) {
        throw;
      } catch (const std::exception& e) {
        g_debug("KittenHistoryScreen: no photo: %s", e.what());
      } catch (const Glib::Error& e) {
        g_debug("KittenHistoryScreen: photo not decoded: %s", e.what().c_str());
      }
    });
  }
}

// Brings the buttons, the card and the pill in line with the state and ends in a redraw; call it
// after changing loading_, failed_, shown_ or selected_.
void KittenHistoryScreen::refreshOverlays() {
  const bool zones = scope_.read(showGeofencesOnMapProvider), labels = scope_.read(showLabelZonesOnMapProvider);
  fabZones_.set_tooltip_text(kittenMapText(zones ? KittenMapText::hideGeofences : KittenMapText::showGeofences));
  fabLabels_.set_tooltip_text(kittenMapText(labels ? KittenMapText::hideYardLabels : KittenMapText::showYardLabels));
  for (auto [b, on] : {std::pair{&fabZones_, zones}, std::pair{&fabLabels_, labels}}) {
    if (on) b->get_style_context()->add_class("active");
    else b->get_style_context()->remove_class("active");
  }
  loadingCard_.set_visible(loading_);
  const bool anySelected = !selected_.empty();
  if (!loading_ && failed_ && anySelected) pill_.set_label(t(KittenZoneText::tracksFailed));
  else if (!loading_ && !failed_ && shown_.empty() && anySelected) pill_.set_label(t(KittenZoneText::noTrackPoints));
  // While loading, the card stands alone. With no pet chosen there is no pill either, as an empty
  // map is then no news. The condition covers the two cases that set a label above.
  pill_.set_visible(!loading_ && anySelected && (failed_ || shown_.empty()));
  redrawMap();
}

std::string KittenHistoryScreen::pillText() const { return pill_.get_visible() ? std::string(pill_.get_label()) : std::string(); }

// The two layers follow their own preferences. The labels are painted second, so they lie over the
// zones.
void KittenHistoryScreen::paintZones(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  const auto& zones = trackingState().geofences;
  if (scope_.read(showGeofencesOnMapProvider)) paintMapZones(cr, v, zones, {.labelsOnly = false, .fillAlpha = 0.2, .lineWidth = 2.0});
  if (scope_.read(showLabelZonesOnMapProvider)) paintMapZones(cr, v, zones, {.labelsOnly = true, .fillAlpha = 0.24, .lineWidth = 2.5});
}

std::vector<KittenWalkPill> KittenHistoryScreen::walkPills() {
  return kittenDailyWalkPillsFor(trackingState().pets, scope_.read(kittenDailyWalkProvider));
}

// Goes through the tracker's pets, not through shown_, so the tracks overlap in the order of the
// pets.
void KittenHistoryScreen::paintExtra(const Cairo::RefPtr<Cairo::Context>& cr, const MapViewport& v) {
  for (const auto& p : trackingState().pets) {
    const auto it = shown_.find(p.id);
    if (it == shown_.end()) continue;
    const auto line = smoothKittenGpsPath(it->second);
    if (line.empty()) continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const MapPoint q = v.toScreen(line[i]);
      if (i == 0) cr->move_to(q.x, q.y);
      else cr->line_to(q.x, q.y);
    }
    setArgbSource(cr, colourOf(p.id), 1);
    cr->set_line_width(4);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  }
  // Today's walks along the top edge, over the tracks.
  if (!trackingState().pets.empty()) paintKittenWalkPills(cr, 8, 8, v.width - 16, walkPills());
}

// The steps build on each other: the pets have to be known before they can be chosen, and chosen
// before load() has something to show.
platform::Task<void> KittenHistoryScreen::bootstrap() {
  // Opened before the tracker's first load ended, the cats to choose come with it.
  co_await platform::guarded(lifetime_, tracker().ensureLoaded());
  co_await platform::guarded(lifetime_, tracker().refreshPets());
  co_await platform::guarded(lifetime_, tracker().loadGeofences());
  for (const auto& p : trackingState().pets) selected_.push_back(p.id);
  rebuildChips();
  // Detached, so the walk figures do not hold up the tracks; the listener set in the constructor
  // redraws when they arrive.
  refreshKittenDailyWalk(scope_.container()).detach();
  // Fetches the tracks of the whole pet list at the start, so choosing a pet later can be served
  // from the cache.
  co_await load(true, true);
}

// force drops the cached tracks and fetches afresh; prefetchAll takes in the pets that are not
// chosen too. Without either, just the chosen pets missing from the cache are requested.
platform::Task<void> KittenHistoryScreen::load(bool force, bool prefetchAll) {
  // Counted up before the early return, so that a load still running is overtaken even when this
  // one has nothing to fetch.
  const std::uint64_t generation = ++generation_;
  const auto pets = trackingState().pets;
  if (pets.empty() || selected_.empty()) {
    shown_.clear();
    // Cleared here because an overtaken load leaves without touching the flag.
    loading_ = false;
    refreshOverlays();
    co_return;
  }
  // The cached tracks belong to one range, so a change from 6 to 24 hours empties the cache even
  // without force.
  if (force || cachedHours_ != hours_) {
    cache_.clear();
    failedPets_.clear();
    cachedHours_ = hours_;
  }
  auto isSelected = [&](const std::string& id) { return std::find(selected_.begin(), selected_.end(), id) != selected_.end(); };
  std::vector<std::string> toFetch;
  for (const auto& p : pets)
    if ((prefetchAll || isSelected(p.id)) && (force || !cache_.contains(p.id))) toFetch.push_back(p.id);
  // When the cache has it all, the loading card is not brought up.
  if (!toFetch.empty()) {
    loading_ = true;
    failed_ = false;
    refreshOverlays();
  }
  // One window for the whole load.
  const Timestamp to = nowTimestamp();
  const Timestamp from = to - std::chrono::hours(hours_);
  // Two requests at a time, the lanes sharing one next cat.
  auto next = std::make_shared<std::size_t>(0);
  // The captures live in this closure and not in the frames of the coroutines it starts, so lane
  // must outlive them. It is a local of load(), which waits for them below.
  auto lane = [this, next, toFetch, from, to, generation]() -> platform::Task<void> {
    while (generation == generation_ && *next < toFetch.size()) {
      // The index moves on before the wait, so the other lane takes a different pet. With pets A,
      // B and C the lanes start on A and B, and the first to finish takes C.
      const std::string id = toFetch[(*next)++];
      co_await fetchInto(id, from, to, generation);
    }
  };
  std::vector<platform::Task<void>> lanes;
  // A single pet gets one lane, and an empty list none.
  for (std::size_t i = 0; i < std::min<std::size_t>(2, toFetch.size()); ++i) lanes.push_back(lane());
  co_await platform::guarded(lifetime_, platform::whenAll(std::move(lanes)));
  // A newer load has taken over the flags and the tracks, so this one leaves them alone.
  if (generation != generation_) co_return;
  syncTracks();
  loading_ = false;
  // Counts as failed when there is nothing to show and a request of this load failed. If one pet's
  // track came and another's did not, the map shows the one it has.
  failed_ = shown_.empty() && std::any_of(toFetch.begin(), toFetch.end(), [&](const std::string& id) { return failedPets_.contains(id); });
  refreshOverlays();
  if (!shown_.empty())
    Glib::signal_idle().connect_once([this, life = lifetime_.token()] {
      // The fit waits for the idle loop, so the screen may be gone by then; hence the token.
      if (!life.expired()) fitTracks();
    });
}

// Fetches one pet's track and shows it at once, without waiting for the others. The arguments are
// taken by value because they are needed across the wait.
platform::Task<void> KittenHistoryScreen::fetchInto(std::string petId, Timestamp from, Timestamp to, std::uint64_t generation) {
  auto api = scope_.read(apiProvider);
  if (!api) co_return;
  auto track = co_await platform::guarded(lifetime_, fetchKittenPetHistory(*api, petId, from, to, fetchOptions_));
  if (generation != generation_) co_return;  // a newer load took over
  // A missing track means that the request failed, an empty one that it worked and found no
  // points.
  if (!track) {
    failedPets_.insert(petId);
    co_return;
  }
  failedPets_.erase(petId);
  // A track without points is not cached, so the pet counts as missing in togglePet() and is asked
  // for again at the next change of the choice.
  if (track->empty()) cache_.erase(petId);
  else cache_[petId] = std::move(*track);
  syncTracks();
  failed_ = false;
  redrawMap();
}

// Builds shown_ from nothing, so a pet that is no longer chosen drops out; a chosen pet without a
// cached track is left out.
void KittenHistoryScreen::syncTracks() {
  shown_.clear();
  for (const auto& id : selected_)
    if (const auto it = cache_.find(id); it != cache_.end()) shown_[id] = it->second;
}

void KittenHistoryScreen::fitTracks() {
  std::vector<MapLatLng> points;
  for (const auto& [id, track] : shown_) points.insert(points.end(), track.begin(), track.end());
  fitPoints(points);
}

// What the cache holds is shown right away, before a load is considered.
void KittenHistoryScreen::togglePet(const std::string& petId) {
  const auto it = std::find(selected_.begin(), selected_.end(), petId);
  if (it == selected_.end()) selected_.push_back(petId);
  else if (selected_.size() > 1) selected_.erase(it);  // the last chosen cat stays
  syncTracks();
  rebuildChips();
  refreshOverlays();
  // Looks at the whole choice and not just the pressed pet, so a pet whose fetch failed earlier
  // gets another try.
  const bool missing = std::any_of(selected_.begin(), selected_.end(), [&](const std::string& id) { return !cache_.contains(id); });
  if (missing) tasks_.spawn(load(false, false));
  else fitTracks();
}

void KittenHistoryScreen::chooseRange(int hours) {
  hours_ = hours;
  // load() would notice a new range by itself; force also makes picking the current range again
  // work as a refresh.
  tasks_.spawn(load(true, false));
}

// Null until the menu has been opened once, and for hours it does not offer.
Gtk::Button* KittenHistoryScreen::rangeItem(int hours) {
  const auto it = rangeItems_.find(hours);
  return it == rangeItems_.end() ? nullptr : it->second;
}

Gtk::Button* KittenHistoryScreen::chipFor(const std::string& petId) {
  const auto it = chipButtons_.find(petId);
  return it == chipButtons_.end() ? nullptr : it->second;
}

}  // namespace vantrel
