#include "engine/view.h"

#include <dlfcn.h>

#include <memory>
#include <optional>

#include "engine/app_host.h"
#include "engine/inner_repaint.h"
#include "engine/library_preload.h"

namespace {

class ViewHost : public engine::AppHost {
 public:
  ViewHost(engine::Project project, GtkContainer* surface)
      : project_(std::move(project)), surface_(surface) {}
  const std::vector<std::string>& entryArguments() const override { return project_.entryArguments(); }
  const std::string& assetsPath() const override { return project_.assetsPath(); }
  engine::BinaryMessenger& messenger() override { return messenger_; }
  GtkContainer* surface() override { return surface_; }
  engine::KeyringPrefetch* keyringPrefetch() override { return project_.keyringPrefetch(); }
  const engine::Project& project() const { return project_; }
  engine::LocalMessenger& localMessenger() { return messenger_; }

 private:
  engine::Project project_;
  GtkContainer* surface_;
  engine::LocalMessenger messenger_;
};

struct ViewState {
  std::unique_ptr<ViewHost> host;
  std::unique_ptr<engine::SimplePluginRegistry> registry;
  std::optional<GdkRGBA> background;
  EngineSplashPainter splash = nullptr;
  gpointer splashData = nullptr;
  void* library = nullptr;
  bool started = false;
  bool appFailed = false;  // no application content will come; the bare frame counts
  bool firstFrameDone = false;
  guint firstFrameSource = 0;
  guint startSource = 0;
};

guint firstFrameSignal = 0;

}  // namespace

struct _EngineView {
  GtkBin parent_instance;
  ViewState* state;
};

G_DEFINE_TYPE(EngineView, engine_view, GTK_TYPE_BIN)

namespace {

void startApplication(EngineView* self) {
  ViewState* st = self->state;
  if (st->started) return;
  st->started = true;
  const std::string& path = st->host->project().libraryPath();
  // The open below waits for the library's load on its own thread. The icon theme, which the
  // first page's first layout would read otherwise, is read meanwhile.
  if (GtkIconTheme* theme = gtk_icon_theme_get_default()) gtk_icon_theme_has_icon(theme, "image-missing");
  st->library = dlopen(path.c_str(), engine::applicationLibraryLoadFlags());
  if (!st->library) {
    g_warning("Engine: cannot load application library %s: %s", path.c_str(), dlerror());
    st->appFailed = true;
    return;
  }
  auto entry = reinterpret_cast<engine::AppEntryFn>(dlsym(st->library, engine::kAppEntrySymbol));
  if (!entry) {
    g_warning("Engine: %s has no entry %s", path.c_str(), engine::kAppEntrySymbol);
    st->appFailed = true;
    return;
  }
  int rc = entry(st->host.get());
  if (rc != 0) {
    g_warning("Engine: application entry returned %d", rc);
    st->appFailed = true;
  }
}

gboolean startAfterFirstFrame(gpointer data) {
  auto* self = ENGINE_VIEW(data);
  self->state->startSource = 0;
  startApplication(self);
  return G_SOURCE_REMOVE;
}

gboolean emitFirstFrame(gpointer data) {
  auto* self = ENGINE_VIEW(data);
  ViewState* st = self->state;
  st->firstFrameSource = 0;
  if (st->firstFrameDone) return G_SOURCE_REMOVE;
  st->firstFrameDone = true;
  // Handlers show and place the window first; the library loads when the loop next idles, so
  // the frame and whatever the handlers queued are sent before the loader blocks the loop.
  if (st->splash && !st->started)
    st->startSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, startAfterFirstFrame, self, nullptr);
  g_signal_emit(self, firstFrameSignal, 0);
  return G_SOURCE_REMOVE;
}

void engineViewRealize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(engine_view_parent_class)->realize(widget);
  if (!ENGINE_VIEW(widget)->state->splash) startApplication(ENGINE_VIEW(widget));
}

gboolean engineViewDraw(GtkWidget* widget, cairo_t* cr) {
  auto* self = ENGINE_VIEW(widget);
  ViewState* st = self->state;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  if (st->splash && !child) {
    // Also repaints on expose or resize until the application's own page takes over.
    st->splash(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget), st->splashData);
  } else if (!st->firstFrameDone && st->background) {
    gdk_cairo_set_source_rgba(cr, &*st->background);
    cairo_paint(cr);
  }
  // Once the application draws, a small repaint (a badge, a row) starts at the innermost
  // widget holding it; the splash and the first frame take the whole path.
  if (st->firstFrameDone && engine::drawFromInnermost(widget, cr)) return FALSE;
  gboolean handled = GTK_WIDGET_CLASS(engine_view_parent_class)->draw(widget, cr);
  // The frame counts once the splash or the application has put something in the view; the
  // signal is emitted from the loop so that handlers may move or hide the window safely.
  if (!st->firstFrameDone && st->firstFrameSource == 0 && (st->splash || child || st->appFailed))
    st->firstFrameSource = g_idle_add_full(G_PRIORITY_HIGH_IDLE, emitFirstFrame, self, nullptr);
  return handled;
}

void engineViewDispose(GObject* object) {
  auto* self = ENGINE_VIEW(object);
  if (self->state && self->state->firstFrameSource) {
    g_source_remove(self->state->firstFrameSource);
    self->state->firstFrameSource = 0;
  }
  if (self->state && self->state->startSource) {
    g_source_remove(self->state->startSource);
    self->state->startSource = 0;
  }
  G_OBJECT_CLASS(engine_view_parent_class)->dispose(object);
}

void engineViewFinalize(GObject* object) {
  auto* self = ENGINE_VIEW(object);
  // The library stays loaded: it may have left callbacks on the main loop.
  delete self->state;
  self->state = nullptr;
  G_OBJECT_CLASS(engine_view_parent_class)->finalize(object);
}

// The view takes the keyboard focus itself only while it holds nothing of the application (the
// splash). A focusable container otherwise keeps Tab for itself: GTK's container rule gives it
// the focus instead of moving it among the widgets inside, so keyboard navigation would stop on
// the view with no widget focused.
gboolean engineViewFocus(GtkWidget* widget, GtkDirectionType direction) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  if (child && gtk_widget_get_visible(child)) return gtk_widget_child_focus(child, direction);
  return GTK_WIDGET_CLASS(engine_view_parent_class)->focus(widget, direction);
}

}  // namespace

static void engine_view_class_init(EngineViewClass* klass) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->dispose = engineViewDispose;
  object_class->finalize = engineViewFinalize;
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->realize = engineViewRealize;
  widget_class->draw = engineViewDraw;
  widget_class->focus = engineViewFocus;
  firstFrameSignal = g_signal_new("first-frame", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0,
                                  nullptr, nullptr, nullptr, G_TYPE_NONE, 0);
}

static void engine_view_init(EngineView* self) {
  self->state = new ViewState();
  gtk_widget_set_app_paintable(GTK_WIDGET(self), TRUE);
  gtk_widget_set_can_focus(GTK_WIDGET(self), TRUE);
}

EngineView* engine_view_new(const engine::Project& project) {
  auto* self = ENGINE_VIEW(g_object_new(ENGINE_TYPE_VIEW, nullptr));
  self->state->host = std::make_unique<ViewHost>(project, GTK_CONTAINER(self));
  self->state->registry = std::make_unique<engine::SimplePluginRegistry>(
      self->state->host->localMessenger(), GTK_WIDGET(self));
  return self;
}

void engine_view_set_background_color(EngineView* view, const GdkRGBA* color) {
  g_return_if_fail(ENGINE_IS_VIEW(view));
  if (color)
    view->state->background = *color;
  else
    view->state->background.reset();
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

void engine_view_set_splash_painter(EngineView* view, EngineSplashPainter painter, gpointer data) {
  g_return_if_fail(ENGINE_IS_VIEW(view));
  view->state->splash = painter;
  view->state->splashData = data;
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

gboolean engine_view_application_started(EngineView* view) {
  g_return_val_if_fail(ENGINE_IS_VIEW(view), FALSE);
  return view->state->started;
}

engine::BinaryMessenger* engine_view_get_messenger(EngineView* view) {
  g_return_val_if_fail(ENGINE_IS_VIEW(view), nullptr);
  return &view->state->host->messenger();
}

engine::PluginRegistry* engine_view_get_registry(EngineView* view) {
  g_return_val_if_fail(ENGINE_IS_VIEW(view), nullptr);
  return view->state->registry.get();
}

gboolean engine_view_first_frame_done(EngineView* view) {
  g_return_val_if_fail(ENGINE_IS_VIEW(view), FALSE);
  return view->state->firstFrameDone;
}
