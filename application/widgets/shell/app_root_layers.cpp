#include "application/widgets/shell/app_root_layers.h"

#include <gtkmm/entry.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "application/core/shell/feature_registry.h"
#include "application/widgets/shell/desktop_chrome.h"
#include "application/widgets/shell/ubuntu_touch_scaled_shell.h"
#include "engine/inner_repaint.h"

namespace vantrel {

namespace {


std::function<bool()>& tapGuard() {
  static std::function<bool()> g;
  return g;
}

bool isTextField(GtkWidget* w) {
  for (; w; w = gtk_widget_get_parent(w))
    if (GTK_IS_ENTRY(w) || GTK_IS_TEXT_VIEW(w)) return true;
  return false;
}

}  // namespace

Gtk::Widget& applyAppRootLayer(const std::string& name, Gtk::Widget& content) {
  if (const auto* layer = featureRegistry().rootLayer(name); layer && *layer) return (*layer)(content);
  // The phone's tap-to-dismiss scope is the shell's own unless a keyboard owner replaces it.
  if (name == "KeyboardDismissScope") return *Gtk::make_managed<KeyboardDismissScope>(content);
  if (name == "wrapUbuntuTouchUiScale") return *Gtk::make_managed<UbuntuTouchScaledShell>(content);
  return content;
}

KeyboardDismissScope::KeyboardDismissScope(Gtk::Widget& child) {
  set_name("KeyboardDismissScope");
  set_visible_window(false);
  add(child);
  // Capture phase: the scope sees the press before the widget under it handles it.
  press_ = Gtk::GestureMultiPress::create(*this);
  press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  press_->signal_pressed().connect([this](int, double, double) {
    auto* event = press_->get_last_event(press_->get_current_sequence());
    GtkWidget* target = event ? gtk_get_event_widget(const_cast<GdkEvent*>(event)) : nullptr;
    if (isTextField(target)) return;
    if (tapGuard() && tapGuard()()) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window) return;
    Gtk::Widget* focus = window->get_focus();
    if (focus && isTextField(focus->gobj())) window->unset_focus();
  });
}

KeyboardDismissScope::~KeyboardDismissScope() = default;

void KeyboardDismissScope::setTapGuard(std::function<bool()> keepKeyboard) { tapGuard() = std::move(keepKeyboard); }

AppPageWrapper::AppPageWrapper(Gtk::Widget& content, Environment env)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), content_(content), env_(env), desktopSlot_(Gtk::ORIENTATION_VERTICAL) {
  set_name("AppPageWrapper");
  // Neither draws anything of its own (a repaint inside the page starts below them).
  engine::markPlainLayout(GTK_WIDGET(gobj()));
  engine::markPlainLayout(GTK_WIDGET(desktopSlot_.gobj()));
  Gtk::Widget* inner = &content_;
  if (env_.lomiriMobile) {
    inner = &applyAppRootLayer("KeyboardDismissScope", *inner);
    if (env_.ubuntuTouchSession) inner = &applyAppRootLayer("VantrelKeyboardHost", *inner);
  } else {
    inner = &desktopSlot_;
  }
  // The floating video window above every page (the media viewers fill the slot).
  Gtk::Widget* w = &applyAppRootLayer("PipVideoOverlay", *inner);
  if (env_.lomiriMobile && env_.ubuntuTouchSession) w = &applyAppRootLayer("wrapUbuntuTouchUiScale", *w);
  // The listeners sit beside the content, hidden: every frame and event of the pages would
  // otherwise pass through a level of each.
  for (const char* slot : {"BiometricEnrollmentListener", "E2eLinkShowCodeListener", "PasswordResetRequestListener"}) {
    if (const auto* make = featureRegistry().rootListener(slot)) {
      Gtk::Widget& listener = (*make)();
      listener.set_no_show_all(true);
      listener.hide();
      pack_end(listener, Gtk::PACK_SHRINK);
    } else {
      w = &applyAppRootLayer(slot, *w);
    }
  }
  // Tooltips are off for the whole tree (the theme never shows them).
  w = &applyAppRootLayer("LivePerfHudHost", *w);
  pack_start(*w, Gtk::PACK_EXPAND_WIDGET);
  setSignedIn(false);
  show_all();
}

AppPageWrapper::~AppPageWrapper() {
  releaseContent();
  if (onDestroyed_) onDestroyed_();
}

void AppPageWrapper::releaseContent() {
  if (released_) return;
  released_ = true;
  if (auto* parent = content_.get_parent()) static_cast<Gtk::Container*>(parent)->remove(content_);
}

void AppPageWrapper::setSignedIn(bool signedIn) {
  if (env_.lomiriMobile || released_) return;
  const bool wantChrome = !signedIn;
  if (content_.get_parent() && (chrome_ != nullptr) == wantChrome) return;
  if (auto* parent = content_.get_parent()) static_cast<Gtk::Container*>(parent)->remove(content_);
  if (chrome_) {
    // gtkmm's remove() keeps a managed widget alive for the caller: it is freed here.
    desktopSlot_.remove(*chrome_);
    delete chrome_;
    chrome_ = nullptr;
  }
  if (wantChrome) {
    chrome_ = Gtk::make_managed<DesktopChrome>(content_);
    desktopSlot_.pack_start(*chrome_, Gtk::PACK_EXPAND_WIDGET);
    chrome_->show();
  } else {
    desktopSlot_.pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  }
  content_.show();
}

}  // namespace vantrel
