/*
 * Builds a column of cards, one per share handed to update, each with a thumbnail, a title, a time
 * line and its action chips. update compares a key of the shares with the one last shown, and
 * either rebuilds all the cards or only refreshes their messages and thumbnails. In between, a
 * timer per expiring share rewrites its time line and, at the end, calls the expired action.
 * Handlers and timers hold references to their Row, so clearRows has to take down timers, rows and
 * cards together.
 */
#include "application/widgets/pets/live_location_pinned_banner.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>
#include <glibmm/main.h>

#include <chrono>

#include "application/core/pets/live_location_banner.h"
#include "application/core/pets/location_map.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/pets/live_location_thumb.h"
#include "application/widgets/pets/pulsing_live_dot.h"

namespace vantrel {

namespace {

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .live-location-row { background-image: linear-gradient(to right, #FFFFFF, #F4F0FF); border: 1px solid rgba(229,57,53,0.45);
                         border-radius: 14px; padding: 6px 12px; box-shadow: 0 2px 6px rgba(124,111,240,0.18); }
    .live-location-title { font-weight: 700; color: #1A1430; }
    .live-location-time { color: #6B6390; font-size: 12px; }
    .live-location-minimap { color: #6FB1F0; background-color: #E8F2FE; background-image: none; border: none;
                             box-shadow: none; border-radius: 20px; font-weight: 700; font-size: 12.5px; padding: 4px 12px;
                             min-height: 0; }
    .live-location-stop { color: #E53935; background-color: rgba(229,57,53,0.12); background-image: none; border: none;
                          box-shadow: none; border-radius: 20px; font-weight: 700; font-size: 12.5px; padding: 4px 12px;
                          min-height: 0; }
  )css");
}

// A pill chip of the row: bold text on its colour; the whole pill takes the tap.
Gtk::Button* actionChip(const char* text, const char* cls, std::function<void()> onTap) {
  auto* chip = Gtk::make_managed<Gtk::Button>(text);
  chip->set_relief(Gtk::RELIEF_NONE);
  chip->set_focus_on_click(false);
  chip->set_valign(Gtk::ALIGN_CENTER);
  chip->get_style_context()->add_class(cls);
  chip->signal_clicked().connect(std::move(onTap));
  return chip;
}

}  // namespace

LiveLocationPinnedBanner::LiveLocationPinnedBanner(bool hungarian, LiveLocationBannerActions actions,
                                                   std::shared_ptr<BubbleImageStore> images)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), hungarian_(hungarian), actions_(std::move(actions)), images_(std::move(images)) {
  ensureStyles();
  set_margin_start(10);
  set_margin_end(10);
  set_valign(Gtk::ALIGN_START);
}

// The cards are the banner's own (not managed), so a box going away would leave them, and each
// card's thumbnail with the chat's picture store, behind.
LiveLocationPinnedBanner::~LiveLocationPinnedBanner() { clearRows(); }

std::vector<std::string> LiveLocationPinnedBanner::timeTexts() const {
  std::vector<std::string> out;
  for (const auto& row : rows_) out.push_back(row->when->get_text());
  return out;
}

void LiveLocationPinnedBanner::tapRow(std::size_t i) {
  if (i < rows_.size() && actions_.open) actions_.open(rows_[i]->message);
}

void LiveLocationPinnedBanner::longPressRow(std::size_t i) {
  if (i < rows_.size() && actions_.jumpToMessage) actions_.jumpToMessage(rows_[i]->message.id);
}

// Timers go first, since they hold references to the rows. The rows go before the cards, so each
// row lets go of its gesture while the card still exists. get_children returns a list of its own,
// which allows removal inside the loop, and deleting a card takes its managed children with it.
void LiveLocationPinnedBanner::clearRows() {
  for (auto& row : rows_) row->tick.disconnect();
  rows_.clear();
  for (auto* child : get_children()) {
    remove(*child);
    delete child;
  }
}

// The period is chosen when the line starts counting: every 30 s while 2 minutes or more are
// left, else every second.
void LiveLocationPinnedBanner::startTicking(Row& row) {
  row.tick.disconnect();
  const auto& location = *row.message.location;
  // A share without an end has nothing to count, so its text stays as it was built.
  if (!location.expiresAt) return;
  const auto period = liveLocationTickPeriod(*location.expiresAt, nowTimestamp());
  // The reference stays good while rows_ grows, because each Row lives in its own unique_ptr and
  // keeps its address.
  row.tick = Glib::signal_timeout().connect([this, &row] { return tick(row); }, static_cast<unsigned>(period.count()));
}

// Returning true keeps the timer. Off screen the expiry check is skipped too, so a share that ran
// out meanwhile is reported at the first tick after the card is mapped again.
bool LiveLocationPinnedBanner::tick(Row& row) {
  if (!row.when->get_mapped()) return true;  // off screen: nothing to redraw
  const auto now = nowTimestamp();
  const auto& location = *row.message.location;
  row.when->set_text(liveLocationBannerSubtitle(location, now, hungarian_));
  if (location.expiresAt && *location.expiresAt > now) return true;
  // Returning false ends the timer, so the stored connection is emptied. The idle call below gets
  // its own copy of the action and does not need the banner to exist by then.
  row.tick = {};
  // The share is over: the stack is worked out again (after this tick, as it may rebuild us).
  if (actions_.expired) Glib::signal_idle().connect_once([cb = actions_.expired] { cb(); });
  return false;
}

// Each message passed in must carry a location, as it is dereferenced without a test. nameOf may
// be empty, which counts as no name.
void LiveLocationPinnedBanner::update(const std::vector<Message>& shares, const std::string& me,
                                      const std::function<std::string(const std::string&)>& nameOf) {
  const auto now = nowTimestamp();
  // Rebuilt only when who shares, how it ends or the sender's name changed; the time lines
  // count down by themselves.
  std::string key;
  for (const auto& m : shares) {
    const auto& l = *m.location;
    // The last field turns from 1 to 0 when a share stops being live, which forces a rebuild even
    // if nothing else changed. Coordinates are not in the key, so a moving share keeps its card
    // and its timer.
    key += m.id + '\n' + m.senderId + '\n' + (nameOf ? nameOf(m.senderId) : "") + '\n' +
           (l.expiresAt ? std::to_string(l.expiresAt->time_since_epoch().count()) : "-") + '\n' +
           (l.sessionId ? *l.sessionId : "") + '\n' + (l.isLiveActive(now) ? "1" : "0") + '\n';
  }
  key += me;
  if (key == shownKey_) {
    // Same shares: only the positions move.
    for (std::size_t i = 0; i < rows_.size() && i < shares.size(); ++i) {
      // The handlers read the message from the row at the moment of the tap, so replacing it here
      // makes them pass on the newest position.
      rows_[i]->message = shares[i];
      rows_[i]->thumb->setPosition(shares[i].location->lat, shares[i].location->lng);
    }
    return;
  }
  shownKey_ = key;
  clearRows();
  titles_.clear();
  for (const auto& m : shares) {
    auto owned = std::make_unique<Row>();
    Row& r = *owned;
    r.message = m;
    // Without a signed-in id no share counts as own, so no Stop chip appears.
    const bool own = !me.empty() && m.senderId == me;
    const std::string name = nameOf ? nameOf(m.senderId) : std::string();
    const std::string title = liveLocationBannerTitle(own, name.empty() ? std::nullopt : std::optional(name), hungarian_);
    titles_.push_back(title);
    auto* card = new Gtk::EventBox();
    card->get_style_context()->add_class("live-location-row");
    card->set_size_request(-1, kRowHeight);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // An event box draws no CSS padding: the row keeps off the card's rounded edges itself.
    line->set_margin_start(8);
    line->set_margin_end(10);
    r.thumb = Gtk::make_managed<LiveLocationThumb>(images_);
    r.thumb->setPosition(m.location->lat, m.location->lng);
    line->pack_start(*r.thumb, Gtk::PACK_SHRINK);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* dot = Gtk::make_managed<PulsingLiveDot>();
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    t->set_xalign(0);
    t->get_style_context()->add_class("live-location-title");
    top->pack_start(*dot, Gtk::PACK_SHRINK);
    top->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* clock = Gtk::make_managed<Gtk::Image>();
    clock->set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_MENU);
    r.when = Gtk::make_managed<Gtk::Label>(liveLocationBannerSubtitle(*m.location, now, hungarian_));
    r.when->set_ellipsize(Pango::ELLIPSIZE_END);
    r.when->get_style_context()->add_class("live-location-time");
    bottom->pack_start(*clock, Gtk::PACK_SHRINK);
    bottom->pack_start(*r.when, Gtk::PACK_SHRINK);
    bottom->set_margin_start(15);
    col->pack_start(*top, Gtk::PACK_SHRINK);
    col->pack_start(*bottom, Gtk::PACK_SHRINK);
    col->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
    r.miniMap = actionChip(hungarian_ ? "Kis térkép" : "Mini map", "live-location-minimap", [this, &r] {
      if (actions_.miniMap) actions_.miniMap(r.message);
    });
    line->pack_start(*r.miniMap, Gtk::PACK_SHRINK);
    if (own) {
      r.stop = actionChip(hungarian_ ? "Leállítás" : "Stop", "live-location-stop", [this, &r] {
        if (actions_.stop) actions_.stop(r.message);
      });
      line->pack_start(*r.stop, Gtk::PACK_SHRINK);
    }
    card->add(*line);
    // Only presses on the card itself: the chips' own windows take theirs.
    r.longPress = Gtk::GestureLongPress::create(*card);
    r.longPress->signal_pressed().connect([this, &r](double, double) {
      // Tells the release that follows that this was a long press; without it, letting go would
      // open the share as well.
      r.longPressed = true;
      if (actions_.jumpToMessage) actions_.jumpToMessage(r.message.id);
    });
    card->signal_button_press_event().connect(
        [&r](GdkEventButton* e) {
          // A new press clears the mark of an earlier long press. Returning false lets the event
          // go on to other handlers.
          if (e->button == GDK_BUTTON_PRIMARY) r.longPressed = false;
          return false;
        },
        false);
    card->signal_button_release_event().connect(
        [this, card, &r](GdkEventButton* e) {
          // A release that reaches the card from a chip carries the chip's window, not the card's,
          // and is left alone; otherwise a tap on Stop could also open the share.
          if (e->button != GDK_BUTTON_PRIMARY || !card->get_window() || e->window != card->get_window()->gobj()) return false;
          if (r.longPressed) return true;
          if (actions_.open) actions_.open(r.message);
          return true;
        },
        false);
    pack_start(*card, Gtk::PACK_SHRINK);
    card->show_all();
    startTicking(r);
    rows_.push_back(std::move(owned));
  }
  set_visible(!shares.empty());
}

}  // namespace vantrel
