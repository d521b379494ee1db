// The baseline for start-up: a bare GTK application window that quits after its first frame.
// With --stay it stays open, the baseline of an idle process's memory (bench/home/idle_rss.py).

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

bool stay = false;

gboolean quitSoon(gpointer app) {
  // Printed at the point where the program reports its own first frame.
  g_print("startup-mark first-frame %" G_GINT64_FORMAT "\n", g_get_monotonic_time());
  fflush(stdout);
  g_application_quit(G_APPLICATION(app));
  return G_SOURCE_REMOVE;
}

gboolean onDraw(GtkWidget*, cairo_t*, gpointer app) {
  static bool once = false;
  if (!once) {
    once = true;
    if (stay) {
      g_print("startup-mark first-frame %" G_GINT64_FORMAT "\n", g_get_monotonic_time());
      fflush(stdout);
    } else {
      g_idle_add_full(G_PRIORITY_HIGH_IDLE, quitSoon, app, nullptr);
    }
  }
  return FALSE;
}

void activate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  GtkWidget* label = gtk_label_new("bare");
  gtk_container_add(GTK_CONTAINER(window), label);
  g_signal_connect_after(label, "draw", G_CALLBACK(onDraw), app);
  gtk_widget_show_all(window);
}

}  // namespace

int main(int argc, char** argv) {
  // GApplication would take the option for a file to open.
  if (argc > 1 && std::strcmp(argv[1], "--stay") == 0) {
    stay = true;
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  GtkApplication* app = gtk_application_new("one.brennic.bench.bare", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
