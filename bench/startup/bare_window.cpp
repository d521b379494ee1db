// The baseline for start-up: a bare GTK application window that quits after its first frame.
// With --stay it stays open, the baseline of an idle process's memory (bench/home/idle_rss.py).
// With --lines it stays open and paints each line read from stdin as a small count: the floor of
// one wake-up and one frame for a changed count, the anchor of a message's cost
// (bench/home/app_message.py).

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

bool stay = false;
bool lines = false;
GtkWidget* shown = nullptr;
char count[16] = "";

gboolean drawCount(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_move_to(cr, 2, 14);
  cairo_show_text(cr, count);
  return FALSE;
}

gboolean onLine(GIOChannel* in, GIOCondition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(in, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_NORMAL && line) {
    g_strlcpy(count, g_strchomp(line), sizeof count);
    gtk_widget_queue_draw(shown);
  }
  g_free(line);
  return status != G_IO_STATUS_EOF && status != G_IO_STATUS_ERROR;
}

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
  g_signal_connect_after(label, "draw", G_CALLBACK(onDraw), app);
  if (lines) {
    // A badge-sized count in a corner, painted by itself: a changed count costs a wake-up, one
    // redraw request and a frame of its few pixels, with no text layout or size negotiation.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    shown = gtk_drawing_area_new();
    gtk_widget_set_size_request(shown, 24, 18);
    gtk_widget_set_halign(shown, GTK_ALIGN_START);
    g_signal_connect(shown, "draw", G_CALLBACK(drawCount), nullptr);
    gtk_box_pack_start(GTK_BOX(box), shown, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
  } else {
    gtk_container_add(GTK_CONTAINER(window), label);
  }
  gtk_widget_show_all(window);
}

}  // namespace

int main(int argc, char** argv) {
  // GApplication would take the option for a file to open.
  if (argc > 1 && (std::strcmp(argv[1], "--stay") == 0 || std::strcmp(argv[1], "--lines") == 0)) {
    stay = true;
    lines = std::strcmp(argv[1], "--lines") == 0;
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  GtkApplication* app = gtk_application_new("one.brennic.bench.bare", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
  if (lines) {
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onLine, nullptr);
    g_io_channel_unref(in);
  }
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
