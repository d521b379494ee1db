#include "application/core/shell/startup_marks.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstdio>
#include <set>

namespace vantrel {

namespace {
std::set<std::string>& printed() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

void startupMark(const std::string& name) {
  if (!startupMarksEnabled() || !printed().insert(name).second) return;
  std::printf("startup-mark %s %" G_GINT64_FORMAT "\n", name.c_str(), g_get_monotonic_time());
  std::fflush(stdout);
  const char* exitAfter = g_getenv("VANTREL_EXIT_AFTER_MARK");
  if (exitAfter && name == exitAfter)
    if (GApplication* app = g_application_get_default()) g_application_quit(app);
}

StartupMarkWhenShown::StartupMarkWhenShown(Gtk::Widget& widget, std::string name, std::function<bool()> ready)
    : name_(std::move(name)), ready_(std::move(ready)) {
  if (!startupMarksEnabled() || printed().count(name_)) return;
  draw_ = widget.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        drawn_ = true;
        arm();
        return false;
      },
      true);
}

StartupMarkWhenShown::~StartupMarkWhenShown() {
  draw_.disconnect();
  if (idle_) g_source_remove(idle_);
}

void StartupMarkWhenShown::recheck() { arm(); }

void StartupMarkWhenShown::arm() {
  // Once printed, a later change (every new message on home) has nothing to wait for.
  if (!drawn_ || idle_ || printed().count(name_) || (ready_ && !ready_())) return;
  draw_.disconnect();
  // The lowest priority runs only once input, redraws and every pending callback have had their turn.
  idle_ = g_idle_add_full(
      G_PRIORITY_LOW,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<StartupMarkWhenShown*>(data);
        self->idle_ = 0;
        startupMark(self->name_);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

}  // namespace vantrel
