/*
 * Checks which registrars fl_register_plugins_safe asks a registry for, and in what order it lets
 * go of them. RecordingRegistry logs each requested name in a Journal and hands out a
 * RecordingRegistrar that logs the same name when destroyed, so both lists can be compared after
 * the call. GappyRegistry answers null for two names to show that the rest still go through.
 */
#include "runner/safe_plugin_registrant.h"

#include <gtest/gtest.h>

#include "engine/method_channel.h"
#include "support/log_capture.h"

namespace {

struct Journal {
  std::vector<std::string> asked, released;
};

class RecordingRegistrar : public engine::PluginRegistrar {
 public:
  RecordingRegistrar(std::string name, Journal& j, engine::BinaryMessenger& m)
      : name_(std::move(name)), journal_(j), messenger_(m) {}
  // Runs when the last shared_ptr goes. The registry keeps no copy, so this marks the moment the
  // registrant's side drops the registrar.
  ~RecordingRegistrar() override { journal_.released.push_back(name_); }
  const std::string& pluginName() const override { return name_; }
  engine::BinaryMessenger& messenger() override { return messenger_; }
  GtkWidget* view() override { return nullptr; }

 private:
  std::string name_;
  // Refers into the registry that made this registrar, and the destructor still writes to it, so
  // the registry has to live longer.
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
  // The registry is still alive here, so a full list means the registrars were gone when the call
  // returned.
  EXPECT_EQ(registry.journal.released, reversed);
}

// A registry that hands out no registrar for some plug-ins.
class GappyRegistry : public RecordingRegistry {
 public:
  std::shared_ptr<engine::PluginRegistrar> registrarForPlugin(const std::string& name) override {
    if (name == "secure_storage" || name == "url_launcher") {
      // Logged here because the base method, which logs the other names, is not reached.
      journal.asked.push_back(name);
      return nullptr;
    }
    return RecordingRegistry::registrarForPlugin(name);
  }
};

TEST(SafePluginRegistrant, NullRegistryIsIgnored) {
  LogCapture log;
  fl_register_plugins_safe(nullptr);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(log.warnings.empty());
  // A registry without a registrar for a plug-in skips only that one, and releases the others.
  GappyRegistry gappy;
  fl_register_plugins_safe(&gappy);
  // All nine names are asked for, including the two refused; 9 - 2 = 7 registrars are then
  // released.
  EXPECT_EQ(gappy.journal.asked.size(), 9u);
  EXPECT_EQ(gappy.journal.released, (std::vector<std::string>{"screen_retriever", "audio_recorder", "video_editor",
                                                              "clipboard", "file_selector", "file_drop",
                                                              "audio_player"}));
  EXPECT_TRUE(log.warnings.empty());
}

}  // namespace
