// The keyboard host in a Lomiri handset session on a real display: focus binds it to a real
// field and gives the pages room, unfocus unbinds it; the system keyboard's slot with its
// fallback hint (on the fake clock), the composer's panel, lifecycle and back.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>

#include "application/core/keyboard/in_app_keyboard_host_bound.h"
#include "application/core/keyboard/in_app_keyboard_prefs.h"
#include "application/core/keyboard/keyboard_view_inset.h"
#include "application/core/keyboard/ubuntu_touch_system_keyboard.h"
#include "application/core/keyboard/vantrel_composer_bridge.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/preloaded_value.h"
#include "application/widgets/keyboard/keyboard_host.h"
#include "application/widgets/keyboard/keyboard_metrics.h"
#include "application/widgets/keyboard/vantrel_keyboard_key.h"
#include "application/widgets/keyboard/vantrel_soft_keyboard.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "support/scoped_test_prefs.h"

using namespace vantrel;
using namespace std::chrono_literals;
namespace keys = vantrel::in_app_keyboard_keys;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilIdle;

namespace {

class KeyboardHostGuiTest : public testsupport::GuiTest {
 protected:
  void SetUp() override {
    resetPreloadsForTesting();
    UbuntuTouchSystemKeyboard::preload().detach();
    resetSystemKeyboardRequestsForTesting();
    GuiTest::SetUp();
  }
  void TearDown() override {
    host_ = nullptr;
    GuiTest::TearDown();
    VantrelComposerBridge::resetForTesting();
    resetPreloadsForTesting();
    UbuntuTouchSystemKeyboard::preload().detach();
  }
  // A handset window of width x height with three fields under the host.
  // With a layer, the host sits under an overlay whose top layer (a dialog, say) holds one more
  // field, outside the host's own tree.
  void open(bool armed, InAppKeyboardSource source, int width = 420, int height = 860, bool withLayer = false) {
    std::map<std::string, std::string> env = {{"XDG_CURRENT_DESKTOP", "Lomiri"}, {"FORM_FACTOR", "handset"}};
    if (armed) env["VANTREL_UT_MALIIT"] = "1";
    auto names = testsupport::ubuntuTouchSessionVariables();
    names.push_back("VANTREL_UT_MALIIT");
    env_.emplace(names, env);
    preloadInAppKeyboardSource(source);
    window_->set_default_size(width, height);
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    number_ = Gtk::make_managed<Gtk::Entry>();
    applyKeyboardType(number_->gobj(), KeyboardType::number);
    view_ = Gtk::make_managed<Gtk::TextView>();
    view_->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_SENTENCES);
    page->pack_start(*entry_, Gtk::PACK_SHRINK);
    page->pack_start(*number_, Gtk::PACK_SHRINK);
    page->pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
    host_ = Gtk::make_managed<VantrelKeyboardHost>(*page);
    if (withLayer) {
      overlay_ = Gtk::make_managed<Gtk::Overlay>();
      overlay_->add(*host_);
      layer_ = Gtk::make_managed<Gtk::EventBox>();
      layerCard_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
      layerCard_->set_valign(Gtk::ALIGN_END);
      layerCard_->set_margin_bottom(10);
      layerEntry_ = Gtk::make_managed<Gtk::Entry>();
      layerCard_->pack_start(*layerEntry_, Gtk::PACK_SHRINK);
      layer_->add(*layerCard_);
      overlay_->add_overlay(*layer_);
      window_->add(*overlay_);
    } else {
      window_->add(*host_);
    }
    window_->show_all();
    ASSERT_TRUE(testsupport::pumpUntilPainted(*window_));
    // A shown window focuses its first field by itself; each test starts without focus.
    unfocus();
    resetSystemKeyboardRequestsForTesting();
  }
  void focus(Gtk::Widget& w) {
    w.grab_focus();
    ASSERT_TRUE(pumpUntilIdle());
  }
  void unfocus() {
    window_->unset_focus();
    ASSERT_TRUE(pumpUntilIdle());
  }
  // A press and release in the middle of the widget, through its own input window.
  void tap(Gtk::Widget& w) {
    ASSERT_TRUE(pumpUntilDone([&] { return w.get_mapped() && w.get_allocated_height() > 0; }));
    GdkWindow* input = testsupport::inputWindowOf(window_->get_window()->gobj(), w.gobj());
    if (!input) input = w.get_window()->gobj();
    auto a = w.get_allocation();
    const bool own = gdk_window_get_width(input) == a.get_width() && gdk_window_get_height(input) == a.get_height();
    const double x = (own ? 0 : a.get_x()) + a.get_width() / 2.0, y = (own ? 0 : a.get_y()) + a.get_height() / 2.0;
    testsupport::sendButton(input, GDK_BUTTON_PRESS, x, y);
    testsupport::sendButton(input, GDK_BUTTON_RELEASE, x, y);
    ASSERT_TRUE(pumpUntilIdle());
  }
  bool hostBound() { return container_.read(inAppKeyboardHostBoundProvider); }
  double published() { return container_.read(keyboardViewInsetProvider); }
  int contentHeight() { return host_->content().get_allocated_height(); }
  bool inhibitsSystemKeyboard(Gtk::Widget& w) {
    GtkInputHints hints = GTK_INPUT_HINT_NONE;
    g_object_get(w.gobj(), "input-hints", &hints, nullptr);
    return hints & GTK_INPUT_HINT_INHIBIT_OSK;
  }

  testsupport::TempDir dir_;
  testsupport::ScopedTestPrefs prefs_{dir_.path()};
  std::optional<testsupport::ScopedEnvironment> env_;
  VantrelKeyboardHost* host_ = nullptr;
  Gtk::Overlay* overlay_ = nullptr;
  Gtk::EventBox* layer_ = nullptr;
  Gtk::Box* layerCard_ = nullptr;
  Gtk::Entry* layerEntry_ = nullptr;
  Gtk::Entry* entry_ = nullptr;
  Gtk::Entry* number_ = nullptr;
  Gtk::TextView* view_ = nullptr;
};

}  // namespace

TEST_F(KeyboardHostGuiTest, FocusBindsTheBuiltInKeyboardAndGivesThePagesRoom) {
  open(false, InAppKeyboardSource::vantrel);
  const int fullHeight = host_->get_allocated_height();
  ASSERT_TRUE(pumpUntilDone([&] { return contentHeight() == fullHeight; }));
  focus(*view_);
  ASSERT_TRUE(host_->bound());
  EXPECT_TRUE(hostBound());
  ASSERT_TRUE(host_->showsSoftKeyboard());
  const double estimate = vantrelSoftKeyboardEstimateHeight(*host_, InAppKeyboardSize::normal);
  EXPECT_GT(estimate, 100);
  EXPECT_EQ(host_->bottomInset(), estimate);
  EXPECT_EQ(published(), estimate);
  ASSERT_TRUE(pumpUntilDone([&] { return contentHeight() == fullHeight - static_cast<int>(estimate); }))
      << contentHeight() << " of " << fullHeight << " with " << estimate;
  EXPECT_FALSE(host_->showsLomiriSlot());
  // The system keyboard is asked to stay down, after the frame.
  EXPECT_GE(systemKeyboardRequests().hides, 1);
  EXPECT_EQ(systemKeyboardRequests().shows, 0);
  EXPECT_TRUE(inhibitsSystemKeyboard(*view_));
  // The keyboard types into the bound field through real key taps.
  auto* keyboard = host_->softKeyboard();
  ASSERT_TRUE(testsupport::pumpUntilPainted(*keyboard));
  for (auto* k : keyboard->keys())
    if (g_ascii_strcasecmp(k->accessibleName().c_str(), "h") == 0) {
      tap(*k);
      break;
    }
  EXPECT_EQ(view_->get_buffer()->get_text(), "H");  // the field capitalises sentences
  EXPECT_TRUE(view_->is_focus());
  testsupport::screenshot(*window_, "keyboard_host_built_in", "keyboard");

  // Another field: the same keyboard, rebound; a number field opens on the numeric page.
  focus(*number_);
  EXPECT_EQ(host_->boundField(), number_);
  EXPECT_EQ(keyboard->inputs().firstPage, VantrelKeyboardPage::numeric);
  EXPECT_FALSE(keyboard->inputs().autoCapitalize);
  EXPECT_TRUE(keyboard->inputs().onSubmit);  // a single-line field submits

  unfocus();
  EXPECT_FALSE(host_->bound());
  EXPECT_FALSE(hostBound());
  EXPECT_FALSE(host_->showsSoftKeyboard());
  EXPECT_EQ(published(), 0);
  EXPECT_TRUE(pumpUntilDone([&] { return contentHeight() == fullHeight; }));
}

TEST_F(KeyboardHostGuiTest, SystemKeyboardGetsItsSlotAndTheFallbackHintAfterTheDelay) {
  open(true, InAppKeyboardSource::system);
  ASSERT_TRUE(UbuntuTouchSystemKeyboard::isActive());
  focus(*entry_);
  ASSERT_TRUE(host_->showsLomiriSlot());
  EXPECT_FALSE(host_->showsSoftKeyboard());
  const double reserve = host_->get_allocated_height() * 0.40;  // a portrait phone
  EXPECT_DOUBLE_EQ(host_->bottomInset(), reserve);
  EXPECT_TRUE(host_->systemKeyboardRequested());
  EXPECT_EQ(systemKeyboardRequests().shows, 1);
  EXPECT_FALSE(inhibitsSystemKeyboard(*entry_));

  clock_.advance(2799ms);
  EXPECT_FALSE(host_->fallbackHintShown());
  clock_.advance(1ms);
  ASSERT_TRUE(host_->fallbackHintShown());
  EXPECT_DOUBLE_EQ(host_->bottomInset(), reserve + 26);
  EXPECT_DOUBLE_EQ(published(), reserve + 26);
  ASSERT_TRUE(pumpUntilDone([&] { return host_->lomiriSlot().hintBar().get_mapped(); }));
  // The bar stands right above the reserved area, which ends at the window's bottom.
  auto& slot = host_->lomiriSlot();
  ASSERT_TRUE(pumpUntilDone([&] { return slot.get_allocated_height() == static_cast<int>(reserve) + 26; }));
  int x = 0, hintY = 0, reserveY = 0;
  ASSERT_TRUE(slot.hintBar().translate_coordinates(*host_, 0, 0, x, hintY));
  ASSERT_TRUE(slot.reserveArea().translate_coordinates(*host_, 0, 0, x, reserveY));
  EXPECT_EQ(hintY + 26, reserveY);
  EXPECT_EQ(reserveY + static_cast<int>(reserve), host_->get_allocated_height());
  testsupport::screenshot(*window_, "keyboard_host_lomiri_hint", "keyboard");

  // Typing hides it.
  entry_->set_text("a");
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(host_->fallbackHintShown());
  EXPECT_DOUBLE_EQ(host_->bottomInset(), reserve);
}

TEST_F(KeyboardHostGuiTest, TypingBeforeTheDelayPreventsTheHintAndTheHintFallsBackForGood) {
  open(true, InAppKeyboardSource::system);
  focus(*entry_);
  entry_->set_text("x");
  clock_.advance(3000ms);
  EXPECT_FALSE(host_->fallbackHintShown());
  EXPECT_FALSE(host_->fallbackPending());

  // An empty field: the hint comes, and a tap on it switches to the built-in keyboard at once.
  focus(*view_);
  clock_.advance(2800ms);
  ASSERT_TRUE(host_->fallbackHintShown());
  tap(host_->lomiriSlot().hintBar());
  ASSERT_TRUE(pumpUntilDone([&] { return host_->showsSoftKeyboard(); }));
  EXPECT_EQ(container_.read(inAppKeyboardSourceProvider), InAppKeyboardSource::vantrel);
  EXPECT_EQ(prefs_.prefs().getString(keys::kSource), std::optional<std::string>("vantrel"));
  EXPECT_TRUE(UbuntuTouchSystemKeyboard::forcedInAppKeyboard());
  EXPECT_FALSE(host_->showsLomiriSlot());
  EXPECT_EQ(host_->boundField(), view_);
  EXPECT_FALSE(host_->systemKeyboardRequested());
}

// The settings page's choice takes effect on the bound field at once.
TEST_F(KeyboardHostGuiTest, ChangingTheSourceWhileBoundSwitchesKeyboardsAtOnce) {
  open(true, InAppKeyboardSource::vantrel);
  focus(*entry_);
  ASSERT_TRUE(host_->showsSoftKeyboard());
  auto& source = platform::state::notifierOf(container_, inAppKeyboardSourceProvider);
  platform::blockOn(source.setSource(InAppKeyboardSource::system));
  EXPECT_TRUE(host_->showsLomiriSlot());
  EXPECT_FALSE(host_->showsSoftKeyboard());
  EXPECT_TRUE(host_->systemKeyboardRequested());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(inhibitsSystemKeyboard(*entry_));
  platform::blockOn(source.setSource(InAppKeyboardSource::vantrel));
  EXPECT_TRUE(host_->showsSoftKeyboard());
  EXPECT_FALSE(host_->systemKeyboardRequested());
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_TRUE(inhibitsSystemKeyboard(*entry_));
  // A preference the keyboard shows reaches it while bound.
  platform::blockOn(platform::state::notifierOf(container_, inAppKeyboardSizeProvider).setSize(InAppKeyboardSize::mini));
  EXPECT_EQ(host_->softKeyboard()->inputs().size, InAppKeyboardSize::mini);
  EXPECT_EQ(host_->bottomInset(), vantrelSoftKeyboardEstimateHeight(*host_, InAppKeyboardSize::mini));
}

// What serves when the system keyboard is chosen but cannot serve, or is already up, or a
// composer panel stands in the keyboard's place.
TEST_F(KeyboardHostGuiTest, NothingOrTheBuiltInKeyboardWhereTheSystemOneCannotServe) {
  open(false, InAppKeyboardSource::system);  // chosen, not armed
  focus(*entry_);
  EXPECT_TRUE(host_->showsSoftKeyboard());
  EXPECT_FALSE(host_->showsLomiriSlot());

  host_->setPlatformBottomInset(81);  // a system keyboard visibly up
  EXPECT_FALSE(host_->showsSoftKeyboard());
  EXPECT_EQ(published(), 0);
  host_->setPlatformBottomInset(80);
  EXPECT_TRUE(host_->showsSoftKeyboard());

  auto& replaces = platform::state::notifierOf(container_, inAppComposerReplacesKeyboardProvider);
  replaces.setReplaces(true);
  EXPECT_FALSE(host_->showsSoftKeyboard());
  EXPECT_EQ(published(), 0);
  EXPECT_TRUE(hostBound());
  // The composer closes its panel and asks for the keyboard again.
  VantrelComposerBridge::requestDismissKeyboardHost();
  EXPECT_FALSE(host_->bound());
  replaces.setReplaces(false);
  VantrelComposerBridge::requestRebindKeyboardHost();
  EXPECT_TRUE(host_->bound());
  EXPECT_TRUE(host_->showsSoftKeyboard());
}

TEST_F(KeyboardHostGuiTest, BackClosesTheKeyboardFirstAndLifecycleDetachesIt) {
  open(false, InAppKeyboardSource::vantrel);
  focus(*entry_);
  ASSERT_TRUE(host_->showsSoftKeyboard());
  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.window = GDK_WINDOW(g_object_ref(window_->get_window()->gobj()));
  key->key.keyval = GDK_KEY_Escape;
  key->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(key);
  gdk_event_free(key);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(host_->showsSoftKeyboard());
  EXPECT_FALSE(entry_->is_focus());

  focus(*entry_);
  // The lifecycle reaches the host through its registration.
  FeatureRegistry registry;
  registerKeyboardHostFeature(registry);
  registry.notifyLifecycle("paused");
  EXPECT_FALSE(host_->bound());
  EXPECT_FALSE(host_->showsSoftKeyboard());
  EXPECT_TRUE(entry_->is_focus());  // the field keeps its focus while paused
  registry.notifyLifecycle("resumed");
  ASSERT_TRUE(pumpUntilDone([&] { return host_->bound(); }));
  EXPECT_TRUE(host_->showsSoftKeyboard());
}

// A contact on the keyboard (a mouse button or a finger) keeps it through a focus loss; the
// contact's end then decides.
TEST_F(KeyboardHostGuiTest, ContactOnTheKeyboardHoldsTheBindingUntilItEnds) {
  open(false, InAppKeyboardSource::vantrel);
  // The keyboard's own edge, between no keys (a key's tap would type and keep the field).
  auto send = [&](GdkEventType type) {
    GdkWindow* w = host_->softKeyboard()->get_window()->gobj();
    if (type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE) return testsupport::sendButton(w, type, 1, 1);
    GdkEvent* e = gdk_event_new(type);
    e->touch.window = GDK_WINDOW(g_object_ref(w));
    e->touch.sequence = reinterpret_cast<GdkEventSequence*>(static_cast<std::intptr_t>(5));
    e->touch.x = e->touch.y = 1;
    e->touch.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
  };
  const std::vector<std::pair<GdkEventType, GdkEventType>> contacts = {{GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE},
                                                                       {GDK_TOUCH_BEGIN, GDK_TOUCH_END},
                                                                       {GDK_TOUCH_BEGIN, GDK_TOUCH_CANCEL}};
  for (const auto& [down, up] : contacts) {
    SCOPED_TRACE(up);
    focus(*entry_);
    ASSERT_TRUE(testsupport::pumpUntilPainted(*host_->softKeyboard()));
    send(down);
    unfocus();
    EXPECT_TRUE(host_->bound());
    send(up);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_FALSE(host_->bound());
    EXPECT_FALSE(hostBound());
  }
}

// A host going away while it had asked for the system keyboard hides it at once and leaves its
// bridge slots empty.
TEST_F(KeyboardHostGuiTest, DisposalHidesTheSystemKeyboardAtOnceAndClearsItsSlots) {
  open(true, InAppKeyboardSource::system);
  focus(*entry_);
  ASSERT_TRUE(host_->systemKeyboardRequested());
  const int hides = systemKeyboardRequests().hides;
  // Deleted while still in the window: no frame comes for it, so it asks at once.
  delete std::exchange(host_, nullptr);
  EXPECT_EQ(systemKeyboardRequests().hides, hides + 1);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(hostBound());
  EXPECT_EQ(published(), 0);
  VantrelComposerBridge::requestDismissKeyboardHost();  // an empty slot: nothing happens
  VantrelComposerBridge::requestRebindKeyboardHost();
}

// The bridge drops the keyboard while the field keeps its focus; the next pointer-up anywhere
// binds it again. dismissComposerKeyboards takes the focus as well.
TEST_F(KeyboardHostGuiTest, PointerUpRebindsAfterADismissAndComposerDismissUnfocuses) {
  open(false, InAppKeyboardSource::vantrel);
  focus(*view_);
  EXPECT_FALSE(host_->softKeyboard()->inputs().onSubmit);  // a multi-line field gets line breaks
  VantrelComposerBridge::requestDismissKeyboardHost();
  EXPECT_FALSE(host_->bound());
  EXPECT_TRUE(view_->is_focus());
  GdkWindow* w = view_->get_window(Gtk::TEXT_WINDOW_TEXT)->gobj();
  testsupport::sendButton(w, GDK_BUTTON_PRESS, 10, 10);
  testsupport::sendButton(w, GDK_BUTTON_RELEASE, 10, 10);
  ASSERT_TRUE(pumpUntilDone([&] { return host_->bound(); }));
  EXPECT_TRUE(host_->showsSoftKeyboard());

  VantrelComposerBridge::dismissComposerKeyboards();
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(view_->is_focus());
  EXPECT_FALSE(host_->bound());
  EXPECT_FALSE(host_->showsSoftKeyboard());
}

TEST(KeyboardHostRulesGui, FirstPageForAFieldType) {
  EXPECT_EQ(vantrelKeyboardPageFor(std::nullopt), VantrelKeyboardPage::letters);
  for (auto t : {KeyboardType::phone, KeyboardType::number, KeyboardType::signedNumber, KeyboardType::decimalNumber})
    EXPECT_EQ(vantrelKeyboardPageFor(t), VantrelKeyboardPage::numeric);
  for (auto t : {KeyboardType::text, KeyboardType::multiline, KeyboardType::email, KeyboardType::url, KeyboardType::none})
    EXPECT_EQ(vantrelKeyboardPageFor(t), VantrelKeyboardPage::letters);
}

// A field of an overlay layer over the pages (a dialog, a sheet) is served too: the keyboard, or
// the system keyboard's slot, goes above that layer and the layer's content gets the room, not
// the pages under it. Closing the layer gives everything back.
TEST_F(KeyboardHostGuiTest, AFieldOfAnOverlayLayerGetsTheKeyboardAboveTheLayer) {
  open(false, InAppKeyboardSource::vantrel, 420, 860, true);
  const int fullHeight = host_->get_allocated_height();
  ASSERT_TRUE(pumpUntilDone([&] { return contentHeight() == fullHeight; }));
  focus(*layerEntry_);
  ASSERT_TRUE(host_->bound());
  EXPECT_EQ(host_->boundField(), layerEntry_);
  ASSERT_TRUE(host_->showsSoftKeyboard());
  EXPECT_TRUE(inhibitsSystemKeyboard(*layerEntry_));
  const double estimate = vantrelSoftKeyboardEstimateHeight(*host_, InAppKeyboardSize::normal);
  EXPECT_EQ(published(), estimate);
  EXPECT_EQ(host_->softKeyboard()->get_parent(), overlay_) << "the keyboard stays under the layer";
  EXPECT_EQ(layerCard_->get_margin_bottom(), 10 + static_cast<int>(estimate));
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(contentHeight(), fullHeight) << "the pages behind the layer took the room";
  // Back to a field of the pages: the keyboard comes home and the layer's margin is its own.
  focus(*entry_);
  ASSERT_TRUE(host_->showsSoftKeyboard());
  EXPECT_EQ(host_->softKeyboard()->get_parent(), host_);
  EXPECT_EQ(layerCard_->get_margin_bottom(), 10);
  ASSERT_TRUE(pumpUntilDone([&] { return contentHeight() == fullHeight - static_cast<int>(estimate); }));
  // The layer's field again, then the layer closes under it.
  focus(*layerEntry_);
  ASSERT_EQ(host_->softKeyboard()->get_parent(), overlay_);
  static_cast<Gtk::Container*>(overlay_)->remove(*layer_);
  delete layer_;
  layer_ = nullptr;
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_FALSE(host_->bound());
  EXPECT_FALSE(host_->showsSoftKeyboard());
  EXPECT_EQ(published(), 0);
}

TEST_F(KeyboardHostGuiTest, AFieldOfAnOverlayLayerGetsTheSystemKeyboardSlotAboveTheLayer) {
  open(true, InAppKeyboardSource::system, 420, 860, true);
  focus(*layerEntry_);
  ASSERT_TRUE(host_->showsLomiriSlot());
  EXPECT_EQ(host_->lomiriSlot().get_parent(), overlay_);
  const double reserve = host_->get_allocated_height() * 0.40;
  EXPECT_EQ(layerCard_->get_margin_bottom(), 10 + static_cast<int>(reserve));
  EXPECT_FALSE(inhibitsSystemKeyboard(*layerEntry_));
  unfocus();
  EXPECT_FALSE(host_->showsLomiriSlot());
  EXPECT_EQ(layerCard_->get_margin_bottom(), 10);
}
