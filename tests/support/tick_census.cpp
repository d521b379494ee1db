/*
 * Puts a counting record between GTK and each tick callback registered through the function below,
 * so live ticks can be listed. GTK holds the record as user data, runs censusForward per frame and
 * censusEnd when the tick ends, which frees it. The set has no lock, so this belongs on GTK's main
 * thread.
 */
#include "support/tick_census.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <gtkmm/widget.h>

#include <cstdlib>
#include <set>
#include <typeinfo>

namespace {

struct CensusTick {
  GtkWidget* widget;
  GtkTickCallback callback;
  gpointer data;
  GDestroyNotify notify;
  long calls = 0;
};

std::set<CensusTick*>& censusTicks() {
  static std::set<CensusTick*> ticks;
  return ticks;
}

gboolean censusForward(GtkWidget* widget, GdkFrameClock* clock, gpointer data) {
  auto* t = static_cast<CensusTick*>(data);
  // Counted before the call, so a callback in its first frame already reads 1.
  ++t->calls;
  return t->callback(widget, clock, t->data);
}

void censusEnd(gpointer data) {
  auto* t = static_cast<CensusTick*>(data);
  // Erased first, so a notify that calls ticksUnder no longer finds this tick.
  censusTicks().erase(t);
  if (t->notify) t->notify(t->data);
  delete t;
}

// The C++ class of a gtkmm widget, else the GType's name.
std::string widgetTypeName(GtkWidget* w) {
  if (auto* cpp = dynamic_cast<Gtk::Widget*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(w)))) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*cpp).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(*cpp).name();
    std::free(name);
    return out;
  }
  return G_OBJECT_TYPE_NAME(w);
}

}  // namespace

// Every caller in the process that goes through the dynamic linker (gtkmm, the app) comes here.
extern "C" guint gtk_widget_add_tick_callback(GtkWidget* widget, GtkTickCallback callback, gpointer data,
                                              GDestroyNotify notify) {
  using Add = guint (*)(GtkWidget*, GtkTickCallback, gpointer, GDestroyNotify);
  // RTLD_NEXT skips this definition, which would otherwise call itself.
  static const auto real = reinterpret_cast<Add>(dlsym(RTLD_NEXT, "gtk_widget_add_tick_callback"));
  auto* t = new CensusTick{widget, callback, data, notify};
  censusTicks().insert(t);
  return real(widget, censusForward, t, censusEnd);
}

namespace testsupport {

// Entries follow record addresses, not start order; a widget with two ticks appears twice.
std::vector<std::string> ticksUnder(GtkWidget* root) {
  std::vector<std::string> out;
  for (const auto* t : censusTicks())
    if (t->widget == root || gtk_widget_is_ancestor(t->widget, root))
      out.push_back(widgetTypeName(t->widget) + " (" + std::to_string(t->calls) + " frames)");
  return out;
}

}  // namespace testsupport
