#include "application/core/shell/window_focus.h"

#include <gtk/gtk.h>

#include "application/core/common/app_provider_container.h"

namespace vantrel {

const platform::state::NotifierProvider<WindowFocusNotifier> windowFocusedProvider({.name = "windowFocusedProvider"});

void bindWindowFocus(GtkWindow* window) {
  if (!window) return;
  auto sync = +[](GObject* obj, GParamSpec*, gpointer) {
    platform::state::notifierOf(appProviderContainer(), windowFocusedProvider)
        .setFocused(gtk_window_is_active(GTK_WINDOW(obj)));
  };
  g_signal_connect(window, "notify::is-active", G_CALLBACK(sync), nullptr);
  sync(G_OBJECT(window), nullptr, nullptr);
}

void deferAfterFrame(std::function<void()> callback, std::function<bool()> isValid) {
  platform::state::addPostFrameCallback(std::move(callback), std::move(isValid));
}

}  // namespace vantrel
