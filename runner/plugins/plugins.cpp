/*
 * Connects the engine's plug-in calls to GTK and GIO: clipboard text, monitor layout and opening
 * URLs. Each of these three register functions opens a channel named after its plug-in and
 * installs one handler that picks the work by method name and answers through the MethodResult it
 * is given. Replies known at once are sent inside the handler, while reading the clipboard and
 * launching a URL finish in a later callback that owns the result until it has answered. The other
 * register functions install nothing.
 */
#include "runner/plugins/plugins.h"

#include <gtk/gtk.h>

#include <list>
#include <memory>

namespace plugins {
namespace {

// Channels live as long as the process, like the plug-ins that own them.
engine::MethodChannel& keepChannel(engine::PluginRegistrar& registrar) {
  // A list, not a vector: the caller gets a reference to the new element, and adding later
  // channels must not move the earlier ones.
  static std::list<engine::MethodChannel> channels;
  return channels.emplace_back(registrar.messenger(), channelName(registrar.pluginName()));
}

void noPlatformSide(engine::PluginRegistrar&) {}

bool isLaunchableScheme(const std::string& url) {
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return false;
  gchar* lowered = g_ascii_strdown(scheme, -1);
  std::string s = lowered;
  g_free(lowered);
  g_free(scheme);
  // Besides the web, mail, phone and file schemes: the application's own fixed links, the
  // authenticator ("tavrin") and the app portal ("kessory").
  return s == "http" || s == "https" || s == "mailto" || s == "tel" || s == "file" || s == "tavrin" ||
         s == "kessory";
}

// Size is the whole monitor and the visible values are its work area: a 1920x1080 monitor at the
// origin with a 32 pixel panel on top gives size height 1080, visiblePosition dy 32 and
// visibleSize height 1048.
engine::Value monitorJson(GdkMonitor* monitor, bool primary) {
  GdkRectangle g, w;
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &w);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? model : ""},
          {"primary", primary},
          {"scaleFactor", gdk_monitor_get_scale_factor(monitor)},
          {"size", {{"width", g.width}, {"height", g.height}}},
          {"visiblePosition", {{"dx", w.x}, {"dy", w.y}}},
          {"visibleSize", {{"width", w.width}, {"height", w.height}}}};
}

}  // namespace

std::string channelName(const std::string& pluginName) { return "one.brennic.vantrel/" + pluginName; }

// The library does this work in-process; registered for the plug-in order only (runner/README.md).
void registerAudioPlayer(engine::PluginRegistrar& r) { noPlatformSide(r); }
void registerFileDrop(engine::PluginRegistrar& r) { noPlatformSide(r); }
void registerFileSelector(engine::PluginRegistrar& r) { noPlatformSide(r); }
void registerSecureStorage(engine::PluginRegistrar& r) { noPlatformSide(r); }
void registerVideoEditor(engine::PluginRegistrar& r) { noPlatformSide(r); }
void registerAudioRecorder(engine::PluginRegistrar& r) { noPlatformSide(r); }

void registerClipboard(engine::PluginRegistrar& registrar) {
  keepChannel(registrar).setMethodCallHandler(
      [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        // The argument checks are part of the branch condition, so a setText without a string
        // "text" ends in notImplemented, not in an error reply.
        if (call.method == "setText" && call.arguments.is_object() && call.arguments.contains("text") && call.arguments["text"].is_string()) {
          std::string text = call.arguments["text"].get<std::string>();
          // The length is in bytes, as GTK expects, and GTK keeps its own copy, so the local
          // string may go once the handler returns.
          gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
          result->success(true);
        } else if (call.method == "getText") {
          // The text arrives in a callback, so ownership of the result passes through the data
          // pointer and is taken back there. Null text, as when the clipboard holds none, is
          // answered with a null value.
          gtk_clipboard_request_text(
              clipboard,
              [](GtkClipboard*, const gchar* text, gpointer data) {
                std::unique_ptr<engine::MethodResult> r(static_cast<engine::MethodResult*>(data));
                r->success(text ? engine::Value(text) : engine::Value(nullptr));
              },
              result.release());
        } else {
          result->notImplemented();
        }
      });
}

void registerScreenRetriever(engine::PluginRegistrar& registrar) {
  keepChannel(registrar).setMethodCallHandler(
      [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        GdkDisplay* display = gdk_display_get_default();
        if (!display) {
          result->error("no_display", "No display");
          return;
        }
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        // GDK may name no primary monitor, as on Wayland; the first one then stands in, and
        // getAllDisplays marks that same one as primary. With no monitors it stays null and
        // getPrimaryDisplay answers null.
        if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
        if (call.method == "getPrimaryDisplay") {
          result->success(primary ? monitorJson(primary, true) : engine::Value(nullptr));
        } else if (call.method == "getAllDisplays") {
          engine::Value all = engine::Value::array();
          for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* m = gdk_display_get_monitor(display, i);
            all.push_back(monitorJson(m, m == primary));
          }
          result->success(all);
        } else {
          result->notImplemented();
        }
      });
}

void registerUrlLauncher(engine::PluginRegistrar& registrar) {
  keepChannel(registrar).setMethodCallHandler(
      [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        std::string url;
        // A missing or non-string url leaves the string empty, which has no scheme, so both
        // methods answer false.
        if (call.arguments.is_object() && call.arguments.contains("url") && call.arguments["url"].is_string())
          url = call.arguments["url"].get<std::string>();
        if (call.method == "canLaunch") {
          result->success(isLaunchableScheme(url));
        } else if (call.method == "launch") {
          // Checked here again, since launch can be called without canLaunch before it.
          if (!isLaunchableScheme(url)) {
            result->success(false);
            return;
          }
          auto* shared = result.release();
          g_app_info_launch_default_for_uri_async(
              url.c_str(), nullptr, nullptr,
              [](GObject*, GAsyncResult* res, gpointer data) {
                std::unique_ptr<engine::MethodResult> r(static_cast<engine::MethodResult*>(data));
                GError* error = nullptr;
                // A failed launch is logged and answered as success(false), the same reply a
                // refused scheme gets.
                bool ok = g_app_info_launch_default_for_uri_finish(res, &error);
                if (error) {
                  g_message("URL launch failed: %s", error->message);
                  g_error_free(error);
                }
                r->success(ok);
              },
              shared);
        } else {
          result->notImplemented();
        }
      });
}

}  // namespace plugins
