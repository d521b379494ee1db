#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/state/state.h"

using namespace platform::state;

namespace {
class LabelNotifier : public Notifier<std::string> {
 public:
  std::string build() override { return "hello"; }
  void set(std::string s) { setState(std::move(s)); }
};
const NotifierProvider<LabelNotifier> labelProvider({.autoDispose = true, .name = "label"});

// A screen that updates its child in place from the state it watches.
class GreetingScreen : public Gtk::Box {
 public:
  explicit GreetingScreen(ProviderContainer& c) : scope_(c) {
    label_.set_text(scope_.watch(labelProvider, [this](const std::string& s) { label_.set_text(s); }));
    pack_start(label_);
  }
  Gtk::Label label_;

 private:
  WatchScope scope_;
};
}  // namespace

TEST(WatchScope, ScreenUpdatesFromStateAndItsSubscriptionsEndWithIt) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  Gtk::Main::init_gtkmm_internals();
  ProviderContainer c;
  auto* screen = new GreetingScreen(c);
  EXPECT_EQ(screen->label_.get_text(), "hello");
  notifierOf(c, labelProvider).set("updated");
  EXPECT_EQ(screen->label_.get_text(), "updated");
  delete screen;
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(c.exists(labelProvider));  // nothing watches it any more

  // Tied to the GTK widget's destroy signal, the scope ends even while its owner lives.
  GtkWidget* other = gtk_label_new("plain");
  g_object_ref_sink(other);
  WatchScope scope(c);
  int calls = 0;
  scope.watch(labelProvider, [&](const std::string&) { ++calls; });
  scope.endWithWidget(other);
  gtk_widget_destroy(other);
  g_object_unref(other);
  notifierOf(c, labelProvider).set("after");
  EXPECT_EQ(calls, 0);
}
