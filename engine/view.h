#pragma once
// The GTK widget the application library draws into. It loads the library when realised and
// emits "first-frame" once, after the first frame that drew the application's content.
// With a splash painter the view draws its first frame itself and loads the library only
// after that frame, so the first frame never waits for the library and what it links.

#include <gtk/gtk.h>

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "engine/project.h"

G_BEGIN_DECLS
#define ENGINE_TYPE_VIEW (engine_view_get_type())
G_DECLARE_FINAL_TYPE(EngineView, engine_view, ENGINE, VIEW, GtkBin)
G_END_DECLS

// Takes a copy of the project.
EngineView* engine_view_new(const engine::Project& project);
void engine_view_set_background_color(EngineView* view, const GdkRGBA* color);
// Paints the whole view while the application has put nothing in it. Set before the view is
// realised; the library then loads right after the first frame instead of at realisation.
using EngineSplashPainter = void (*)(cairo_t* cr, int width, int height, gpointer data);
void engine_view_set_splash_painter(EngineView* view, EngineSplashPainter painter, gpointer data);
// Whether the application library has been started (loaded and entered, or failed to).
gboolean engine_view_application_started(EngineView* view);
engine::BinaryMessenger* engine_view_get_messenger(EngineView* view);
engine::PluginRegistry* engine_view_get_registry(EngineView* view);
gboolean engine_view_first_frame_done(EngineView* view);
