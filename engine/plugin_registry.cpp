#include "engine/plugin_registry.h"

namespace engine {
namespace {

class SimpleRegistrar : public PluginRegistrar {
 public:
  SimpleRegistrar(std::string name, BinaryMessenger& messenger, GtkWidget* view)
      : name_(std::move(name)), messenger_(messenger), view_(view) {}
  const std::string& pluginName() const override { return name_; }
  BinaryMessenger& messenger() override { return messenger_; }
  GtkWidget* view() override { return view_; }

 private:
  std::string name_;
  BinaryMessenger& messenger_;
  GtkWidget* view_;
};

}  // namespace

SimplePluginRegistry::SimplePluginRegistry(BinaryMessenger& messenger, GtkWidget* view)
    : messenger_(messenger), view_(view) {}

std::shared_ptr<PluginRegistrar> SimplePluginRegistry::registrarForPlugin(const std::string& name) {
  return std::make_shared<SimpleRegistrar>(name, messenger_, view_);
}

}  // namespace engine
