/*
 * Ties a scope's subscriptions to a GTK widget's "destroy" signal, and undoes that tie before the
 * scope dies or moves to another widget.
 */
#include "platform/state/watch_scope.h"

#include <glib-object.h>

namespace platform::state {

WatchScope::~WatchScope() {
  if (widget_ && handler_) {
    g_signal_handler_disconnect(widget_, handler_);
    g_object_remove_weak_pointer(G_OBJECT(widget_), &widget_);
  }
  subs_.clear();
}

void WatchScope::endWithWidget(void* gtkWidget) {
  if (widget_ && handler_) {
    g_signal_handler_disconnect(widget_, handler_);
    g_object_remove_weak_pointer(G_OBJECT(widget_), &widget_);
  }
  widget_ = gtkWidget;
  // GObject nulls widget_ when the widget goes, so a later disconnect skips it.
  g_object_add_weak_pointer(G_OBJECT(widget_), &widget_);
  handler_ = g_signal_connect_swapped(
      widget_, "destroy", G_CALLBACK(+[](WatchScope* self) { self->clear(); }), this);
}

}  // namespace platform::state
