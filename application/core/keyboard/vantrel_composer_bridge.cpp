/*
 * Holds four process-wide callbacks in one function-local static and routes requests to them.
 * Registering replaces a slot's owner and callback together; a request runs a copy of what is
 * stored at that moment, or nothing. No lock guards the slots, so registrations, clears and
 * requests belong on one thread, the one that runs GTK.
 */
#include "application/core/keyboard/vantrel_composer_bridge.h"

#include <gtk/gtk.h>

#include <utility>

namespace vantrel {

namespace {

template <class F>
struct Slot {
  VantrelComposerBridge::Owner owner = nullptr;
  F call;
  void set(VantrelComposerBridge::Owner o, F f) {
    owner = o;
    call = std::move(f);
  }
  void clearIfOwnedBy(VantrelComposerBridge::Owner o) {
    // If A registers and then B, clearing A finds B as owner and returns, leaving B's callback in
    // place.
    if (owner != o) return;
    owner = nullptr;
    call = nullptr;
  }
};

struct Slots {
  Slot<std::function<void()>> emoji;
  Slot<std::function<platform::Task<void>()>> send;
  Slot<std::function<void()>> dismissHost;
  Slot<std::function<void()>> rebindHost;
};

Slots& slots() {
  static Slots s;
  return s;
}

// A copy, so a callback that re-registers or clears its slot does not destroy itself mid-call.
void callSlot(const std::function<void()>& slot) {
  // An empty std::function tests false, so an unregistered slot is skipped instead of throwing
  // std::bad_function_call.
  if (auto call = slot) call();
}

}  // namespace

void VantrelComposerBridge::setEmojiAccessory(Owner owner, std::function<void()> open) {
  slots().emoji.set(owner, std::move(open));
}
void VantrelComposerBridge::setSend(Owner owner, std::function<platform::Task<void>()> send) {
  slots().send.set(owner, std::move(send));
}
void VantrelComposerBridge::setDismissHost(Owner owner, std::function<void()> dismiss) {
  slots().dismissHost.set(owner, std::move(dismiss));
}
void VantrelComposerBridge::setRebindHost(Owner owner, std::function<void()> rebind) {
  slots().rebindHost.set(owner, std::move(rebind));
}

void VantrelComposerBridge::clearOwner(Owner owner) {
  // Empty slots carry a null owner, so null identifies nobody; a callback registered under null
  // stays until it is replaced or reset.
  if (!owner) return;
  auto& s = slots();
  s.emoji.clearIfOwnedBy(owner);
  s.send.clearIfOwnedBy(owner);
  s.dismissHost.clearIfOwnedBy(owner);
  s.rebindHost.clearIfOwnedBy(owner);
}

void VantrelComposerBridge::requestEmojiAccessory() { callSlot(slots().emoji.call); }
void VantrelComposerBridge::requestDismissKeyboardHost() { callSlot(slots().dismissHost.call); }
void VantrelComposerBridge::requestRebindKeyboardHost() { callSlot(slots().rebindHost.call); }

platform::Task<void> VantrelComposerBridge::requestSendComposerMessage() {
  // The copy lives in this coroutine's frame, so the callable and its captures outlast the
  // suspended send even if the slot is cleared meanwhile.
  auto send = slots().send.call;
  if (!send) co_return;
  co_await send();
}

void VantrelComposerBridge::dismissComposerKeyboards() {
  // The primary focus is the active window's; without a window manager no window is active,
  // and then every shown application window counts.
  GList* windows = gtk_window_list_toplevels();
  bool anyActive = false;
  for (GList* l = windows; l; l = l->next) anyActive = anyActive || gtk_window_is_active(GTK_WINDOW(l->data));
  for (GList* l = windows; l; l = l->next) {
    auto* window = GTK_WINDOW(l->data);
    const bool primary = anyActive ? gtk_window_is_active(window)
                                   : gtk_widget_get_visible(GTK_WIDGET(window)) &&
                                         gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL;
    if (primary && gtk_window_get_focus(window)) gtk_window_set_focus(window, nullptr);
  }
  // GTK hands over the list but not references to its windows, so only the list is freed.
  g_list_free(windows);
  requestDismissKeyboardHost();
}

void VantrelComposerBridge::resetForTesting() { slots() = Slots{}; }

}  // namespace vantrel
