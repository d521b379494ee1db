/*
 * Shows the running video in a window floating over the page content, or expanded over the whole
 * overlay. The session in pipVideoProvider is the source of truth: its changes reach onSession(),
 * which binds or unbinds the controller, while closing and clip changes go out through the
 * notifier. Geometry lives in animFrom_, animTo_ and settled_, from which displayedRect() picks
 * and childPosition() places the window. One frame tick drives motion, the controls' fade and new
 * video frames, and ends itself when none needs it. Widgets are built by parts() on first need, so
 * code that can run earlier checks p_.
 */
#include "application/widgets/media_viewer/pip_video_overlay.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "application/core/chat/bubbles/media_layout.h"
#include "application/core/chat/prefs/chat_prefs.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/session/session_state.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"
#include "engine/inner_repaint.h"

namespace vantrel {

namespace {

enum class PipText { close, mute, unmute, fullscreen, play, pause, backFive, next, previous, pictureInPicture };

// The language is read at each call, so calling again after a locale change yields the new text.
std::string pipText(PipText t) {
  const bool hu = AppLocalizations::of().isHungarian();
  switch (t) {
    case PipText::close: return hu ? "Bezárás" : "Close";
    case PipText::mute: return hu ? "Némítás" : "Mute";
    case PipText::unmute: return hu ? "Némítás feloldása" : "Unmute";
    case PipText::fullscreen: return hu ? "Teljes képernyő" : "Fullscreen";
    case PipText::play: return hu ? "Lejátszás" : "Play";
    case PipText::pause: return hu ? "Szünet" : "Pause";
    case PipText::backFive: return hu ? "Vissza 5 másodperccel" : "Back 5 seconds";
    case PipText::next: return hu ? "Következő videó" : "Next video";
    case PipText::previous: return hu ? "Előző videó" : "Previous video";
    case PipText::pictureInPicture: return hu ? "Kép a képben" : "Picture in picture";
  }
  return {};
}

void ensureStyles() {
  // Hover and active are listed with the plain state so that the desktop theme's own button look
  // does not return under the pointer.
  installStyleSheetOnce(R"css(
    .pip-hit, .pip-hit:hover, .pip-hit:active { color: #FFFFFF; background-image: none; background-color: transparent;
      border: none; box-shadow: none; padding: 0; min-width: 0; min-height: 0; -gtk-icon-shadow: none; }
    .pip-backdrop { background-color: #000000; }
    .pip-expanded-top { background-image: linear-gradient(to bottom, rgba(0, 0, 0, 0.72), rgba(0, 0, 0, 0)); padding: 4px 8px; }
    .pip-expanded-bar { background-color: rgba(26, 20, 48, 0.8); border-radius: 22px; padding: 6px 8px; }
    .pip-expanded-bar label { color: #FFFFFF; font-size: 13px; font-weight: 600; font-feature-settings: "tnum"; }
  )css");
}

void hit(Gtk::Button& b, const char* name) {
  b.set_name(name);
  b.set_relief(Gtk::RELIEF_NONE);
  // A click leaves the keyboard focus where it was, in the page for instance.
  b.set_focus_on_click(false);
  b.set_hexpand(true);
  b.set_vexpand(true);
  b.get_style_context()->add_class("pip-hit");
}

void icon(Gtk::Button& b, const char* iconName, int size, PipText label) {
  // Set again only when it changes (the bar refreshes on every frame).
  const std::string key = std::string(iconName) + "|" + pipText(label);
  // The key of the shown icon and tooltip is kept on the button itself, and replacing it frees the
  // old string. The text is part of the key, so a new language passes the check; the size is not,
  // so a button must keep to one size.
  const auto* shown = static_cast<const std::string*>(g_object_get_data(G_OBJECT(b.gobj()), "pip-icon"));
  if (shown && *shown == key) return;
  g_object_set_data_full(G_OBJECT(b.gobj()), "pip-icon", new std::string(key),
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
  image->set_pixel_size(size);
  b.set_image(*image);
  b.set_always_show_image(true);
  b.set_tooltip_text(pipText(label));
}

// The shown button a pressed widget belongs to, below `stop`.
GtkButton* buttonAt(GtkWidget* w, GtkWidget* stop) {
  for (; w && w != stop; w = gtk_widget_get_parent(w))
    if (GTK_IS_BUTTON(w)) return gtk_widget_is_visible(w) && gtk_widget_get_child_visible(w) ? GTK_BUTTON(w) : nullptr;
  return nullptr;
}

}  // namespace

PipVideoOverlay::PipVideoOverlay(Gtk::Widget& content) : scope_(appProviderContainer()) {
  set_name("PipVideoOverlay");
  engine::markPlainLayout(GTK_WIDGET(gobj()));  // the floating window is a child of its own
  add(content);

  // Each listener captures this; scope_ belongs to the overlay and holds the subscriptions.
  scope_.listen(pipVideoProvider, [this](const std::optional<PipSession>*, const std::optional<PipSession>& next) {
    onSession(next);
  });
  // The window outlives the pages a new language rebuilds: it sets its own texts again.
  scope_.listen(appLocaleProvider, [this](const std::string*, const std::string&) {
    if (!p_) return;
    labelFixedButtons();
    refreshControls();
  });
  // Signing out ends the video; leaving a chat or the gallery does not.
  scope_.listen(sessionProvider, [this](const SessionState* previous, const SessionState& next) {
    // Needs a change from signed in to signed out; a first report without a previous state closes
    // nothing.
    if (previous && previous->loggedIn() && !next.loggedIn()) notifier().close();
  });
  // Picks up a session that was already running when the overlay was built.
  if (const auto& now = session()) onSession(now);
}

// Builds the widgets once and returns the same set afterwards. p_ is set before the wiring, since
// labelFixedButtons() and the handlers reach the widgets through it.
PipVideoOverlay::Parts& PipVideoOverlay::parts() {
  if (p_) return *p_;
  // Its styles go in with its first parts: every start builds the overlay, few ever show it.
  ensureStyles();
  p_ = std::make_unique<Parts>();
  p_->shadow.set_name("pip-video-shadow");
  p_->shadow.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawShadow(cr); });
  p_->backdrop.set_name("pip-video-backdrop");
  p_->backdrop.get_style_context()->add_class("pip-backdrop");
  // Connected ahead of the default handler, and returning false lets normal drawing go on after
  // the black fill.
  p_->backdrop.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    return false;
  }, false);
  // The backdrop blocks the pages beneath and is not dismissed by a tap.
  p_->backdrop.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // Returning true ends the press here, so it does not travel on to the pages.
  p_->backdrop.signal_button_press_event().connect([](GdkEventButton*) { return true; });

  p_->window.set_name("pip-video-window");
  // Without a visible window the event box paints no background of its own, so nothing of it shows
  // around the video's rounded corners.
  p_->window.set_visible_window(false);
  p_->video.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawVideo(cr); });
  p_->frame.add(p_->video);

  // Floating controls: close at the top left, then mute | fullscreen, play, back 5 | neighbour.
  hit(p_->close, "pip-close");
  // hit() makes a button expand; close is the exception among the floating ones and keeps a fixed
  // square in the corner.
  p_->close.set_hexpand(false);
  p_->close.set_size_request(static_cast<int>(kGrip), static_cast<int>(kGrip));
  p_->floatTop.set_size_request(-1, static_cast<int>(kGrip));
  p_->floatTop.pack_start(p_->close, Gtk::PACK_SHRINK);
  hit(p_->mute, "pip-mute");
  hit(p_->fullscreen, "pip-fullscreen");
  hit(p_->play, "pip-play");
  hit(p_->back5, "pip-back-five");
  hit(p_->neighbor, "pip-neighbor");
  // Equal rows and columns divide the area below the close row evenly, so the touch targets grow
  // with the window. Play spans both columns.
  p_->floatGrid.set_row_homogeneous(true);
  p_->floatGrid.set_column_homogeneous(true);
  p_->floatGrid.set_vexpand(true);
  p_->floatGrid.attach(p_->mute, 0, 0);
  p_->floatGrid.attach(p_->fullscreen, 1, 0);
  p_->floatGrid.attach(p_->play, 0, 1, 2, 1);
  p_->floatGrid.attach(p_->back5, 0, 2);
  p_->floatGrid.attach(p_->neighbor, 1, 2);
  p_->floatControls.pack_start(p_->floatTop, Gtk::PACK_SHRINK);
  p_->floatControls.pack_start(p_->floatGrid, Gtk::PACK_EXPAND_WIDGET);
  p_->frame.add_overlay(p_->floatControls);

  // Expanded: a top bar (close, back to floating) and the bottom control pill.
  p_->expandedTop.get_style_context()->add_class("pip-expanded-top");
  p_->expandedTop.set_valign(Gtk::ALIGN_START);
  hit(p_->xClose, "pip-expanded-close");
  hit(p_->xFloat, "pip-float");
  for (auto* b : {&p_->xClose, &p_->xFloat}) {
    b->set_hexpand(false);
    b->set_size_request(40, 40);
  }
  p_->expandedTop.pack_start(p_->xClose, Gtk::PACK_SHRINK);
  p_->expandedTop.pack_end(p_->xFloat, Gtk::PACK_SHRINK);
  p_->frame.add_overlay(p_->expandedTop);
  p_->expandedBar.get_style_context()->add_class("pip-expanded-bar");
  p_->expandedBar.set_valign(Gtk::ALIGN_END);
  p_->expandedBar.set_margin_start(8);
  p_->expandedBar.set_margin_end(8);
  p_->expandedBar.set_margin_bottom(8);
  hit(p_->xPlay, "pip-expanded-play");
  hit(p_->xMute, "pip-expanded-mute");
  for (auto* b : {&p_->xPlay, &p_->xMute}) {
    b->set_hexpand(false);
    b->set_size_request(36, 36);
  }
  p_->xTrack.set_name("pip-expanded-track");
  p_->xTrack.set_size_request(40, 28);
  p_->xTrack.set_hexpand(true);
  p_->xTrack.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawTrack(cr); });
  p_->trackDrag = Gtk::GestureDrag::create(p_->xTrack);
  p_->trackDrag->signal_drag_begin().connect([this](double x, double) { seekTrackAt(x); });
  // Updates report the distance from the press, so the press point is added to get a position on
  // the track.
  p_->trackDrag->signal_drag_update().connect([this](double dx, double) {
    double sx = 0, sy = 0;
    if (p_->trackDrag->get_start_point(sx, sy)) seekTrackAt(sx + dx);
  });
  p_->expandedBar.pack_start(p_->xPlay, Gtk::PACK_SHRINK);
  p_->expandedBar.pack_start(p_->xMute, Gtk::PACK_SHRINK);
  p_->expandedBar.pack_start(p_->xPosition, Gtk::PACK_SHRINK);
  p_->xTrack.set_margin_start(8);
  p_->xTrack.set_margin_end(8);
  p_->expandedBar.pack_start(p_->xTrack, Gtk::PACK_EXPAND_WIDGET);
  p_->xDuration.set_margin_end(6);
  p_->expandedBar.pack_start(p_->xDuration, Gtk::PACK_SHRINK);
  p_->frame.add_overlay(p_->expandedBar);
  p_->window.add(p_->frame);
  labelFixedButtons();

  // The floating buttons check controlsVisible_ because they can still be there while fading out;
  // a click then does nothing. Those that keep the window floating also restart the hide
  // countdown.
  p_->close.signal_clicked().connect([this] {
    if (controlsVisible_) notifier().close();
  });
  p_->mute.signal_clicked().connect([this] {
    if (!controlsVisible_) return;
    toggleMute();
    showControls();
  });
  p_->fullscreen.signal_clicked().connect([this] {
    if (controlsVisible_) goFull();
  });
  p_->play.signal_clicked().connect([this] {
    if (!controlsVisible_) return;
    togglePlay();
    showControls();
  });
  p_->back5.signal_clicked().connect([this] {
    if (!controlsVisible_) return;
    backFive();
    showControls();
  });
  p_->neighbor.signal_clicked().connect([this] {
    if (controlsVisible_) onNeighbor();
  });
  // The expanded buttons need no such check: their bars are shown by relayout() and do not fade.
  p_->xClose.signal_clicked().connect([this] { notifier().close(); });
  p_->xFloat.signal_clicked().connect([this] { goFloat(); });
  p_->xPlay.signal_clicked().connect([this] { togglePlay(); });
  p_->xMute.signal_clicked().connect([this] { toggleMute(); });

  // One pointer gesture on the whole window, seen before its buttons: a move drags (or resizes
  // from the grip), so a drag may start on a button; a still press outside them is a tap.
  p_->pointer = Gtk::GestureDrag::create(p_->window);
  // The capture phase runs from the outside in, so this gesture sees a press before the button
  // under it.
  p_->pointer->set_propagation_phase(Gtk::PHASE_CAPTURE);
  p_->pointer->signal_drag_begin().connect([this](double x, double y) { onPointerBegin(x, y); });
  p_->pointer->signal_drag_update().connect([this](double, double) { onPointerUpdate(); });
  p_->pointer->signal_drag_end().connect([this](double, double) { onPointerEnd(); });
  // A cancelled sequence must end neither as a tap nor as a click, so onPointerEnd() finds the
  // flag already cleared.
  p_->pointer->signal_cancel().connect([this](GdkEventSequence*) { pointerDown_ = false; });

  // Every window inside the floating window asks for the pointer (the frame's are the windows of
  // its control layers): a press over a window that does not is delivered to the first window
  // around it that does, which is this overlay's, and the window's gesture never sees it (the
  // empty cells of the controls, the grip, the top row beside close).
  const auto pointerEvents = Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                             Gdk::BUTTON_MOTION_MASK | Gdk::TOUCH_MASK;
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&p_->window, &p_->video, &p_->frame}) w->add_events(pointerEvents);
  // The shadow draws on its overlay's window, which lets presses through: a window of its own
  // would take the presses beside the floating window from the page beneath.
  gtk_widget_set_has_window(GTK_WIDGET(p_->shadow.gobj()), FALSE);
  // Later overlays lie on top: the shadow is lowest, then the backdrop, then the video window.
  add_overlay(p_->shadow);
  set_overlay_pass_through(p_->shadow, true);
  add_overlay(p_->backdrop);
  add_overlay(p_->window);
  // Runs before the overlay's default placement, which would position children by alignment and
  // margins.
  signal_get_child_position().connect([this](Gtk::Widget* child, Gdk::Rectangle& a) { return childPosition(child, a); },
                                      false);
  // show_all() first makes the inner widgets visible, then the three outer ones are hidden and
  // locked. A later show_all() from a parent cannot reveal an idle window; relayout() does that
  // explicitly.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&p_->shadow, &p_->backdrop, &p_->window}) {
    w->show_all();
    w->set_no_show_all(true);
    w->hide();
  }
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&p_->floatControls, &p_->expandedTop, &p_->expandedBar})
    w->set_no_show_all(true);
  return *p_;
}

// Covers the buttons whose icon never depends on the playback state. refreshControls() looks after
// play, mute and neighbour.
void PipVideoOverlay::labelFixedButtons() {
  for (auto [b, iconName, size, label] :
       {std::tuple{&p_->close, "window-close-symbolic", 20, PipText::close},
        std::tuple{&p_->fullscreen, "view-fullscreen-symbolic", 22, PipText::fullscreen},
        std::tuple{&p_->back5, "media-seek-backward-symbolic", 22, PipText::backFive},
        std::tuple{&p_->xClose, "window-close-symbolic", 22, PipText::close},
        std::tuple{&p_->xFloat, "view-restore-symbolic", 22, PipText::pictureInPicture}})
    icon(*b, iconName, size, label);
}

// These accessors build the widgets when needed, so asking for one has that effect even without a
// video.
Gtk::Widget& PipVideoOverlay::window() { return parts().window; }
Gtk::Button& PipVideoOverlay::closeButton() { return parts().close; }
Gtk::Button& PipVideoOverlay::muteButton() { return parts().mute; }
Gtk::Button& PipVideoOverlay::fullscreenButton() { return parts().fullscreen; }
Gtk::Button& PipVideoOverlay::playButton() { return parts().play; }
Gtk::Button& PipVideoOverlay::backFiveButton() { return parts().back5; }
Gtk::Button& PipVideoOverlay::neighborButton() { return parts().neighbor; }
Gtk::Button& PipVideoOverlay::floatButton() { return parts().xFloat; }
Gtk::Button& PipVideoOverlay::expandedPlayButton() { return parts().xPlay; }
Gtk::Label& PipVideoOverlay::positionClock() { return parts().xPosition; }
Gtk::Label& PipVideoOverlay::durationClock() { return parts().xDuration; }

// The timer and the tick call back into this object, so both are stopped before it goes.
PipVideoOverlay::~PipVideoOverlay() {
  hideTimer_.cancel();
  removeTickCallback(*this, tick_);
  // The session and its video live on; only this window's hold on the screen ends.
  unbind(true);
}

PipVideoNotifier& PipVideoOverlay::notifier() { return platform::state::notifierOf(appProviderContainer(), pipVideoProvider); }

const std::optional<PipSession>& PipVideoOverlay::session() { return appProviderContainer().read(pipVideoProvider); }

// A bound controller is not enough: until placeIntro() has set animFrom_ there is no place to show
// the window at.
bool PipVideoOverlay::showing() const { return controller_ && animFrom_.has_value() && p_ && p_->window.get_visible(); }

PipSize PipVideoOverlay::bounds() const {
  return {static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())};
}

// The window has no system safe area here: the margin alone.
PipInsets PipVideoOverlay::insets() const { return {kInset, kInset, kInset, kInset}; }

// The user's scale applied to the thumbnail size, then fitted to the overlay. The result can thus
// be smaller than scale_ suggests; fitSettledToThumb() writes the real ratio back.
PipSize PipVideoOverlay::windowSize() const { return pipFitInBounds(pipScaledSize(thumbSize_, scale_), bounds(), insets()); }

// The one answer to where the window is now. A running motion comes first, then the resting place,
// then the target; with none of them set it is the whole overlay.
PipRect PipVideoOverlay::displayedRect() const {
  if (animating_ && animFrom_ && animTo_) return pipLerpRect(*animFrom_, *animTo_, pipEaseOutCubic(motion_));
  if (settled_) return *settled_;
  if (animTo_) return *animTo_;
  const PipSize b = bounds();
  return {0, 0, b.width, b.height};
}

double PipVideoOverlay::cornerRadius() const {
  if (expandedShown()) return 0;
  // Nearly full width counts as full: in an overlay 1000 wide, a window of 920 or more gets square
  // corners.
  return displayedRect().width >= 0.92 * bounds().width ? 0 : 16;
}

// The button offers the next clip unless the user last stepped back. After going from clip 2 to
// clip 1 it offers clip 0; at clip 0 there is no previous one, so it turns to next again.
std::optional<PipVideoOverlay::Neighbor> PipVideoOverlay::offeredNeighbor() const {
  const auto& s = appProviderContainer().read(pipVideoProvider);
  if (!s) return std::nullopt;
  if (preferPrevious_ && s->hasPrevious()) return Neighbor::previous;
  if (s->hasNext()) return Neighbor::next;
  if (s->hasPrevious()) return Neighbor::previous;
  return std::nullopt;
}

// ---- binding -------------------------------------------------------------------------------

void PipVideoOverlay::onSession(const std::optional<PipSession>& next) {
  // No session: the screen hold is released and the state reset before relayout(), which then
  // finds no controller and hides everything.
  if (!next) {
    unbind(true);
    hideTimer_.cancel();
    animating_ = false;
    expanded_ = barrier_ = false;
    setControlsVisible(false);
    relayout();
    return;
  }
  bind(*next);
}

void PipVideoOverlay::bind(const PipSession& session) {
  parts();
  // A session change that keeps the controller, such as a different flag, must not restart the
  // window's motion or drop its place.
  if (session.controller == controller_) return;
  // Read before unbind() clears controller_. It tells a swap in a placed window from a fresh
  // start.
  const bool wasShowing = controller_ && settled_.has_value();
  // The screen hold is left alone between two videos; syncKeepScreenOn() below sets it for the new
  // one.
  unbind(false);
  controller_ = session.controller;
  controllerChanges_ = controller_->addListener([this] {
    // A paused seek brings its frame with the change; playing needs the frame ticks.
    p_->video.queue_draw();
    // onTick() drops its callback while a video is paused, so a start from anywhere has to bring
    // it back.
    if (controller_ && controller_->playing()) ensureTicks();
    onVideoTick();
    refreshControls();
  });
  muted_ = session.muted;
  thumbSize_ = session.thumbSize;
  controller_->setVolume(muted_ ? 0.0 : 1.0);
  if (wasShowing) {
    // A neighbour clip, or a new video from the gallery while the window is up: in place.
    fitSettledToThumb();
    controller_->play();
    syncKeepScreenOn();
    showControls();
  } else {
    scale_ = 1;
    preferPrevious_ = expanded_ = barrier_ = false;
    setControlsVisible(false);
    floatOffset_.reset();
    settled_.reset();
    animFrom_.reset();
    animTo_.reset();
    // Set before there is a rectangle to move between; this keeps drags, taps and the controls out
    // until the intro has run.
    animating_ = true;
    motion_ = 0;
    motionStart_ = 0;
    // The gallery's video keeps its position and its playing or paused state.
    if (!placeIntro()) {
      auto* self = this;
      std::weak_ptr<void> alive = life_.token();
      VideoController* bound = controller_;
      platform::state::addPostFrameCallback(
          [self, bound] {
            // By then another video may be bound, or this one already placed. The token check
            // covers an overlay that was destroyed meanwhile.
            if (self->controller_ != bound || self->animFrom_) return;
            if (self->placeIntro()) self->ensureTicks();
          },
          [alive] { return !alive.expired(); });
    } else {
      ensureTicks();
    }
    syncKeepScreenOn();
  }
  ensureTicks();
  refreshControls();
  relayout();
}

// Cancelling the listener first means no change from the old controller arrives after the pointer
// is cleared. The exists() check avoids asking for a notifier the container does not hold, as may
// happen at shutdown.
void PipVideoOverlay::unbind(bool releaseScreen) {
  controllerChanges_.cancel();
  controller_ = nullptr;
  if (releaseScreen && appProviderContainer().exists(pipVideoProvider)) notifier().setKeepScreenOn(false);
}

bool PipVideoOverlay::placeIntro() {
  const PipSize b = bounds();
  // Less than 8 px on a side is taken as not laid out yet; the caller then retries.
  if (std::min(b.width, b.height) < 8) return false;
  const auto& s = session();
  if (!s) return false;
  int ox = 0, oy = 0;
  // The source rectangle is relative to the toplevel, so the overlay's origin is subtracted. With
  // the overlay 40 px down, a source at y 240 starts at y 200 here.
  if (auto* top = get_toplevel(); top && top != this) translate_coordinates(*top, 0, 0, ox, oy);
  animFrom_ = PipRect{s->sourceRect.x - ox, s->sourceRect.y - oy, s->sourceRect.width, s->sourceRect.height};
  const PipSize size = windowSize();
  // Centred, then kept inside the margins. A 320 by 180 window in 1000 by 700 lands at 340, 260.
  const PipOffset at = pipClampOffset(b, {(b.width - size.width) / 2, (b.height - size.height) / 2}, insets(), size);
  animTo_ = PipRect{at.x, at.y, size.width, size.height};
  floatOffset_ = at;
  motion_ = 0;
  motionStart_ = 0;
  animating_ = true;
  relayout();
  return true;
}

// Gives a placed window the new video's shape while keeping its top-left corner as far as the
// bounds allow. Without a resting place or a usable thumbnail size it changes nothing.
void PipVideoOverlay::fitSettledToThumb() {
  if (!settled_ || thumbSize_.width <= 0 || thumbSize_.height <= 0) return;
  const PipSize size = windowSize();
  const PipOffset at = pipClampOffset(bounds(), settled_->topLeft(), insets(), size);
  if (expanded_) {
    // The expanded view keeps the whole window; the floating place is kept for the way back.
    floatOffset_ = pipClampOffset(bounds(), floatOffset_.value_or(at), insets(), size);
  } else {
    settled_ = animTo_ = PipRect{at.x, at.y, size.width, size.height};
    floatOffset_ = at;
  }
  // The scale is taken back from the fitted size. If a thumbnail 200 wide at scale 2 had to be
  // fitted to 300, the scale becomes 1.5, and the next size starts from what is really shown.
  scale_ = std::clamp(size.width / thumbSize_.width, 1.0, 2.5);
}

// ---- motion --------------------------------------------------------------------------------

void PipVideoOverlay::animateTo(PipRect target) {
  // Starts from settled_, so a caller interrupting a motion must first store the displayed
  // rectangle there, as goFull() and goFloat() do; otherwise the window would jump.
  const PipRect from = settled_ ? *settled_ : animTo_ ? *animTo_ : target;
  animFrom_ = from;
  animTo_ = target;
  animating_ = true;
  setControlsVisible(false);
  motion_ = 0;
  // Zero means not started: the first tick stamps the time, so a wait before that frame does not
  // eat into the motion.
  motionStart_ = 0;
  ensureTicks();
  relayout();
}

void PipVideoOverlay::goFull() {
  const PipRect shown = displayedRect();
  // Remembered for goFloat(), which brings the window back to this corner.
  floatOffset_ = shown.topLeft();
  expanded_ = barrier_ = true;
  hideTimer_.cancel();
  settled_ = shown;
  const PipSize b = bounds();
  animateTo({0, 0, b.width, b.height});
}

void PipVideoOverlay::goFloat() {
  const PipSize size = windowSize();
  const PipSize b = bounds();
  // Clamped again, because the overlay may have been resized or the clip changed while expanded.
  // Without a remembered place the window goes to the centre.
  const PipOffset at =
      pipClampOffset(b, floatOffset_.value_or(PipOffset{(b.width - size.width) / 2, (b.height - size.height) / 2}),
                     insets(), size);
  expanded_ = false;
  settled_ = displayedRect();
  // The backdrop stays while the window shrinks back.
  animateTo({at.x, at.y, size.width, size.height});
}

void PipVideoOverlay::ensureTicks() {
  // At most one callback: a non-zero tick_ means it is already running, so callers may ask freely.
  if (tick_) return;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onTick(clock); });
}

bool PipVideoOverlay::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  // Never a video the session no longer holds (its change may still be on its way here).
  if (controller_ && (!session() || session()->controller != controller_)) unbind(false);
  if (animating_ && animFrom_ && animTo_) {
    if (motionStart_ == 0) motionStart_ = now;
    // Frame times are in microseconds, hence the factor 1000. Progress is linear here and stops at
    // 1; the easing is applied in displayedRect().
    motion_ = std::min(1.0, static_cast<double>(now - motionStart_) / (kMotionMs * 1000.0));
    if (motion_ >= 1) {
      settled_ = animTo_;
      animating_ = false;
      // The backdrop goes once the window has finished shrinking; after expanding it stays.
      if (!expanded_) barrier_ = false;
      refreshControls();
    }
    relayout();
  }
  // The controls' fade.
  const double target = controlsVisible_ && !animating_ ? 1.0 : 0.0;
  if (controlsOpacity_ != target) {
    if (fadeStart_ == 0) fadeStart_ = now;
    const double step = static_cast<double>(now - fadeStart_) / (kControlsFadeMs * 1000.0);
    fadeStart_ = now;
    // Each frame moves the opacity by its share of the fade time, from wherever it is, so
    // reversing halfway does not jump.
    controlsOpacity_ = target > controlsOpacity_ ? std::min(target, controlsOpacity_ + step)
                                                 : std::max(target, controlsOpacity_ - step);
    p_->floatControls.set_opacity(controlsOpacity_);
    // At zero opacity the layer is hidden as well, so that it takes no presses while invisible.
    p_->floatControls.set_visible(controlsOpacity_ > 0 && !expandedShown());
    p_->video.queue_draw();
  } else {
    fadeStart_ = 0;
  }
  if (controller_) {
    if (controller_->pullFrame()) p_->video.queue_draw();
    // Checked on each tick, since the playing position moves on without the controller necessarily
    // reporting a change.
    onVideoTick();
    if (expandedShown()) refreshControls();
  }
  // A paused video needs no frames: the ticks stop until it plays, moves or fades again.
  const bool keep = (controller_ && controller_->playing()) || animating_ || controlsOpacity_ != target;
  // Returning false removes the callback, and its id must be forgotten with it, or ensureTicks()
  // would think one is still running.
  if (!keep) tick_ = 0;
  return keep;
}

// ---- controls ------------------------------------------------------------------------------

void PipVideoOverlay::setControlsVisible(bool on) {
  if (!p_) return;
  controlsVisible_ = on;
  if (on && !animating_) p_->floatControls.set_visible(!expandedShown());
  ensureTicks();
  p_->video.queue_draw();
}

void PipVideoOverlay::showControls() {
  // Each call restarts the countdown, so the controls stay while the user keeps pressing buttons.
  hideTimer_.cancel();
  setControlsVisible(true);
  if (expanded_) return;
  hideTimer_ = platform::Timer::once(std::chrono::milliseconds(kControlsHideMs), [this] {
    // The view may have been expanded since the timer was set, so this is asked again when it
    // fires.
    if (!expanded_) hideControls();
  });
}

void PipVideoOverlay::hideControls() {
  hideTimer_.cancel();
  setControlsVisible(false);
}

void PipVideoOverlay::tapWindow() {
  // Taps during a motion are dropped, and the expanded view has no controls that toggle.
  if (animating_ || expandedShown()) return;
  if (controlsVisible_) hideControls();
  else showControls();
}

void PipVideoOverlay::togglePlay() {
  if (!controller_ || !controller_->initialized()) return;
  if (controller_->playing()) controller_->pause();
  else controller_->play();
  syncKeepScreenOn();
  refreshControls();
}

void PipVideoOverlay::toggleMute() {
  if (!controller_) return;
  muted_ = !muted_;
  // Mute works through the volume, and muted_ is the overlay's own record; playClip() passes it on
  // so the next clip starts the same way.
  controller_->setVolume(muted_ ? 0.0 : 1.0);
  refreshControls();
}

void PipVideoOverlay::backFive() {
  if (!controller_ || !controller_->initialized()) return;
  controller_->seek(pipSeekBack(controller_->positionMs()));
}

void PipVideoOverlay::syncKeepScreenOn() {
  // The screen is held on while a ready video plays. This is called again after each play or pause
  // made here.
  notifier().setKeepScreenOn(controller_ && controller_->initialized() && controller_->playing());
}

void PipVideoOverlay::onVideoTick() {
  if (!controller_) return;
  const std::int64_t d = controller_->durationMs();
  // The end: paused on the first frame, the window stays open; no step to the next clip.
  const bool atEnd = d > 0 && controller_->positionMs() >= d - 250;
  // The pause and the seek notify, and come back here: at the end-of-stream message `ended()`
  // holds until the seek, so without the guard the pause would recurse without end.
  if (rewinding_ || !((controller_->playing() && atEnd) || controller_->ended())) return;
  rewinding_ = true;
  controller_->pause();
  controller_->seek(0);
  rewinding_ = false;
  syncKeepScreenOn();
  if (!expanded_) showControls();
}

void PipVideoOverlay::onNeighbor() {
  const auto neighbor = offeredNeighbor();
  const auto& s = session();
  if (!neighbor || !s) return;
  // Stored before the load, so the button keeps offering the chosen direction when the clip
  // arrives.
  preferPrevious_ = *neighbor == Neighbor::previous;
  refreshControls();
  showControls();
  // Detached: the load runs on by itself, and the current video keeps playing until the
  // replacement is in the session.
  playClip(*neighbor == Neighbor::previous ? s->index - 1 : s->index + 1).detach();
}

platform::Task<void> PipVideoOverlay::playClip(int target) {
  const auto& s = session();
  // One load at a time: further requests are dropped, not queued. An index outside the list ends
  // here as well.
  if (switching_ || !s || target < 0 || target >= static_cast<int>(s->clips.size())) co_return;
  switching_ = true;
  // Copied, because the session behind the reference may change or end while the load is awaited.
  const PipVideoClip clip = s->clips[static_cast<std::size_t>(target)];
  std::unique_ptr<VideoController> next;
  try {
    auto load = loadPipClip(clip);
    next = co_await platform::guarded(life_, std::move(load));
  } catch (const platform::OwnerGone&) {
    // The overlay is gone, so its members, switching_ included, must not be touched.
    throw;
  } catch (...) {
    // The current clip plays on; the failure goes to the app's error handling.
    switching_ = false;
    throw;
  }
  switching_ = false;
  if (!session()) co_return;  // ended meanwhile: the new video goes with this frame
  // The new controller knows nothing of the mute state, and it is set before the session hands the
  // video over.
  next->setVolume(muted_ ? 0.0 : 1.0);
  const PipSize b = bounds();
  const PipSize thumb = pipThumbSizeFor(clip.media, next->videoWidth(), next->videoHeight(),
                                        appProviderContainer().read(compactChatMediaThumbnailsProvider),
                                        std::min(b.width, b.height));
  // The session takes ownership; its change then reaches bind(), which sees a placed window and
  // swaps the video in place.
  notifier().replace(std::move(next), target, muted_, thumb);
}

void PipVideoOverlay::refreshControls() {
  // Can be reached before the widgets exist. It is also called for each frame of the expanded
  // view, which is why icon() skips what is already shown.
  if (!p_) return;
  const bool playing = controller_ && controller_->playing();
  icon(p_->mute, muted_ ? "audio-volume-muted-symbolic" : "audio-volume-high-symbolic", 22,
       muted_ ? PipText::unmute : PipText::mute);
  icon(p_->play, playing ? "media-playback-pause-symbolic" : "media-playback-start-symbolic", 32,
       playing ? PipText::pause : PipText::play);
  icon(p_->xPlay, playing ? "media-playback-pause-symbolic" : "media-playback-start-symbolic", 22,
       playing ? PipText::pause : PipText::play);
  icon(p_->xMute, muted_ ? "audio-volume-muted-symbolic" : "audio-volume-high-symbolic", 22,
       muted_ ? PipText::unmute : PipText::mute);
  const auto neighbor = offeredNeighbor();
  // Not hide(): the button then keeps its cell in the grid, so back 5 does not move when there is
  // no neighbour.
  p_->neighbor.set_child_visible(neighbor.has_value());
  if (neighbor == Neighbor::previous) icon(p_->neighbor, "media-skip-backward-symbolic", 22, PipText::previous);
  else if (neighbor) icon(p_->neighbor, "media-skip-forward-symbolic", 22, PipText::next);
  if (controller_) {
    // A negative duration shows as zero, and so does the position. The position is held inside the
    // duration, so the clock cannot run past the end.
    const std::int64_t d = std::max<std::int64_t>(0, controller_->durationMs());
    const std::int64_t p = d > 0 ? std::clamp<std::int64_t>(controller_->positionMs(), 0, d) : 0;
    p_->xPosition.set_text(formatPlaybackTime(p));
    p_->xDuration.set_text(formatPlaybackTime(d));
    p_->xTrack.queue_draw();
  }
}

void PipVideoOverlay::seekTrackAt(double x) {
  const double w = p_->xTrack.get_allocated_width();
  if (!controller_ || w <= 0) return;
  const std::int64_t d = controller_->durationMs();
  if (d <= 0) return;
  // On a track 200 wide, x 50 in a 60,000 ms video seeks to 15,000. Dragging beyond either end
  // stays at the start or the end.
  controller_->seek(static_cast<std::int64_t>(std::llround(d * std::clamp(x / w, 0.0, 1.0))));
}

// ---- drag and resize -----------------------------------------------------------------------

void PipVideoOverlay::dragBy(double dx, double dy) {
  if (animating_ || expanded_) return;
  const PipRect r = settled_ ? *settled_ : displayedRect();
  // The size is kept and the offset clamped, so the window stops at the margins. animTo_ and
  // floatOffset_ follow, which keeps later motions starting from the same place.
  const PipOffset at = pipClampOffset(bounds(), {r.x + dx, r.y + dy}, insets(), r.size());
  settled_ = animTo_ = PipRect{at.x, at.y, r.width, r.height};
  floatOffset_ = at;
  relayout();
}

void PipVideoOverlay::resizeBy(double dx, double dy) {
  if (animating_ || expanded_) return;
  const PipRect r = settled_ ? *settled_ : displayedRect();
  const PipRect next = pipResizeRect(bounds(), r, insets(), thumbSize_, dx, dy);
  // A window 320 wide from a thumbnail of 200 stores scale 1.6. windowSize() uses it for the next
  // clip and for the way back from the expanded view.
  scale_ = thumbSize_.width > 0 ? std::clamp(next.width / thumbSize_.width, 1.0, 2.5) : 1.0;
  settled_ = animTo_ = next;
  floatOffset_ = next.topLeft();
  relayout();
}

// The floating window takes every press itself (before its buttons, which would claim it): a
// move drags or resizes, a still press on a button clicks it, anywhere else it is a tap. The
// expanded view leaves its buttons and seek track their own presses.
void PipVideoOverlay::onPointerBegin(double x, double y) {
  pointerDown_ = false;
  if (expanded_) {
    // Denying the sequence lets the press reach the buttons and the track's own gesture.
    p_->pointer->set_state(Gtk::EVENT_SEQUENCE_DENIED);
    return;
  }
  pointerDown_ = true;
  pointerMoved_ = false;
  const double w = p_->window.get_allocated_width(), h = p_->window.get_allocated_height();
  // The grip is the bottom-right square, and it works while the controls are visible; otherwise
  // the same corner drags.
  pointerResizes_ = controlsVisible_ && x >= w - kGrip && y >= h - kGrip;
  const GdkEvent* e = p_->pointer->get_last_event(p_->pointer->get_current_sequence());
  // The button is remembered now because claiming the sequence takes the press away from it;
  // onPointerEnd() clicks it by hand.
  pressedButton_ = e ? buttonAt(gtk_get_event_widget(const_cast<GdkEvent*>(e)), GTK_WIDGET(p_->window.gobj())) : nullptr;
  double rx = 0, ry = 0;
  // Root coordinates, since the window moves under the pointer: positions relative to it would
  // shift with each drag step.
  if (e && gdk_event_get_root_coords(e, &rx, &ry)) {
    lastRootX_ = rx;
    lastRootY_ = ry;
  }
  p_->pointer->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
}

void PipVideoOverlay::onPointerUpdate() {
  if (!pointerDown_) return;
  const GdkEvent* e = p_->pointer->get_last_event(p_->pointer->get_current_sequence());
  double rx = 0, ry = 0;
  if (!e || !gdk_event_get_root_coords(e, &rx, &ry)) return;
  const double dx = rx - lastRootX_, dy = ry - lastRootY_;
  if (dx == 0 && dy == 0) return;
  // The last point is not updated below the 3 px threshold, so a slow drag adds up from the press:
  // steps of 2 and 2 px in one direction start it at 4. Once moving, smaller steps count too.
  if (!pointerMoved_ && std::hypot(dx, dy) < 3) return;
  pointerMoved_ = true;
  lastRootX_ = rx;
  lastRootY_ = ry;
  if (pointerResizes_) resizeBy(dx, dy);
  else dragBy(dx, dy);
}

void PipVideoOverlay::onPointerEnd() {
  if (!pointerDown_) return;
  pointerDown_ = false;
  // Any real move rules out a click, even if the pointer returns to where it started.
  if (pointerMoved_) return;
  if (pressedButton_) gtk_button_clicked(pressedButton_);
  else tapWindow();
}

// ---- layout and painting -------------------------------------------------------------------

void PipVideoOverlay::relayout() {
  if (!p_) return;
  const bool bound = controller_ && animFrom_.has_value() && session();
  p_->window.set_visible(bound);
  p_->shadow.set_visible(bound && !expandedShown());
  p_->backdrop.set_visible(bound && barrier_);
  const bool full = expandedShown();
  p_->expandedTop.set_visible(bound && full);
  p_->expandedBar.set_visible(bound && full);
  if (full) p_->floatControls.hide();
  queue_resize();
  p_->video.queue_draw();
  p_->shadow.queue_draw();
}

bool PipVideoOverlay::childPosition(Gtk::Widget* child, Gdk::Rectangle& a) {
  if (!p_) return false;
  const PipSize b = bounds();
  if (child == &p_->backdrop) {
    a = Gdk::Rectangle(0, 0, static_cast<int>(b.width), static_cast<int>(b.height));
    return true;
  }
  const PipRect r = displayedRect();
  if (child == &p_->window) {
    // At least 1 px each way, so an extreme rectangle never asks for an empty allocation.
    a = Gdk::Rectangle(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                       std::max(1, static_cast<int>(std::lround(r.width))), std::max(1, static_cast<int>(std::lround(r.height))));
    return true;
  }
  if (child == &p_->shadow) {
    // Larger than the window by kShadow on each side and moved 4 px down, so the shadow falls
    // below it.
    a = Gdk::Rectangle(static_cast<int>(r.x - kShadow), static_cast<int>(r.y - kShadow + 4),
                       std::max(1, static_cast<int>(r.width + 2 * kShadow)), std::max(1, static_cast<int>(r.height + 2 * kShadow)));
    return true;
  }
  // Any other child gets the overlay's default placement.
  return false;
}

}  // namespace vantrel
