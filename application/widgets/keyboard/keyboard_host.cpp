/*
 * Binds the focused text field to a keyboard and lays the window out around it. Focus changes,
 * pointer releases, lifecycle states and bridge requests lead to binding or dismissal; preference
 * changes and resizes go to update(), which works out the surface and the inset afresh from
 * current state. A binding has two halves, the text adaptor in target_ and the widget in
 * boundWidget_, and a keyboard is wanted only while both are set. Work put off with
 * deferAfterFrame that touches the host is guarded by its lifetime token.
 */
#include "application/widgets/keyboard/keyboard_host.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

#include "application/core/common/app_provider_container.h"
#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/keyboard_host_rules.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/keyboard/vantrel_composer_bridge.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/shell/window_focus.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/keyboard/keyboard_metrics.h"
#include "application/widgets/keyboard/keyboard_text_target.h"
#include "application/widgets/keyboard/vantrel_soft_keyboard.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

SystemKeyboardRequests gRequests;
// Raw pointers without ownership: the constructor adds the host and the destructor removes it.
std::vector<VantrelKeyboardHost*>& liveHosts() {
  static std::vector<VantrelKeyboardHost*> hosts;
  return hosts;
}

platform::state::ProviderContainer& container() { return appProviderContainer(); }

bool isTextField(GtkWidget* w) { return GTK_IS_ENTRY(w) || GTK_IS_TEXT_VIEW(w); }

// The nearest text field at or above the focused widget.
Gtk::Widget* editableFieldOf(Gtk::Widget* focus) {
  // Starts at the focus widget itself, so a plain entry is its own answer; a null focus gives
  // null.
  for (Gtk::Widget* w = focus; w; w = w->get_parent())
    if (isTextField(w->gobj())) return w;
  return nullptr;
}

// The focus widget of every shown application window (the primary focus on one window).
std::vector<GtkWidget*> focusedFields() {
  std::vector<GtkWidget*> fields;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(l->data));
    if (focus && isTextField(focus)) fields.push_back(focus);
  }
  // The caller owns the list but not the windows in it, so only the list is freed.
  g_list_free(windows);
  return fields;
}

// The input method shows its keyboard for a field unless the field inhibits it.
void requestSystemKeyboard(bool show) {
  // Counted once per request, even when no text field has focus and the loop below does nothing.
  ++(show ? gRequests.shows : gRequests.hides);
  for (GtkWidget* field : focusedFields()) {
    GtkInputHints hints = GTK_INPUT_HINT_NONE;
    g_object_get(field, "input-hints", &hints, nullptr);
    // Only the inhibit bit changes, so spelling or emoji hints set on the field survive; an
    // unchanged value is not written, which spares a property notification.
    const auto next = static_cast<GtkInputHints>(show ? (hints & ~GTK_INPUT_HINT_INHIBIT_OSK)
                                                      : (hints | GTK_INPUT_HINT_INHIBIT_OSK));
    if (next != hints) g_object_set(field, "input-hints", next, nullptr);
  }
}

void installHostStyles() {
  installStyleSheetOnce(R"css(
    .lomiri-keyboard-hint label { font-size: 11px; }
  )css");
}

// The bar takes the theme in force: its highest surface container, and the muted text colour.
std::string hintBarCss() {
  const auto& c = AppTheme::applied().colours();
  // A theme without a highest surface colour falls back to its plain surface, as an empty value
  // would make the CSS invalid.
  const auto& fill = c.surfaceHighest.empty() ? c.surface : c.surfaceHighest;
  return ".lomiri-keyboard-hint { background-color: " + fill + "; } .lomiri-keyboard-hint label { color: " + c.muted +
         "; }";
}

template <class N>
N& notifier(const platform::state::NotifierProvider<N>& p) {
  return platform::state::notifierOf(container(), p);
}

}  // namespace

VantrelKeyboardPage vantrelKeyboardPageFor(std::optional<KeyboardType> type) {
  return type && vantrelKeyboardOpensNumeric(*type) ? VantrelKeyboardPage::numeric : VantrelKeyboardPage::letters;
}

const SystemKeyboardRequests& systemKeyboardRequests() { return gRequests; }
void resetSystemKeyboardRequestsForTesting() { gRequests = {}; }

LomiriKeyboardSlot::LomiriKeyboardSlot() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  installHostStyles();
  set_name("LomiriKeyboardSlot");
  hintBar_.get_style_context()->add_class("lomiri-keyboard-hint");
  hintStyle_ = Gtk::CssProvider::create();
  hintBar_.get_style_context()->add_provider(hintStyle_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // A provider added to one style context does not reach child widgets, so the label needs it as
  // well as the bar.
  hintLabel_.get_style_context()->add_provider(hintStyle_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  hintBar_.set_size_request(-1, static_cast<int>(kKeyboardFallbackHintHeight));
  const bool hu = AppLocalizations::of().isHungarian();
  hintLabel_.set_text(hu ? "Nincs billentyűzet? Koppints a Vantrel-billentyűzethez" : "No keyboard? Tap for Vantrel Keyboard");
  hintBar_.add(hintLabel_);
  // A show_all() on a parent must not reveal the bar. It also stops there without reaching the
  // label, which is why the label is shown by hand.
  hintBar_.set_no_show_all(true);
  hintLabel_.show();
  // Without a visible window the event box still receives clicks but paints no background of its
  // own.
  reserve_.set_visible_window(false);
  reserve_.show();
  pack_start(hintBar_, Gtk::PACK_SHRINK);
  pack_start(reserve_, Gtk::PACK_SHRINK);
  hintBar_.signal_button_release_event().connect([this](GdkEventButton*) {
    if (fallback_) fallback_();
    return true;
  });
  reserve_.signal_button_release_event().connect([this](GdkEventButton*) {
    // The reserve acts as a larger tap target for the hint, but only while the hint shows. The
    // release is consumed either way, so it does not travel on to parent widgets.
    if (hintShown_ && fallback_) fallback_();
    return true;
  });
}

void LomiriKeyboardSlot::configure(double reserveHeight, bool hintShown, std::function<void()> fallback) {
  // Colours are read only when the hint goes from hidden to shown, so a theme change takes effect
  // at the next showing. Identical CSS is not parsed again.
  if (hintShown && !hintShown_) {
    const auto css = hintBarCss();
    if (css != hintCss_) {
      hintCss_ = css;
      hintStyle_->load_from_data(css);
    }
  }
  hintShown_ = hintShown;
  fallback_ = std::move(fallback);
  hintBar_.set_visible(hintShown);
  // A negative reserve counts as zero, and fractions are cut: 240.7 requests 240 pixels.
  reserve_.set_size_request(-1, static_cast<int>(std::max(0.0, reserveHeight)));
}

VantrelKeyboardHost::VantrelKeyboardHost(Gtk::Widget& child) : scope_(container()) {
  set_name("VantrelKeyboardHost");
  frame_.set_visible_window(false);
  // The pages live inside frame_, whose bottom margin is what later lifts them above the keyboard.
  frame_.add(child);
  add(frame_);
  slot_.set_halign(Gtk::ALIGN_FILL);
  slot_.set_valign(Gtk::ALIGN_END);
  // update() alone decides whether the slot shows, so a show_all() on the window must pass it by.
  slot_.set_no_show_all(true);
  add_overlay(slot_);
  liveHosts().push_back(this);

  // Both callbacks capture this and are registered under it as owner; the destructor's
  // clearOwner() call is what takes them back.
  VantrelComposerBridge::setDismissHost(this, [this] { forceDismissHostKeyboard(); });
  VantrelComposerBridge::setRebindHost(this, [this] { onFocusChange(); });

  // Every pointer-up anywhere in the application, seen on the way down and never taken.
  pointerUps_ = Gtk::GestureMultiPress::create(*this);
  pointerUps_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  pointerUps_->signal_released().connect([this](int, double, double) { recoverBindingAfterPointerUp(); });

  // Choosing the built-in keyboard inhibits the system one so that the two do not compete. The
  // other way round, the system keyboard is requested only if the bound field still has the focus.
  scope_.listen(inAppKeyboardSourceProvider, [this](const InAppKeyboardSource*, const InAppKeyboardSource& source) {
    if (source == InAppKeyboardSource::vantrel) {
      hideSystemIme();
    } else if (boundWidget_ && gtk_widget_is_focus(boundWidget_->gobj())) {
      showSystemIme();
    }
    update();
  });
  // The listeners ignore the old and new values, because update() reads every preference again;
  // the generic parameters let one lambda serve providers of different types.
  auto onAny = [this](const auto*, const auto&) { update(); };
  scope_.listen(inAppComposerReplacesKeyboardProvider, onAny);
  scope_.listen(inAppKeyboardLayoutProvider, onAny);
  scope_.listen(inAppKeyboardHapticsProvider, onAny);
  scope_.listen(inAppKeyboardSplitViewProvider, onAny);
  scope_.listen(inAppKeyboardAutoCapitalizeProvider, onAny);
  scope_.listen(inAppKeyboardReturnToLettersAfterSymbolProvider, onAny);
  scope_.listen(inAppKeyboardResponseSpeedProvider, onAny);
  scope_.listen(inAppKeyboardAppearanceProvider, onAny);
  scope_.listen(inAppKeyboardSizeProvider, onAny);
  scope_.listen(inAppKeyboardDigitHintsProvider, onAny);
  scope_.listen(inAppKeyboardXdKeyProvider, onAny);
  scope_.listen(inAppKeyboardBorderSettingsProvider, onAny);
  signal_size_allocate().connect([this](Gtk::Allocation& a) {
    // The reserve and the keyboard's height follow the window's size; re-run outside the allocation.
    if (a.get_width() == lastWidth_ && a.get_height() == lastHeight_) return;
    // Both start at -1, so the first allocation counts as a change. Storing the size before
    // deferring ends the cycle once update() no longer alters it.
    lastWidth_ = a.get_width();
    lastHeight_ = a.get_height();
    if (showsLomiriSlot() || showsSoftKeyboard())
      deferAfterFrame([this] { update(); }, [w = lifetime_.token()] { return !w.expired(); });
  });
}

VantrelKeyboardHost::~VantrelKeyboardHost() {
  auto& hosts = liveHosts();
  hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
  toplevelFocus_.disconnect();
  // Listeners go before the state below is taken apart, so a provider change can no longer run
  // update() on a host that is being destroyed.
  scope_.clear();
  // The container may have gone first (the application's end): then there is nothing to tell.
  auto& c = container();
  if (c.exists(inAppKeyboardHostBoundProvider)) setHostBound(false);
  VantrelComposerBridge::clearOwner(this);
  fallbackTimer_.cancel();
  if (insetLayer_) {
    // Handlers are found by the this pointer given as their data at connection. They must go
    // before the host does, as the layer's content may outlive it.
    g_signal_handlers_disconnect_by_data(insetLayer_->gobj(), this);
    insetLayer_->set_margin_bottom(insetLayerMargin_);
    insetLayer_ = nullptr;
  }
  if (keyboard_) {
    g_signal_handlers_disconnect_by_data(keyboard_->gobj(), this);
    // The keyboard holds a plain pointer to the adaptor in target_, so that pointer is cleared
    // before target_ is reset further down.
    auto inputs = keyboard_->inputs();
    inputs.target = nullptr;
    keyboard_->setInputs(std::move(inputs));
    // Lent to a dialog's overlay: it goes with this host, not with the dialog.
    if (gtk_widget_get_parent(GTK_WIDGET(keyboard_->gobj())) != GTK_WIDGET(gobj())) gtk_widget_destroy(GTK_WIDGET(keyboard_->gobj()));
    keyboard_ = nullptr;
  }
  // The slot is a member of this host, not a managed widget, so it has to leave a dialog's overlay
  // before its own destructor runs.
  if (gtk_widget_get_parent(GTK_WIDGET(slot_.gobj())) != GTK_WIDGET(gobj()) && slot_.get_parent())
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(GTK_WIDGET(slot_.gobj()))), GTK_WIDGET(slot_.gobj()));
  typed_.disconnect();
  sticky_.disconnect();
  boundGone_.disconnect();
  target_.reset();
  boundWidget_ = nullptr;
  // At once: no frame comes for a host that is gone.
  if (systemRequested_) requestSystemKeyboard(false);
  systemRequested_ = false;
  // Zero gives the room back to whatever reads the published inset, since no later update() will
  // do it.
  if (c.exists(keyboardViewInsetProvider)) notifier(keyboardViewInsetProvider).setInset(0);
}

void VantrelKeyboardHost::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Overlay::on_hierarchy_changed(previousToplevel);
  // The connection belongs to the previous toplevel. A host that is not inside a window simply has
  // none until it is placed in one.
  toplevelFocus_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // After the window's own handler, so the new focus is in place.
    toplevelFocus_ = window->signal_set_focus().connect([this](Gtk::Widget*) { onFocusChange(); }, true);
  }
}

bool VantrelKeyboardHost::servesField(Gtk::Widget& focus) const {
  if (focus.is_ancestor(const_cast<Gtk::EventBox&>(frame_))) return true;
  // Dialogs and sheets are layers of the window's overlays, outside the pages this host wraps;
  // left unserved, a phone could not type into them at all. Fields of another host, or of this
  // host's own keyboard, are not this host's to serve.
  if (focus.get_toplevel() != get_toplevel()) return false;
  // Fields under frame_ have been accepted above, so meeting this very host on the way up means
  // the focus is in one of its overlay children, such as the keyboard.
  for (Gtk::Widget* w = &focus; w; w = w->get_parent())
    if (dynamic_cast<VantrelKeyboardHost*>(w)) return false;
  return true;
}

// The overlay layer (a dialog, a sheet) that holds the field, with the overlay it sits in; none
// for a field of the pages under this host.
std::pair<Gtk::Overlay*, Gtk::Widget*> VantrelKeyboardHost::overlayLayerOf(Gtk::Widget* field) const {
  if (!field || field->is_ancestor(const_cast<Gtk::EventBox&>(frame_))) return {nullptr, nullptr};
  for (Gtk::Widget* w = field; w && w->get_parent(); w = w->get_parent()) {
    auto* overlay = dynamic_cast<Gtk::Overlay*>(w->get_parent());
    // Stops at the nearest overlay that contains both the field and this host. At that point w is
    // the direct child that holds the field but not the host: for entry, box, dialog layer, root
    // overlay, it is the dialog layer.
    if (overlay && is_ancestor(*overlay) && !is_ancestor(*w)) return {overlay, w};
  }
  return {nullptr, nullptr};
}

void VantrelKeyboardHost::moveSurface(Gtk::Widget& surface, Gtk::Overlay& to) {
  GtkWidget* w = surface.gobj();
  GtkWidget* parent = gtk_widget_get_parent(w);
  if (parent == GTK_WIDGET(to.gobj())) return;
  // Removal drops the parent's reference, which may be the last one to a managed widget; the extra
  // reference keeps it alive until the new overlay holds it.
  g_object_ref(w);
  if (parent) gtk_container_remove(GTK_CONTAINER(parent), w);
  gtk_overlay_add_overlay(to.gobj(), w);
  g_object_unref(w);
}

void VantrelKeyboardHost::setLayerInset(Gtk::Widget* layer, double inset) {
  // The room goes to the layer's content, so the barrier still covers the window.
  Gtk::Widget* content = layer;
  if (auto* bin = dynamic_cast<Gtk::Bin*>(layer); bin && bin->get_child()) content = bin->get_child();
  if (content != insetLayer_) {
    if (insetLayer_) {
      g_signal_handlers_disconnect_by_data(insetLayer_->gobj(), this);
      insetLayer_->set_margin_bottom(insetLayerMargin_);
    }
    // The original margin is remembered once per content widget and put back when another takes
    // over or when layer is null. The destroy handler clears the pointer, so no margin is set on a
    // dead widget.
    insetLayer_ = content;
    if (insetLayer_) {
      insetLayerMargin_ = insetLayer_->get_margin_bottom();
      g_signal_connect(insetLayer_->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<VantrelKeyboardHost*>(self)->insetLayer_ = nullptr;
                       }), this);
    }
  }
  // Computed from the remembered margin, so repeated calls do not add up: a margin of 12 with an
  // inset of 240 gives 252, and a later inset of 200 gives 212.
  if (insetLayer_) insetLayer_->set_margin_bottom(insetLayerMargin_ + static_cast<int>(inset));
}

bool VantrelKeyboardHost::keyboardWanted() const {
  // The binding survives while the composer replaces the keyboard, so a change of that preference
  // is enough to bring the keyboard back through update().
  return bound() && !container().read(inAppComposerReplacesKeyboardProvider);
}

bool VantrelKeyboardHost::showsSoftKeyboard() const { return keyboard_ && keyboard_->get_visible(); }
bool VantrelKeyboardHost::showsLomiriSlot() const { return slot_.get_visible(); }

void VantrelKeyboardHost::setHostBound(bool bound) { notifier(inAppKeyboardHostBoundProvider).setBound(bound); }

void VantrelKeyboardHost::onFocusChange() {
  if (!isUbuntuTouchSession()) return;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  Gtk::Widget* field = focus && servesField(*focus) ? editableFieldOf(focus) : nullptr;
  if (field) {
    // Binding the same field again would drop a visible hint and restart its timer, so a repeated
    // focus event leaves the binding alone.
    if (field != boundWidget_) bindTarget(field);
    setHostBound(true);
    syncSystemIme();
    update();
    return;
  }
  // A press on the keyboard may move the focus for a moment; the decision then waits for the
  // release handler set up in updateKeyboardInputs().
  if (!pointerOnKeyboard_) dismiss(true);
}

void VantrelKeyboardHost::bindTarget(Gtk::Widget* field) {
  std::unique_ptr<KeyboardTextTarget> target;
  if (auto* entry = dynamic_cast<Gtk::Entry*>(field)) target = std::make_unique<EntryTextTarget>(*entry);
  else if (auto* view = dynamic_cast<Gtk::TextView*>(field)) target = std::make_unique<TextViewTextTarget>(*view);
  // The old field's signals are cut first, so its loss of focus cannot undo the new binding. The
  // new widget is attached only if an adaptor was made for it, which keeps both halves set or both
  // empty.
  bindSticky(nullptr);
  bindController(std::move(target));
  bindSticky(target_ ? field : nullptr);
}

void VantrelKeyboardHost::bindController(std::unique_ptr<KeyboardTextTarget> target) {
  typed_.disconnect();
  fallbackTimer_.cancel();
  hintShown_ = false;
  if (keyboard_ && !target) {
    // The keyboard lets go of the old field before its adaptor goes.
    auto inputs = keyboard_->inputs();
    inputs.target = nullptr;
    keyboard_->setInputs(std::move(inputs));
    // Keeps the record in step with what the keyboard holds. Otherwise a new adaptor allocated at
    // the old address would compare equal and never be handed over.
    inputsSeen_.target = nullptr;
  }
  target_ = std::move(target);
  if (!target_) return;
  typed_ = target_->connectChanged([this] { onTypedText(); });
  // The hint is only for an empty field served by the system keyboard: if no text has arrived when
  // the delay ends, that keyboard may not have come.
  if (UbuntuTouchSystemKeyboard::isActive() && target_->value().text.empty()) {
    auto* bound = target_.get();
    fallbackTimer_ = platform::Timer::once(std::chrono::milliseconds(kKeyboardFallbackDelayMs), [this, bound] {
      // The captured pointer is compared before target_ is read, so a timer set for an earlier
      // binding does nothing.
      if (target_.get() != bound || !target_->value().text.empty()) return;
      hintShown_ = true;
      update();
    });
  }
}

void VantrelKeyboardHost::bindSticky(Gtk::Widget* field) {
  if (field == boundWidget_) return;
  sticky_.disconnect();
  boundGone_.disconnect();
  boundWidget_ = field;
  if (!field) return;
  sticky_ = field->property_is_focus().signal_changed().connect([this] { onStickyFocusNode(); });
  boundGone_ = field->signal_unrealize().connect([this] {
    // A field leaving the window cannot keep the keyboard.
    if (!pointerOnKeyboard_) dismiss(true);
  });
}

// Text in the field shows that input works, so the pending or visible hint is withdrawn. Only a
// visible hint takes up room, hence update() runs for that case alone.
void VantrelKeyboardHost::onTypedText() {
  if (!target_ || target_->value().text.empty()) return;
  if (!hintShown_ && !fallbackTimer_.isActive()) return;
  fallbackTimer_.cancel();
  if (hintShown_) {
    hintShown_ = false;
    update();
  }
}

void VantrelKeyboardHost::onStickyFocusNode() {
  if (pointerOnKeyboard_ || !boundWidget_) return;
  // The property also notifies when focus is gained. This test is about focus within the window,
  // so the field stays bound when the window merely becomes inactive.
  if (gtk_widget_is_focus(boundWidget_->gobj())) return;
  unbind();
  setHostBound(false);
  hideSystemIme();
  update();
}

// The widget's signals go first, then the adaptor, which bindController() takes from the keyboard
// before deleting it.
void VantrelKeyboardHost::unbind() {
  bindSticky(nullptr);
  bindController(nullptr);
}

// The bound flag is cleared even when nothing was bound, but the layout is recomputed only if
// there was a binding to drop.
void VantrelKeyboardHost::dismiss(bool hideSystemKeyboard) {
  setHostBound(false);
  if (hideSystemKeyboard) hideSystemIme();
  if (target_ || boundWidget_) {
    unbind();
    update();
  }
}

void VantrelKeyboardHost::forceDismissHostKeyboard() {
  // A press may still be down when the dismissal comes from a key. Left set, the flag would hold
  // back later dismissals on loss of focus.
  pointerOnKeyboard_ = false;
  hideSystemIme();
  setHostBound(false);
  if (target_ || boundWidget_) {
    unbind();
    update();
  }
}

void VantrelKeyboardHost::syncSystemIme() {
  if (container().read(inAppKeyboardSourceProvider) == InAppKeyboardSource::system && UbuntuTouchSystemKeyboard::isActive())
    showSystemIme();
  else
    hideSystemIme();
}

void VantrelKeyboardHost::showSystemIme() {
  // Set at once although the request itself waits for a frame, so the destructor knows that it has
  // a request to withdraw.
  systemRequested_ = true;
  deferAfterFrame([] { requestSystemKeyboard(true); }, [w = lifetime_.token()] { return !w.expired(); });
}

void VantrelKeyboardHost::hideSystemIme() {
  systemRequested_ = false;
  // Unlike the show request this one has no lifetime guard: it uses nothing of the host and should
  // still take effect if the host goes first.
  deferAfterFrame([] { requestSystemKeyboard(false); });
}

void VantrelKeyboardHost::recoverBindingAfterPointerUp() {
  // After a forced dismissal the field can still have the focus, and tapping it again causes no
  // focus change. The release therefore retries the binding, after the frame in which the tap
  // itself is handled.
  if (target_ || !usesVantrelInAppKeyboard()) return;
  deferAfterFrame([this] { if (!target_) onFocusChange(); }, [w = lifetime_.token()] { return !w.expired(); });
}

void VantrelKeyboardHost::fallBackToInAppKeyboard() { runFallback().detach(); }

platform::Task<void> VantrelKeyboardHost::runFallback() {
  hideSystemIme();
  // A host gone meanwhile: only the stored source and the forced flag change.
  auto alive = lifetime_.token();
  co_await UbuntuTouchSystemKeyboard::useInAppKeyboard();
  co_await notifier(inAppKeyboardSourceProvider).setSource(InAppKeyboardSource::vantrel);
  // The host may have been destroyed during either wait, so members are touched only past this
  // check; the token is a local of the coroutine and outlives the host.
  if (alive.expired()) co_return;
  fallbackTimer_.cancel();
  hintShown_ = false;
  update();
}

void VantrelKeyboardHost::onLifecycle(const std::string& state) {
  if (state == "resumed") {
    deferAfterFrame([this] { onFocusChange(); }, [w = lifetime_.token()] { return !w.expired(); });
    return;
  }
  // Unknown state names are ignored and leave the binding as it is.
  if (state != "inactive" && state != "paused" && state != "hidden" && state != "detached") return;
  hideSystemIme();
  // The system keyboard was hidden on the line above, so dismiss() is told not to ask a second
  // time.
  if (bound()) dismiss(false);
}

void VantrelKeyboardHost::setPlatformBottomInset(double inset) {
  if (inset == platformInset_) return;
  platformInset_ = inset;
  update();
}

bool VantrelKeyboardHost::on_key_press_event(GdkEventKey* event) {
  // Back with a keyboard shown closes the keyboard (and the field's focus), not the page.
  if (event->keyval == GDK_KEY_Escape && keyboardWanted() && (showsSoftKeyboard() || showsLomiriSlot())) {
    if (boundWidget_) {
      if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    }
    // Clearing the focus normally gets here already through onFocusChange(), but not while a
    // pointer is on the keyboard. This call covers that case, and a repeat finds nothing left to
    // unbind.
    dismiss(true);
    return true;
  }
  return Gtk::Overlay::on_key_press_event(event);
}

void VantrelKeyboardHost::update() {
  const bool wanted = keyboardWanted();
  const bool systemInUse = container().read(inAppKeyboardSourceProvider) == InAppKeyboardSource::system &&
                           UbuntuTouchSystemKeyboard::isActive();
  double inset = 0;
  bool showSlot = false, showKeyboard = false;
  if (wanted && systemInUse) {
    const double reserve = lomiriKeyboardReserveHeight(get_allocated_width(), get_allocated_height(), isUbuntuTouchTablet());
    slot_.configure(reserve, hintShown_, [this] { fallBackToInAppKeyboard(); });
    showSlot = true;
    // The hint bar sits on top of the reserve, so its height is added only while it shows: a
    // reserve of 240 gives an inset of 240 without the hint.
    inset = reserve + (hintShown_ ? kKeyboardFallbackHintHeight : 0);
  } else if (wanted && platformInset_ <= kSystemKeyboardVisibleInset) {
    // Reached only while the platform's own inset is at or below the threshold. Above it a system
    // keyboard counts as visible, so neither surface shows and the inset stays 0.
    showKeyboard = true;
    inset = vantrelSoftKeyboardEstimateHeight(*this, container().read(inAppKeyboardSizeProvider));
  }
  // A field of a dialog or sheet gets the keyboard above that layer, and the layer the room.
  auto [overlay, layer] = (showSlot || showKeyboard) ? overlayLayerOf(boundWidget_) : std::pair<Gtk::Overlay*, Gtk::Widget*>{};
  Gtk::Overlay& surfaceParent = overlay ? *overlay : static_cast<Gtk::Overlay&>(*this);
  // Moved only to be shown: a dismissal may run inside the removal of the dialog's layer from
  // the very overlay the keyboard sits in, and a hidden keyboard may stay where it is.
  if (showSlot) moveSurface(slot_, surfaceParent);
  slot_.set_visible(showSlot);
  if (showKeyboard) {
    // Must come before the move: this call builds keyboard_ on first use, and it is null until
    // then.
    updateKeyboardInputs();
    moveSurface(*keyboard_, surfaceParent);
    keyboard_->show();
  } else if (keyboard_) {
    keyboard_->hide();
  }
  // With nothing shown, layer is null and the inset 0, which restores the margin of the last
  // dialog content.
  setLayerInset(layer, inset);
  // The room is given once, either to the dialog layer or to the pages. With an inset of 260 and a
  // dialog field, the layer gets 260 and the pages 0, while the published value is still 260.
  const double pagesInset = layer ? 0 : inset;
  if (pagesInset != framedInset_) {
    framedInset_ = pagesInset;
    frame_.set_margin_bottom(static_cast<int>(pagesInset));
  }
  inset_ = inset;
  notifier(keyboardViewInsetProvider).setInset(inset_);
}

void VantrelKeyboardHost::updateKeyboardInputs() {
  auto& c = container();
  VantrelSoftKeyboardInputs in;
  in.target = target_.get();
  in.layout = c.read(inAppKeyboardLayoutProvider);
  GtkWidget* field = boundWidget_ ? boundWidget_->gobj() : nullptr;
  // A multi-line field gets line breaks; a single-line one runs its action (its activate).
  if (field && GTK_IS_ENTRY(field)) in.onSubmit = [field] { gtk_widget_activate(field); };
  // These callbacks capture nothing and go through the bridge or the container, so they hold no
  // pointer to this host.
  in.onEmojiRequest = [] { VantrelComposerBridge::requestEmojiAccessory(); };
  in.onDismissRequest = [] { VantrelComposerBridge::requestDismissKeyboardHost(); };
  in.onSendRequest = [] { VantrelComposerBridge::requestSendComposerMessage().detach(); };
  in.haptics = c.read(inAppKeyboardHapticsProvider);
  in.splitView = c.read(inAppKeyboardSplitViewProvider);
  in.onSplitViewChanged = [](bool on) { notifier(inAppKeyboardSplitViewProvider).setEnabled(on).detach(); };
  const auto type = field ? std::optional<KeyboardType>(keyboardTypeOf(field)) : std::nullopt;
  // type has a value exactly when field is set, so testing field first makes the dereference
  // valid.
  in.autoCapitalize = field && vantrelAutoCapitalizeForField(textCapitalizationOf(field), *type,
                                                            c.read(inAppKeyboardAutoCapitalizeProvider));
  in.returnToLettersAfterSymbol = c.read(inAppKeyboardReturnToLettersAfterSymbolProvider);
  in.responseSpeed = c.read(inAppKeyboardResponseSpeedProvider);
  in.firstPage = vantrelKeyboardPageFor(type);
  in.appearance = c.read(inAppKeyboardAppearanceProvider);
  in.size = c.read(inAppKeyboardSizeProvider);
  in.digitHints = c.read(inAppKeyboardDigitHintsProvider);
  in.xdKey = c.read(inAppKeyboardXdKeyProvider);
  in.border = c.read(inAppKeyboardBorderSettingsProvider);
  // Refocusing the same field, or a change that touches none of the inputs, rebuilds nothing.
  const InputsSeen seen{in.target, in.layout, in.haptics, in.splitView, in.autoCapitalize, in.returnToLettersAfterSymbol,
                        in.responseSpeed, in.firstPage, in.appearance, in.size, in.digitHints, in.xdKey, in.border,
                        static_cast<bool>(in.onSubmit)};
  // Callbacks cannot be compared, so the record holds only whether a submit action exists; the
  // rest are the same on every call.
  if (keyboard_ && seen == inputsSeen_) return;
  inputsSeen_ = seen;
  if (!keyboard_) {
    // in is moved from here, which is why this branch returns before the setInputs() call at the
    // end.
    keyboard_ = Gtk::make_managed<VantrelSoftKeyboard>(std::move(in));
    keyboard_->set_halign(Gtk::ALIGN_FILL);
    keyboard_->set_valign(Gtk::ALIGN_END);
    keyboard_->set_no_show_all(true);
    add_overlay(*keyboard_);
    // The toolkit may destroy its children before this host's destructor runs.
    g_signal_connect(keyboard_->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<VantrelKeyboardHost*>(self)->keyboard_ = nullptr;
                     }), this);
    // Every contact on the keyboard, mouse or finger, from the first down to the last up.
    keyboard_->signal_pointer_down().connect([this] { pointerOnKeyboard_ = true; });
    auto release = [this] {
      pointerOnKeyboard_ = false;
      // Focus lost during the press was ignored by the other handlers, so it is acted on now; if
      // the field kept the focus, the binding stays.
      if (boundWidget_ && !gtk_widget_is_focus(boundWidget_->gobj())) forceDismissHostKeyboard();
    };
    keyboard_->signal_pointer_up().connect(release);
    keyboard_->signal_pointer_cancel().connect(release);
    return;
  }
  keyboard_->setInputs(std::move(in));
}

void registerKeyboardHostFeature(FeatureRegistry& r) {
  r.addRootLayer("VantrelKeyboardHost", [](Gtk::Widget& content) -> Gtk::Widget& {
    // Elsewhere the content stays as it is.
    if (!isUbuntuTouchSession()) return content;
    // The host is managed, so the container that receives it owns it, and the pages become its
    // child.
    return *Gtk::make_managed<VantrelKeyboardHost>(content);
  });
  r.addLifecycleListener([](const std::string& state) {
    // Iterates over a copy, so a host added by a handler cannot invalidate the loop.
    for (auto* host : std::vector<VantrelKeyboardHost*>(liveHosts())) host->onLifecycle(state);
  });
}

}  // namespace vantrel
