// A stand-in application library: it draws one label and answers a channel with what the
// engine handed it.

#include <gtk/gtk.h>
#include <unistd.h>

#include <memory>

#include "engine/app_host.h"

namespace {
std::unique_ptr<engine::MethodChannel> g_channel;
// Which thread ran the library's constructors: the one that loaded it.
const bool g_loadedOnMainThread = gettid() == getpid();
}

extern "C" __attribute__((visibility("default"))) bool probe_loaded_on_main_thread() { return g_loadedOnMainThread; }

extern "C" __attribute__((visibility("default"))) int vantrel_app_main(engine::AppHost* host) {
  GtkWidget* label = gtk_label_new("probe");
  gtk_widget_show(label);
  gtk_container_add(host->surface(), label);
  g_channel = std::make_unique<engine::MethodChannel>(host->messenger(), "probe");
  std::vector<std::string> args = host->entryArguments();
  std::string assets = host->assetsPath();
  g_channel->setMethodCallHandler([args, assets](const engine::MethodCall& call,
                                                 std::unique_ptr<engine::MethodResult> result) {
    if (call.method == "entry")
      result->success({{"args", args}, {"assets", assets}});
    else
      result->notImplemented();
  });
  return 0;
}
