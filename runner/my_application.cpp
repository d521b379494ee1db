#include "runner/my_application.h"

#include <gdk/gdkx.h>
#include <pango/pangocairo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/library_preload.h"
#include "engine/project.h"
#include "engine/startup_marks.h"
#include "engine/view.h"
#include "packages/brennic_ui/splash_backdrop.h"
#include "runner/keyring_prefetch.h"
#include "runner/lomiri_notifications.h"
#include "runner/lomiri_scale.h"
#include "runner/safe_plugin_registrant.h"
#include "runner/window_geometry.h"

struct _MyApplication {
  GtkApplication parent_instance;
  char** dart_entrypoint_arguments;  // NULL-terminated copy of argv[1..]
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace runner {

const ProcessIdentity& processIdentity(bool watcher) {
  static const ProcessIdentity ui{"one.brennic.vantrel", "Vantrel", "one.brennic.vantrel",
                                  G_APPLICATION_NON_UNIQUE, "one.brennic.vantrel"};
  static const ProcessIdentity notify{
      "one.brennic.vantrel.notify", "Vantrel notifications", "one.brennic.vantrel.notify",
      static_cast<GApplicationFlags>(G_APPLICATION_NON_UNIQUE | G_APPLICATION_IS_SERVICE),
      "one.brennic.vantrel"};
  return watcher ? notify : ui;
}

bool hasNotifyWatcherFlag(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], kNotifyWatcherFlag) == 0) return true;
  return false;
}

bool hasNotifyWatcherFlag(const std::vector<std::string>& entryArgs) {
  for (const auto& a : entryArgs)
    if (a == kNotifyWatcherFlag) return true;
  return false;
}

TitleMode titleMode(bool watcher, bool mobile, bool x11, const std::string& wmName) {
  if (mobile) return TitleMode::undecorated;
  if (watcher) return TitleMode::plainTitle;
  if (x11 && wmName != "GNOME Shell") return TitleMode::plainTitle;
  return TitleMode::headerBar;
}

const char* backgroundBeforeFirstFrame(bool mobile) { return mobile ? "#0B1020" : "#FBFAFF"; }

void paintSplashFirstFrame(cairo_t* cr, int width, int height, gpointer) {
  brennic_ui::paintSplashBackdrop(cr, width, height);
}

}  // namespace runner

namespace {

std::vector<std::string> entryArgs(MyApplication* self) {
  std::vector<std::string> out;
  for (char** p = self->dart_entrypoint_arguments; p && *p; ++p) out.emplace_back(*p);
  return out;
}

// The icon's sizes for the window manager, made from one large picture: by name GTK loads the
// icon once per size the theme lists, and where every size is the same large PNG (as the
// launcher installs it) that is seven full decodes, some 25 ms.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kLargeIconSize = 256;

GList* iconListFrom(GdkPixbuf* large) {
  GList* list = nullptr;
  for (int size : kIconSizes)
    list = g_list_append(list, size == gdk_pixbuf_get_width(large)
                                   ? g_object_ref(large)
                                   : gdk_pixbuf_scale_simple(large, size, size, GDK_INTERP_BILINEAR));
  return list;
}

GList* windowIconList(const char* iconName) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  GdkPixbuf* large = theme ? gtk_icon_theme_load_icon(theme, iconName, kLargeIconSize, GTK_ICON_LOOKUP_FORCE_SIZE,
                                                      nullptr)
                           : nullptr;
  if (!large) return nullptr;
  GList* list = iconListFrom(large);
  g_object_unref(large);
  return list;
}

void applyWindowIcons(GtkWindow* window, GList* icons) {
  gtk_window_set_default_icon_list(icons);
  if (window) gtk_window_set_icon_list(window, icons);
}

void setWindowIcons(GtkWindow* window, const runner::ProcessIdentity& id) {
  if (GList* icons = windowIconList(id.iconName)) {
    applyWindowIcons(window, icons);
    g_list_free_full(icons, g_object_unref);
    return;
  }
  gtk_window_set_default_icon_name(id.iconName);
  if (window) gtk_window_set_icon_name(window, id.iconName);
}

// The theme's file of the icon, decoded and scaled on a thread: the decode (some 10 ms) would
// otherwise hold up the first page's first frames.
struct IconDecode {
  GWeakRef window;
  std::string file;
  GList* icons = nullptr;
};

void freeIconDecode(gpointer data) {
  auto* job = static_cast<IconDecode*>(data);
  g_weak_ref_clear(&job->window);
  if (job->icons) g_list_free_full(job->icons, g_object_unref);
  delete job;
}

void decodeIcon(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<IconDecode*>(data);
  if (GdkPixbuf* large = gdk_pixbuf_new_from_file_at_scale(job->file.c_str(), kLargeIconSize, kLargeIconSize, FALSE,
                                                           nullptr)) {
    job->icons = iconListFrom(large);
    g_object_unref(large);
  }
  g_task_return_boolean(task, job->icons != nullptr);
}

void iconDecoded(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<IconDecode*>(g_task_get_task_data(G_TASK(result)));
  // A window closed meanwhile still leaves the default icon for later windows.
  auto* window = static_cast<GtkWindow*>(g_weak_ref_get(&job->window));
  if (job->icons)
    applyWindowIcons(window, job->icons);
  else
    setWindowIcons(window, runner::processIdentity(false));
  if (window) g_object_unref(window);
}

void setWindowIconsFromTheme(GtkWindow* window) {
  const char* name = runner::processIdentity(false).iconName;
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  GtkIconInfo* info =
      theme ? gtk_icon_theme_lookup_icon(theme, name, kLargeIconSize, GTK_ICON_LOOKUP_FORCE_SIZE) : nullptr;
  const char* file = info ? gtk_icon_info_get_filename(info) : nullptr;
  if (!file) {
    // Built in or missing: GTK's own way.
    if (info) g_object_unref(info);
    setWindowIcons(window, runner::processIdentity(false));
    return;
  }
  auto* job = new IconDecode{};
  g_weak_ref_init(&job->window, window);
  job->file = file;
  g_object_unref(info);
  GTask* task = g_task_new(nullptr, nullptr, iconDecoded, nullptr);
  g_task_set_task_data(task, job, freeIconDecode);
  // On a thread of its own at the lowest priority: nothing on screen waits for the icon, and on a
  // machine of few cores the decode would otherwise take turns from the start-up's own work (the
  // keyring's answer, the first page). Not the idle class, which a busy machine could starve.
  g_thread_unref(g_thread_new("vantrel-icon", +[](gpointer data) -> gpointer {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);  // this thread only, on Linux
    auto* task = static_cast<GTask*>(data);
    decodeIcon(task, nullptr, g_task_get_task_data(task), nullptr);
    g_object_unref(task);
    return nullptr;
  }, task));
}

void setWindowIconsWhenIdle(GtkWindow* window) {
  GWeakRef* ref = g_new0(GWeakRef, 1);
  g_weak_ref_init(ref, window);
  // Below the lowest priority the first page's own callbacks use, so it comes after all of them.
  g_idle_add_full(
      G_PRIORITY_LOW + 10,
      [](gpointer data) -> gboolean {
        auto* window = static_cast<GtkWindow*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
        setWindowIconsFromTheme(window);
        if (window) g_object_unref(window);
        return G_SOURCE_REMOVE;
      },
      ref,
      [](gpointer data) {
        g_weak_ref_clear(static_cast<GWeakRef*>(data));
        g_free(data);
      });
}

void firstFrameCb(EngineView* view, gpointer data) {
  auto* self = MY_APPLICATION(data);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  bool watcher = runner::hasNotifyWatcherFlag(entryArgs(self));
  if (watcher) {
    if (GTK_IS_WINDOW(toplevel)) hide_notify_watcher_window(GTK_WINDOW(toplevel));
    runner::g_placement_locked = true;
  } else {
    gtk_widget_show(toplevel);
    if (GTK_IS_WINDOW(toplevel)) {
      if (vantrel_is_lomiri_mobile())
        ensure_lomiri_mobile_surface(GTK_WINDOW(toplevel));
      else
        place_window(GTK_WINDOW(toplevel));
      runner::g_placement_locked = true;
    }
  }
  // Lets start-up be measured from outside without a window manager's help; the application
  // prints its later milestones the same way.
  const char* exitAfterMark = g_getenv("VANTREL_EXIT_AFTER_MARK");
  if (engine::startupMarksEnabled()) {
    g_print("startup-mark first-frame %" G_GINT64_FORMAT "\n", g_get_monotonic_time());
    fflush(stdout);
  }
  // The window's icon is looked up only once the loop is idle, and decoded on a thread: neither
  // the splash nor the first page shows it, and the application library loads right after this
  // frame.
  if (!watcher) setWindowIconsWhenIdle(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  if (exitAfterMark && std::strcmp(exitAfterMark, "first-frame") == 0) g_application_quit(G_APPLICATION(self));
}

void setWatcherWindowHints(GtkWindow* window) {
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_keep_below(window, TRUE);
}

void myApplicationActivate(GApplication* application) {
  auto* self = MY_APPLICATION(application);
  runner::g_placement_locked = false;
  std::vector<std::string> args = entryArgs(self);
  bool watcher = runner::hasNotifyWatcherFlag(args);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
  bool mobile = vantrel_is_lomiri_mobile();

  GdkScreen* screen = gtk_window_get_screen(window);
  bool x11 = false;
  std::string wmName;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_SCREEN(screen)) {
    x11 = true;
    const gchar* name = gdk_x11_screen_get_window_manager_name(screen);
    if (name) wmName = name;
  }
#endif
  switch (runner::titleMode(watcher, mobile, x11, wmName)) {
    case runner::TitleMode::undecorated:
      gtk_window_set_decorated(window, FALSE);
      gtk_window_set_title(window, "");
      break;
    case runner::TitleMode::plainTitle:
      gtk_window_set_title(window, "Vantrel");
      break;
    case runner::TitleMode::headerBar: {
      GtkHeaderBar* header = GTK_HEADER_BAR(gtk_header_bar_new());
      gtk_widget_show(GTK_WIDGET(header));
      gtk_header_bar_set_title(header, "Vantrel");
      gtk_header_bar_set_show_close_button(header, TRUE);
      gtk_window_set_titlebar(window, GTK_WIDGET(header));
      break;
    }
  }
  if (watcher)
    gtk_window_set_default_size(window, 1, 1);
  else
    gtk_window_set_default_size(window, 1280, 720);
  if (watcher) setWindowIcons(window, runner::processIdentity(true));

  if (watcher) {
    setWatcherWindowHints(window);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_move(window, -32000, -32000);
  } else if (mobile) {
    ensure_lomiri_mobile_surface(window);
  } else {
    place_window(window);
  }
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_window_focus_out), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete), nullptr);

  if (watcher) {
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_move(window, -32000, -32000);
    hide_notify_watcher_window(window);
  } else if (mobile) {
    g_signal_connect(window, "configure-event", G_CALLBACK(on_lomiri_configure), nullptr);
    gtk_widget_show(GTK_WIDGET(window));
    ensure_lomiri_mobile_surface(window);
  } else {
    gtk_widget_show(GTK_WIDGET(window));
    place_window(window);
  }

  engine::Project project = engine::Project::createDefault();
  project.setEntryArguments(args);
  if (!watcher) project.setKeyringPrefetch(runner::startKeyringPrefetch());
  EngineView* view = engine_view_new(project);
  GdkRGBA background;
  gdk_rgba_parse(&background, runner::backgroundBeforeFirstFrame(mobile));
  engine_view_set_background_color(view, &background);
  // The window shows the splash's first frame at once; the application library, with everything
  // it links, loads right after that frame and its splash takes over from the same picture.
  // The watcher shows nothing and needs its library at once.
  if (!watcher) engine_view_set_splash_painter(view, runner::paintSplashFirstFrame, nullptr);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "first-frame", G_CALLBACK(firstFrameCb), self);
  gtk_widget_realize(GTK_WIDGET(view));
  fl_register_plugins_safe(engine_view_get_registry(view));
  lomiri_notifications_register(engine_view_get_messenger(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

gboolean myApplicationLocalCommandLine(GApplication* application, gchar*** arguments, int* exit_status) {
  auto* self = MY_APPLICATION(application);
  // argv[1..] goes to the engine untouched; GLib parses no options.
  self->dart_entrypoint_arguments = g_strdupv(*arguments + 1);
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }
  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

void myApplicationStartup(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
  // Pango reads the font configuration on a thread of its own once its font map exists, and the
  // first text drawn waits for it. Made now, the reading runs beside the window's first frame
  // and the library's load instead of holding up the first page's text. The watcher draws none.
  if (runner::hasNotifyWatcherFlag(entryArgs(MY_APPLICATION(application)))) return;
  pango_cairo_font_map_get_default();
  // The first keyring reads run beside the window's first frame and the library's load. Not
  // before GTK's start: the display's opening edits the environment, which the thread reads.
  runner::startKeyringPrefetch();
  // The library and everything it links load beside the window's first frame (the view's open of
  // it after that frame waits for what is left). Last: while a load runs, no thread can start
  // (a new thread's TLS set-up waits for the loader), and the two above start theirs. The
  // watcher loads the library at once, in the view. Nor may the main thread look a symbol up
  // meanwhile: the first pointer event builds GTK's tooltip window from a template, and the
  // builder finds the types it names and GTK has not yet registered with dlsym.
  g_type_ensure(GTK_TYPE_IMAGE);
  g_type_ensure(GTK_TYPE_LABEL);
  engine::startLibraryPreload(engine::Project::createDefault().libraryPath());
}

void myApplicationShutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

void myApplicationDispose(GObject* object) {
  auto* self = MY_APPLICATION(object);
  g_clear_pointer(&self->dart_entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

}  // namespace

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = myApplicationActivate;
  G_APPLICATION_CLASS(klass)->local_command_line = myApplicationLocalCommandLine;
  G_APPLICATION_CLASS(klass)->startup = myApplicationStartup;
  G_APPLICATION_CLASS(klass)->shutdown = myApplicationShutdown;
  G_OBJECT_CLASS(klass)->dispose = myApplicationDispose;
}

static void my_application_init(MyApplication*) {}

void hide_notify_watcher_window(GtkWindow* window) {
  if (!window) return;
  setWatcherWindowHints(window);
  gtk_window_iconify(window);
  gtk_widget_hide(GTK_WIDGET(window));
  if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_withdraw(gdkWindow);
}

MyApplication* my_application_new(gboolean watcher) {
  const auto& id = runner::processIdentity(watcher);
  g_set_prgname(id.prgname);
  g_set_application_name(id.applicationName);
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", id.applicationId,
                                     "flags", id.flags, nullptr));
}
