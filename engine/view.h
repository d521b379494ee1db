#pragma once
// The GTK widget the application library draws into. It loads the library when realised and
// emits "first-frame" once, after the first frame that drew the application's content.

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
engine::BinaryMessenger* engine_view_get_messenger(EngineView* view);
engine::PluginRegistry* engine_view_get_registry(EngineView* view);
// Names handed to plug-ins so far, in order.
const std::vector<std::string>& engine_view_registered_plugins(EngineView* view);
gboolean engine_view_first_frame_done(EngineView* view);
