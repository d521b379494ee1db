#include "application/widgets/kit/no_tooltips.h"

#include <gtk/gtk.h>

#include <initializer_list>

namespace vantrel {

namespace {

constexpr const char* kNamedFromTooltip = "vantrel-named-from-tooltip";
constexpr const char* kWatched = "vantrel-tooltip-watched";

void keepAsAccessibleText(GtkWidget* w) {
  if (!gtk_widget_get_has_tooltip(w)) return;
  // Off first: the toolkit asks only widgets with a tooltip, and its own query handler checks
  // the same flag, so a query already under way finds nothing to show.
  gtk_widget_set_has_tooltip(w, FALSE);
  gchar* text = gtk_widget_get_tooltip_text(w);
  if (!text) return;
  if (AtkObject* a = gtk_widget_get_accessible(w)) {
    // A name the code gave the widget itself stays (the field holds only a name that was set,
    // not one derived from a label or an icon).
    const bool namedByCode = !g_object_get_data(G_OBJECT(w), kNamedFromTooltip) && a->name && *a->name;
    if (namedByCode) {
      atk_object_set_description(a, text);
    } else {
      atk_object_set_name(a, text);
      g_object_set_data(G_OBJECT(w), kNamedFromTooltip, GINT_TO_POINTER(1));
    }
  }
  g_free(text);
}

void onHasTooltip(GObject* object, GParamSpec*, gpointer) { keepAsAccessibleText(GTK_WIDGET(object)); }

// A widget met with a tooltip is watched from then on, so a text it gets later (a button that
// changes its tooltip) is caught as it is set. One that gets its first tooltip after it is shown
// is caught when the toolkit asks it for the tooltip, before anything opens.
gboolean onWidgetSignal(GSignalInvocationHint*, guint n, const GValue* params, gpointer) {
  if (n < 1 || !G_VALUE_HOLDS_OBJECT(&params[0])) return TRUE;
  auto* object = g_value_get_object(&params[0]);
  if (!GTK_IS_WIDGET(object)) return TRUE;
  auto* w = GTK_WIDGET(object);
  if (!gtk_widget_get_has_tooltip(w) || gtk_widget_in_destruction(w)) return TRUE;
  if (!g_object_get_data(G_OBJECT(w), kWatched)) {
    g_object_set_data(G_OBJECT(w), kWatched, GINT_TO_POINTER(1));
    g_signal_connect(w, "notify::has-tooltip", G_CALLBACK(onHasTooltip), nullptr);
  }
  keepAsAccessibleText(w);
  return TRUE;
}

}  // namespace

void installNoTooltips() {
  static const bool installed = [] {
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
    for (const char* signal : {"parent-set", "map", "query-tooltip"})
      g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, onWidgetSignal, nullptr, nullptr);
    return true;
  }();
  (void)installed;
}

}  // namespace vantrel
