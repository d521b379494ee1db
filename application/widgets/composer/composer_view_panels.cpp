/*
 * Decides what fills the space around the composer's input row: the keyboard, a picker, or a
 * gallery panel. Handlers set panel_ and ask for a refresh; refreshPickers and
 * refreshGalleryPanels then compare panel_ and the layout with the widgets that exist, and build,
 * keep or drop them. Widgets go either into accessory_, which stands in the keyboard's place, or
 * into panels_ above the row. The second half turns field taps into keyboard actions, through the
 * built-in keyboard's bridge or through slot_, which is driven by one tick per frame. Deferred
 * steps check the life_ token, because the composer may be gone when they run.
 */
#include "application/widgets/composer/composer_view.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "application/core/chat/composer/composer_keyboard_slot.h"
#include "application/core/data/state_inputs.h"
#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/keyboard/vantrel_composer_bridge.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/session/offline_state.h"
#include "application/widgets/composer/composer_recent_gallery_card.h"
#include "application/widgets/emoji/emoji_picker_panel.h"
#include "application/widgets/gallery/ut_composer_recent_gallery_flyout.h"
#include "application/widgets/gallery/ut_gallery_picker_panel.h"
#include "application/widgets/media/gallery_picker_panel.h"
#include "application/widgets/stickers/sticker_picker_panel.h"

namespace vantrel {

namespace {

// Panel::gallery belongs to this set although refreshGalleryPanels packs it into panels_ and not
// into the keyboard's zone.
bool keyboardReplacing(ComposerView::Panel p) {
  using P = ComposerView::Panel;
  return p == P::stickers || p == P::emoji || p == P::recentGallery || p == P::gallery;
}


}  // namespace

bool ComposerView::inUbuntuTouchSession() const { return isUbuntuTouchSession(); }

// While a panel stands in the keyboard's place the keyboard host shows no keyboard of its own.
void ComposerView::setInAppKeyboardReplaced(bool replaced) {
  // Callers on the desktop need no check of their own: there the flag is never written.
  if (!inUbuntuTouchSession()) return;
  try {
    platform::state::notifierOf(container_, inAppComposerReplacesKeyboardProvider).setReplaces(replaced);
  } catch (const std::exception& e) {
    g_debug("Composer: keyboard flag not set: %s", e.what());  // the container is going away
  }
}

// Reads panel_, so it has to run after panel_ has changed: recentGallery gives true, none gives
// false.
void ComposerView::syncInAppKeyboardReplacedWithPanel() { setInAppKeyboardReplaced(keyboardReplacing(panel_)); }

// refreshPickers works out the same condition for its inApp. The two must agree, or the flyout and
// the pickers would end up in different hosts.
bool ComposerView::usesInAppAccessory() const { return usesVantrelInAppKeyboard() && !expandedLayout(); }

void ComposerView::toggleEmojiPanel() {
  if (!expandedLayout()) {
    // The compact layout has no emoji button of its own: only the built-in keyboard's key.
    if (!usesInAppAccessory()) return;
    // A second press gives the keyboard back instead of just closing the drawer.
    if (panel_ == Panel::emoji) closeInAppAccessoryToKeyboard();
    else openInAppAccessory(Panel::emoji);
    return;
  }
  togglePanel(Panel::emoji);
}

// With the built-in keyboard in the compact layout the panel trades places with the keyboard;
// elsewhere it is an ordinary toggle that leaves the focus alone here.
void ComposerView::toggleStickerPanel() {
  if (!usesInAppAccessory()) {
    togglePanel(Panel::stickers);
    return;
  }
  if (panel_ == Panel::stickers) closeInAppAccessoryToKeyboard();
  else openInAppAccessory(Panel::stickers);
}

// Only opens, never closes, and only from a focused field: without focus there is no typing to
// continue from.
void ComposerView::openInAppEmojiAccessory() {
  if (usesInAppAccessory() && field_.textView().is_focus()) openInAppAccessory(Panel::emoji);
}

// The drawer stands where the keyboard was: the field lets go of the focus (the keyboard goes
// down with it); the text buffer keeps the cursor where the emoji will go.
void ComposerView::openInAppAccessory(Panel p) {
  // The flag goes up before the keyboard is dismissed and the focus dropped, so whatever reacts to
  // either already finds it set. During those two steps panel_ still holds the former panel.
  setInAppKeyboardReplaced(true);
  VantrelComposerBridge::requestDismissKeyboardHost();
  // In GTK the focus belongs to the window, so the top-level has to drop it; the check leaves
  // another widget's focus alone.
  if (field_.textView().is_focus())
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
  panel_ = p;
  refreshPanels();
}

// The reverse of openInAppAccessory. The flag and the drawer are cleared before the focus is asked
// for, so the keyboard that comes with the focus finds its place free.
void ComposerView::closeInAppAccessoryToKeyboard() {
  setInAppKeyboardReplaced(false);
  panel_ = Panel::none;
  refreshPanels();
  field_.requestFocus();
}

// Edits the buffer directly, because the field has no focus while the drawer is open. A selection
// goes as a whole; otherwise the text before the cursor does, and at the start of the buffer
// nothing happens.
void ComposerView::deleteBackward() {
  auto buffer = field_.textView().get_buffer();
  if (buffer->get_has_selection()) {
    buffer->erase_selection(true, true);
    return;
  }
  auto cursor = buffer->get_iter_at_mark(buffer->get_insert());
  // backspace() follows the text's own cursor rules, so a letter with combining accents is handled
  // as the Backspace key would. The two true arguments mark the edit as the user's, which leaves
  // read-only text untouched.
  if (!cursor.is_start()) buffer->backspace(cursor, true, true);
}

// Can be called as often as needed: a picker that still fits panel_ and its host is kept, along
// with its state. In the compact layout without the built-in keyboard neither picker is wanted.
void ComposerView::refreshPickers() {
  const bool expanded = expandedLayout(), inApp = !expanded && usesVantrelInAppKeyboard();
  const bool wantEmoji = (expanded || inApp) && panel_ == Panel::emoji;
  const bool wantStickers = (expanded || inApp) && panel_ == Panel::stickers;
  // A picker made for the other place goes; the new one is made below.
  if (pickersInAccessory_ != inApp) {
    // A picker cannot simply be moved between hosts, since its callbacks and its constructor took
    // inApp as it was. Going from the expanded to the compact layout with emoji open thus destroys
    // the one in panels_ and builds another in accessory_ within this same call.
    emojiPanel_.reset();
    stickerPanel_.reset();
    pickersInAccessory_ = inApp;
  }
  if (!wantEmoji && emojiPanel_) emojiPanel_.reset();
  if (!wantStickers && stickerPanel_) stickerPanel_.reset();
  Gtk::Box& host = inApp ? accessory_ : panels_;
  if (wantEmoji && !emojiPanel_) {
    // Above the row a pick is dropped while the app cannot send.
    EmojiPickerActions actions{.pick = [this, inApp](const AnimatedEmojiRef& e) {
      // cannotSendProvider is read at every pick, as it can change while the picker stays open.
      // inApp is the value from construction, which stays right because a change of it rebuilds
      // the picker.
      if (!inApp && container_.read(cannotSendProvider)) return;
      insertEmoji(e);
    }};
    if (inApp) {
      // In the keyboard's place no other key is on hand to delete text or bring the keyboard back,
      // so the picker gets both.
      actions.keyboard = [this] { closeInAppAccessoryToKeyboard(); };
      actions.backspace = [this] { deleteBackward(); };
    }
    emojiPanel_ = std::make_unique<EmojiPickerPanel>(container_, std::move(actions), inApp);
    // Follows the construction directly, so the panel has the keyboard's look before it is packed.
    applyEmojiKeyboardLook();
    host.pack_start(*emojiPanel_, inApp ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    host.reorder_child(*emojiPanel_, 0);
  }
  if (wantStickers && !stickerPanel_) {
    // Above the row a pick is dropped and the effect toggle is left out while the app cannot
    // send; in the keyboard's place both picks always go to the chat (its outbox keeps them).
    StickerPickerActions actions{.pick = [this, inApp](const StickerRef& s) {
      if (!inApp && container_.read(cannotSendProvider)) return;
      sendSticker(s);
    }};
    // Read once, when the picker is built, while the plain pick above reads it each time.
    if (inApp || !container_.read(cannotSendProvider)) {
      actions.pickWithEffect = [this](const StickerRef& s) { sendStickerWithEffect(s); };
    }
    stickerPanel_ = std::make_unique<StickerPickerPanel>(container_, std::move(actions), inApp);
    host.pack_start(*stickerPanel_, inApp ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    host.reorder_child(*stickerPanel_, 0);
  }
  // Must come before the zone is worked out, because it creates or retires flyout_ and sets
  // flyoutInAccessory_.
  refreshGalleryPanels();
  // The zone takes the keyboard's height while it holds a picker or the recent gallery.
  const bool zone = inApp && (emojiPanel_ || stickerPanel_ || (flyout_ && flyoutInAccessory_));
  if (zone) {
    int width = 0, height = 0;
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->get_size(width, height);
    // The cast cuts off the fraction, so 291.8 becomes 291. Without a top-level window the height
    // passed in is 0.
    const int room = static_cast<int>(resolveComposerAccessoryHeight(height));
    // The -1 leaves the width to the layout; only the height is fixed.
    accessory_.set_size_request(-1, room);
    if (flyout_ && flyoutInAccessory_) flyout_->setMaxHeight(room);
    if (emojiPanel_) emojiPanel_->show();
    if (stickerPanel_) stickerPanel_->show();
    if (flyout_) flyout_->show();
  }
  // Hiding the empty zone matters because its last size request stays set and would keep a gap
  // below the row.
  accessory_.set_visible(zone);
}

// Does nothing without an emoji picker, so it can be called whenever a keyboard preference
// changes.
void ComposerView::applyEmojiKeyboardLook() {
  if (!emojiPanel_) return;
  emojiPanel_->setKeyboardLook(container_.read(inAppKeyboardAppearanceProvider), container_.read(inAppKeyboardSizeProvider),
                               container_.read(inAppKeyboardBorderSettingsProvider));
}

// Takes the widget out of the tree at once but frees it in a later idle turn, since the click that
// closes a panel may come from that panel and its handler is still running. The idle callback
// holds only the raw pointer, so the widget is freed even if the composer goes first. Null is
// accepted.
void ComposerView::retire(std::unique_ptr<Gtk::Widget> widget) {
  if (!widget) return;
  if (auto* parent = widget->get_parent()) parent->remove(*widget);
  widget->hide();
  Glib::signal_idle().connect_once([raw = widget.release()] { delete raw; });
}

void ComposerView::refreshGalleryPanels() {
  const bool inApp = usesInAppAccessory();
  // The flyout has two homes: the keyboard's zone, or a card above the row in a phone session.
  // Elsewhere recentGallery shows nothing here.
  const bool wantFlyout = panel_ == Panel::recentGallery && (inApp || inUbuntuTouchSession());
  if (flyout_ && (!wantFlyout || flyoutInAccessory_ != inApp)) {
    // The flyout leaves its parent before the card is retired, because the card was built around a
    // reference to it. In the keyboard's zone there is no card, and retire() takes the null.
    retire(std::move(flyout_));
    retire(std::move(card_));
  }
  if (wantFlyout && !flyout_) {
    const std::weak_ptr<void> alive = life_.token();
    UtRecentGalleryFlyoutConfig config;
    // The picks outlive the flyout (its first send closes the panel); they reach the composer
    // only while it is there.
    config.sendInBackground = [this, alive](UtGalleryItem item, std::function<void()> onQueued,
                                            bool closePanels) -> platform::Task<bool> {
      // onQueued is called even though nothing is queued, so a caller that waits for it can go on;
      // the task yields false.
      if (alive.expired()) {
        if (onQueued) onQueued();
        return platform::readyTask(false);
      }
      return sendUtGalleryItemInBackground(std::move(item), std::move(onQueued), closePanels);
    };
    config.preview = [this, alive](UtGalleryItem item, bool closePanels) -> platform::Task<bool> {
      if (alive.expired()) return platform::readyTask(false);
      return previewUtGalleryItem(std::move(item), closePanels);
    };
    config.morePhotos = [this] { openFullGalleryPanel(); };
    config.browseFiles = [this] { tasks_.spawn(browseFilesOutsidePictures()); };
    flyout_ = std::make_unique<UtComposerRecentGalleryFlyout>(std::move(config));
    flyoutInAccessory_ = inApp;
    if (inApp) {
      accessory_.pack_start(*flyout_, Gtk::PACK_EXPAND_WIDGET);
      accessory_.reorder_child(*flyout_, 0);
    } else {
      card_ = std::make_unique<RecentGalleryCard>(*flyout_);
      panels_.pack_start(*card_, Gtk::PACK_SHRINK);
      card_->show_all();
    }
  }
  const bool wantGallery = panel_ == Panel::gallery && inUbuntuTouchSession();
  if (galleryPanel_ && !wantGallery) retire(std::move(galleryPanel_));
  if (wantGallery && !galleryPanel_) {
    UtGalleryPickerPanelConfig config;
    config.open = [this](UtGalleryItem item) { return openUtGalleryItem(std::move(item)); };
    config.send = [this](std::vector<UtGalleryItem> items) -> platform::Task<void> {
      // The task is finished as soon as the items are handed over; it does not stand for their
      // delivery.
      sendUtGalleryItems(std::move(items));
      return platform::readyTask();
    };
    config.sendLabel = "Send";
    config.browse = [this] { tasks_.spawn(browseFilesOutsidePictures()); };
    galleryPanel_ = std::make_unique<UtGalleryPickerPanel>(std::move(config));
    panels_.pack_start(*galleryPanel_, Gtk::PACK_SHRINK);
    galleryPanel_->show();
  }
  // The opposite of wantGallery's session test, so the two gallery panels are never wanted
  // together and can share one position further down.
  const bool wantDevicePanel = panel_ == Panel::gallery && !inUbuntuTouchSession();
  if (devicePanel_ && !wantDevicePanel) retire(std::move(devicePanel_));
  if (wantDevicePanel && !devicePanel_) {
    GalleryPickerPanelConfig config;
    config.preview = [this](DeviceGalleryAsset a) { return previewDeviceAsset(std::move(a)); };
    config.send = [this](std::vector<DeviceGalleryAsset> assets) -> platform::Task<void> {
      std::vector<UtGalleryItem> items;
      // Converted to the phone gallery's item type, so both galleries use the same send path.
      for (const auto& a : assets) items.push_back(deviceGalleryTileItem(a));
      sendUtGalleryItems(std::move(items));
      return platform::readyTask();
    };
    config.sendLabel = "Send";
    devicePanel_ = std::make_unique<GalleryPickerPanel>(container_, std::move(config));
    panels_.pack_start(*devicePanel_, Gtk::PACK_SHRINK);
    devicePanel_->show();
  }
  // Above the input row, in this order: format toolbar, recent-gallery card, gallery, attach panel.
  int at = 0;
  // Counts the children ahead of the attach panel, leaving out the ones about to be placed. With
  // toolbar, attach panel and a freshly appended card, at is 1, and the card moves between the
  // two. A second run gives the same order.
  for (auto* child : panels_.get_children()) {
    if (child == attachPanel_.get()) break;
    if (child != card_.get() && child != galleryPanel_.get() && child != devicePanel_.get()) ++at;
  }
  if (card_) panels_.reorder_child(*card_, at++);
  if (galleryPanel_) panels_.reorder_child(*galleryPanel_, at);
  if (devicePanel_) panels_.reorder_child(*devicePanel_, at);
}

// ---- the compact layout's keyboard slot -------------------------------------------------

double ComposerView::measuredKeyboardHeight() const {
  return measureComposerKeyboardHeight(container_.read(keyboardViewInsetProvider), std::nullopt);
}

// A guess from the inset alone: anything above 0 counts as a keyboard.
bool ComposerView::keyboardLikelyVisible() const { return container_.read(keyboardViewInsetProvider) > 0; }

// The callbacks are wired on the first call, but the screen height is measured on every call, so
// get the host anew for each use instead of keeping the reference.
ComposerKeyboardSlot::Host& ComposerView::slotHost() {
  if (!slotHost_) {
    slotHost_ = std::make_unique<ComposerKeyboardSlot::Host>();
    auto& h = *slotHost_;
    const std::weak_ptr<void> alive = life_.token();
    h.changed = [this] { refreshPanels(); };
    // Holds only the token and not this, so it can still answer when the composer is gone.
    h.mounted = [alive] { return !alive.expired(); };
    h.fieldHasFocus = [this] { return field_.textView().is_focus(); };
    h.requestFocus = [this] { field_.requestFocus(); };
    h.unfocus = [this] {
      if (field_.textView().is_focus())
        if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
    };
    // A page pushed over the chat unmaps it.
    h.isCurrentRoute = [this] { return get_mapped(); };
    h.afterNextFrame = [this](std::function<void()> step) { runAfterNextFrame(std::move(step)); };
  }
  int width = 0, height = 0;
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->get_size(width, height);
  slotHost_->screenHeight = height;
  return *slotHost_;
}

// Runs step once, in an idle turn after the next painted frame, and drops it if the composer has
// gone by then. Pending lives on the heap and belongs to the signal connection once that is made.
void ComposerView::runAfterNextFrame(std::function<void()> step) {
  struct Pending {
    std::function<void()> step;
    std::weak_ptr<void> alive;
    gulong handler = 0;
  };
  auto* pending = new Pending{std::move(step), life_.token()};
  auto run = [](std::function<void()> s, std::weak_ptr<void> alive) {
    // Out of the frame's paint: the step may change the widget tree.
    Glib::signal_idle().connect_once([s = std::move(s), alive] {
      if (!alive.expired()) s();
    });
  };
  // An unrealized widget has no frame clock. The step then goes straight to the idle queue, and
  // Pending is deleted by hand because no connection took it over.
  GdkFrameClock* clock = get_realized() ? gtk_widget_get_frame_clock(GTK_WIDGET(gobj())) : nullptr;
  if (!clock) {
    run(std::move(pending->step), pending->alive);
    delete pending;
    return;
  }
  // If the clock is destroyed before another frame comes, the closure's destroy function frees
  // Pending and the step never runs.
  pending->handler = g_signal_connect_data(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        // Both are taken out first, as p must not be read once its handler is disconnected. The
        // disconnect also makes this a one-time call.
        auto s = std::move(p->step);
        auto alive = p->alive;
        g_signal_handler_disconnect(c, p->handler);  // frees p
        Glib::signal_idle().connect_once([s = std::move(s), alive] {
          if (!alive.expired()) s();
        });
      }),
      pending, +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  // With nothing to redraw the clock stays idle and after-paint would not come, so a paint is
  // requested.
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

void ComposerView::scheduleMetricsTick() {
  // Several requests before the next frame make one tick.
  if (slot_.tickScheduled) return;
  slot_.tickScheduled = true;
  runAfterNextFrame([this] {
    // Cleared before the work below: left set, it would make the call that continues a hand-off
    // return at once, and the ticks would stop.
    slot_.tickScheduled = false;
    ++metricsTicks_;
    slot_.onMetricsTick(slotHost(), measuredKeyboardHeight());
    // A hand-off follows the keyboard frame by frame until its height has settled.
    if (slot_.handOffInProgress) scheduleMetricsTick();
  });
}

void ComposerView::onFieldTap() {
  // Only a phone's compact layout reconnects and hands back keyboards; the desktop has none.
  if (expandedLayout() || !inUbuntuTouchSession() || container_.read(cannotSendProvider)) return;
  // The full gallery is left out: a tap in the field does not trade it for the keyboard, and
  // recoverVantrelSoftKeyboard leaves it open too.
  const bool accessoryOpen = panel_ == Panel::stickers || panel_ == Panel::recentGallery || panel_ == Panel::emoji;
  const bool focused = field_.textView().is_focus();
  if (usesVantrelInAppKeyboard()) {
    if (accessoryOpen) closeInAppAccessoryToKeyboard();
    else onMobileComposerFieldTap();
    return;
  }
  // From here on the system keyboard is in use. A running hand-off is tested first, since a panel
  // may still be set during it. A focused field with a visible keyboard matches no branch, so
  // nothing is done.
  if (slot_.handOffInProgress) {
    onMobileComposerFieldTap();
  } else if (accessoryOpen) {
    openKeyboardFromSlot();
  } else if (focused && !keyboardLikelyVisible()) {
    onMobileComposerFieldTap();
  } else if (container_.read(carReadingModeProvider) && !focused) {
    onMobileComposerFieldTap();
  } else if (!focused) {
    field_.requestFocus();
  }
}

void ComposerView::openKeyboardFromSlot() {
  if (slot_.handOffInProgress) {
    onMobileComposerFieldTap();
    return;
  }
  // Taken from panel_ before the callback below can clear it.
  slot_.stickerDrawerOpen = panel_ == Panel::stickers || panel_ == Panel::recentGallery;
  slot_.openKeyboardFromSlot(slotHost(), [this] {
    panel_ = Panel::none;
    // The keyboard host must show the keyboard again for the slot to see it rise.
    setInAppKeyboardReplaced(false);
  });
  // Ticks are needed only if the slot really began a hand-off; after that scheduleMetricsTick
  // keeps itself going.
  if (slot_.handOffInProgress) scheduleMetricsTick();
}

void ComposerView::onMobileComposerFieldTap() {
  if (container_.read(cannotSendProvider)) return;
  if (usesVantrelInAppKeyboard()) {
    recoverVantrelSoftKeyboard();
    return;
  }
  // A tap during a hand-off abandons it and closes the panel, but does not stop here: the focus
  // checks below still apply to the same tap.
  if (slot_.handOffInProgress) {
    slot_.dismissForNavigation(slotHost());
    panel_ = Panel::none;
    refreshPanels();
  }
  const bool focused = field_.textView().is_focus();
  // The keyboard was closed while the field kept the focus. Asking for the focus again would
  // change nothing, hence the full reconnect.
  if (focused && !keyboardLikelyVisible()) {
    reconnectComposerKeyboard();
    return;
  }
  if (!focused) field_.requestFocus();
}

void ComposerView::reconnectComposerKeyboard() {
  if (usesVantrelInAppKeyboard()) {
    reconnectPending_ = false;
    recoverVantrelSoftKeyboard();
    return;
  }
  if (container_.read(cannotSendProvider)) {
    // Remembers a reconnect put off because the app cannot send; the other two paths clear the
    // mark.
    reconnectPending_ = true;
    return;
  }
  reconnectPending_ = false;
  slot_.dismissForNavigation(slotHost());
  slotHost().unfocus();
  // Focus taken away and given back makes the system open its keyboard again.
  runAfterNextFrame([this] {
    // Checked again, as the app may have lost the ability to send during the frame in between.
    if (container_.read(cannotSendProvider)) return;
    field_.requestFocus();
    scheduleMetricsTick();
  });
}

void ComposerView::recoverVantrelSoftKeyboard() {
  if (panel_ == Panel::stickers || panel_ == Panel::emoji || panel_ == Panel::recentGallery) {
    closeInAppAccessoryToKeyboard();
    return;
  }
  // The open gallery keeps its place, and the replaced flag stays as it is.
  if (panel_ == Panel::gallery) return;
  setInAppKeyboardReplaced(false);
  // A field that already has the focus gets no focus event from another request, so the keyboard
  // host is asked to bind again instead.
  if (field_.textView().is_focus()) VantrelComposerBridge::requestRebindKeyboardHost();
  else field_.requestFocus();
}


}  // namespace vantrel
