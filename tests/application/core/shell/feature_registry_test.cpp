// The registry refuses what would make features clash, and a page must name its type to register.
#include "application/core/shell/feature_registry.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>

using namespace vantrel;

namespace {

// Has only the default constructor, while the next page takes an AppPage; either way counts as
// buildable.
struct NamedPage : Gtk::Box {
  static constexpr std::string_view kPageType = "NamedPage";
};
struct PageOfArgument : Gtk::Box {
  static constexpr std::string_view kPageType = "PageOfArgument";
  explicit PageOfArgument(const AppPage&) {}
};
// Has a type name but can be built only from an int, which separates the two concepts: it is a
// named page, yet not one the registry can build by itself.
struct UnbuildablePage : Gtk::Box {
  static constexpr std::string_view kPageType = "UnbuildablePage";
  explicit UnbuildablePage(int) {}
};

// Checked while compiling, so a page that breaks these rules stops the build instead of failing a
// test.
static_assert(AppPageWidget<NamedPage> && AppPageWidget<PageOfArgument>);
static_assert(!AppPageWidget<Gtk::Box>, "a page without a type name");
static_assert(NamedPageWidget<UnbuildablePage> && !AppPageWidget<UnbuildablePage>,
              "a page that cannot be built from its page needs a builder");

}  // namespace

TEST(FeatureRegistry, RefusesClashesAndKeepsTheFirst) {
  FeatureRegistry r;
  r.registerPage<NamedPage>();
  r.registerPage<PageOfArgument>();
  r.registerPage<NamedPage>();
  // Step 0 and the step after kPreloadStepCount lie just outside the accepted numbers.
  r.addPreloadStep(0, "before the first");
  r.addPreloadStep(kPreloadStepCount + 1, "after the last");
  r.addPreloadStep(3, "three");
  r.addPreloadStep(3, "three again");  // kept: the ownership check reports it
  r.addRootLayer("NoSuchLayer", [](Gtk::Widget& w) -> Gtk::Widget& { return w; });
  r.addRootLayer("LivePerfHudHost", [](Gtk::Widget& w) -> Gtk::Widget& { return w; });
  // The repeat carries an empty function on purpose: if it replaced the first, the last check of
  // this test would find nothing to call.
  r.addRootLayer("LivePerfHudHost", {});
  // A slot is a layer or a listener, once.
  r.addRootListener("E2eLinkShowCodeListener", []() -> Gtk::Widget& { return *Gtk::make_managed<Gtk::Box>(); });
  r.addRootLayer("E2eLinkShowCodeListener", [](Gtk::Widget& w) -> Gtk::Widget& { return w; });
  r.addRealtimeSubscription("", ServiceWatchScope::signedIn);
  EXPECT_EQ(r.pages().size(), 2u);
  // The seven are the repeated NamedPage, the two steps out of range, the unknown layer, the
  // repeated layer, the layer on a listener's slot and the unnamed subscription. The second owner
  // of step 3 is not among them.
  EXPECT_EQ(r.problems().size(), 7u);
  EXPECT_TRUE(r.rootListener("E2eLinkShowCodeListener"));
  // The slot stays with the listener that took it first; the refused layer leaves no trace.
  EXPECT_FALSE(r.rootLayer("E2eLinkShowCodeListener"));
  EXPECT_FALSE(r.rootListener("LivePerfHudHost"));
  EXPECT_TRUE(r.realtimeSubscriptions().empty());
  EXPECT_EQ(r.preloadStepOwners(3), (std::vector<std::string>{"three", "three again"}));
  // Both entries are step 3, so a shared number is kept twice and not merged.
  EXPECT_EQ(r.preloadSteps().size(), 2u);
  ASSERT_TRUE(r.rootLayer("LivePerfHudHost"));
  EXPECT_TRUE(*r.rootLayer("LivePerfHudHost"));
}

// Steps run by number, whatever order the features registered them in.
TEST(FeatureRegistry, PreloadStepsComeInNumberOrder) {
  FeatureRegistry r;
  // Registered out of order on purpose, so a registry that kept insertion order would give 29
  // first.
  for (int n : {29, 1, 17, 2}) r.addPreloadStep(n, std::to_string(n));
  std::vector<int> order;
  for (const auto& s : r.preloadSteps()) order.push_back(s.number);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 17, 29}));
}
