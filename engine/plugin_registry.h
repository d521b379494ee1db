#pragma once
// Plug-ins register their channels through a registrar the registry hands out by name.

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "engine/method_channel.h"

namespace engine {

class PluginRegistrar {
 public:
  virtual ~PluginRegistrar() = default;
  virtual const std::string& pluginName() const = 0;
  virtual BinaryMessenger& messenger() = 0;
  // The view the plug-in serves (for dialogs, clipboard, monitors); may be null in tests.
  virtual GtkWidget* view() = 0;
};

class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;
  virtual std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& name) = 0;
};

// A registry over one messenger and view.
class SimplePluginRegistry : public PluginRegistry {
 public:
  SimplePluginRegistry(BinaryMessenger& messenger, GtkWidget* view);
  std::shared_ptr<PluginRegistrar> registrarForPlugin(const std::string& name) override;

 private:
  BinaryMessenger& messenger_;
  GtkWidget* view_;
};

}  // namespace engine
