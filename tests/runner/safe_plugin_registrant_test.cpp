#include "runner/safe_plugin_registrant.h"

#include <gtest/gtest.h>

#include "engine/method_channel.h"

namespace {

struct Journal {
  std::vector<std::string> asked, released;
};

class RecordingRegistrar : public engine::PluginRegistrar {
 public:
  RecordingRegistrar(std::string name, Journal& j, engine::BinaryMessenger& m)
      : name_(std::move(name)), journal_(j), messenger_(m) {}
  ~RecordingRegistrar() override { journal_.released.push_back(name_); }
  const std::string& pluginName() const override { return name_; }
  engine::BinaryMessenger& messenger() override { return messenger_; }
  GtkWidget* view() override { return nullptr; }

 private:
  std::string name_;
  Journal& journal_;
  engine::BinaryMessenger& messenger_;
};

class RecordingRegistry : public engine::PluginRegistry {
 public:
  std::shared_ptr<engine::PluginRegistrar> registrarForPlugin(const std::string& name) override {
    journal.asked.push_back(name);
    return std::make_shared<RecordingRegistrar>(name, journal, messenger);
  }
  Journal journal;
  engine::LocalMessenger messenger;
};

TEST(SafePluginRegistrant, TableOrderAndReverseRelease) {
  std::vector<std::string> expected = {"audio_player",   "file_drop",      "file_selector",
                                       "secure_storage", "clipboard",      "video_editor",
                                       "audio_recorder", "screen_retriever", "url_launcher"};
  RecordingRegistry registry;
  fl_register_plugins_safe(&registry);
  EXPECT_EQ(registry.journal.asked, expected);
  std::vector<std::string> reversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(registry.journal.released, reversed);
}

TEST(SafePluginRegistrant, NullRegistryIsIgnored) { fl_register_plugins_safe(nullptr); }

}  // namespace
