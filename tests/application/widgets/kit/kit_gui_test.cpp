// The shared kit under a real display: pull-to-refresh, frosted chrome, the glass button, the
// pastel button, the app-bar back controls, the toast's fallback bar and the screen's style sheets.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "application/core/shell/app_navigation.h"
#include "application/core/common/app_provider_container.h"
#include "application/core/shell/layout_mode.h"
#include "support/gui_helpers.h"
#include "support/pointer_events.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/app_root_layers.h"
#include "application/widgets/shell/app_snack_bar.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/kit/chat_wallpaper_chrome.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/corner_badge_bin.h"
#include "application/widgets/kit/count_badge.h"
#include "application/widgets/kit/digit_glyphs.h"
#include "application/widgets/kit/container_children.h"
#include "application/widgets/kit/frosted_chrome.h"
#include "application/widgets/kit/mobile_glass_fab.h"
#include "application/widgets/kit/pastel_icon_button.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/vantrel_refresh_indicator.h"
#include "packages/brennic_ui/assets_root.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"

using namespace vantrel;
using testsupport::pumpUntilDone;
using testsupport::pumpUntilPainted;
using testsupport::screenshot;

namespace {

class KitGuiTest : public testsupport::GuiTest {
 protected:
  void TearDown() override {
    AppSnackBar::hide();
    GuiTest::TearDown();
  }
};

// Sends one scroll event to the widget, as a touchpad or a wheel would.
void scroll(Gtk::Widget& w, GdkScrollDirection dir, double dx = 0, double dy = 0, bool stop = false) {
  testsupport::sendScroll(w.gobj(), dir, dx, dy, stop);
}

struct RefreshRig {
  Gtk::ScrolledWindow* scroller;
  VantrelRefreshIndicator* indicator;
  int reloads = 0;
  std::shared_ptr<platform::Completer<void>> pending;
};

// A short list that does not fill the window, wrapped in the indicator.
std::unique_ptr<RefreshRig> refreshRig(Gtk::Window& window) {
  auto rig = std::make_unique<RefreshRig>();
  rig->scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  auto* list = Gtk::make_managed<Gtk::ListBox>();
  for (int i = 0; i < 3; ++i) list->append(*Gtk::make_managed<Gtk::Label>("Row " + std::to_string(i)));
  rig->scroller->add(*list);
  auto* r = rig.get();
  rig->indicator = Gtk::make_managed<VantrelRefreshIndicator>(
      [r]() -> platform::Task<void> {
        ++r->reloads;
        r->pending = std::make_shared<platform::Completer<void>>();
        return r->pending->task();
      },
      *rig->scroller);
  window.add(*rig->indicator);
  window.show_all();
  EXPECT_TRUE(pumpUntilPainted(window)) << "the window never painted its first frame";
  return rig;
}

}  // namespace

// A touchpad pull: the reload starts only when the release comes at 72 px or more, exactly once,
// and a second pull while it runs is ignored.
TEST_F(KitGuiTest, RefreshIndicatorReloadsOncePerPullPastTheTrigger) {
  auto rig = refreshRig(*window_);
  auto& sw = *rig->scroller;
  const double unit = VantrelRefreshIndicator::kScrollStepPx * brennic_ui::BirdRefreshGesture::kOverscrollDamping;
  struct Case {
    double pull;
    int reloads;
  } cases[] = {{71, 0}, {72, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pull);
    rig->reloads = 0;
    scroll(sw, GDK_SCROLL_SMOOTH, 0, -c.pull / 2 / unit);
    scroll(sw, GDK_SCROLL_SMOOTH, 0, -c.pull / 2 / unit);
    EXPECT_NEAR(rig->indicator->visual().pull, c.pull, 1e-6);
    scroll(sw, GDK_SCROLL_SMOOTH, 0, 0, true);
    EXPECT_EQ(rig->reloads, c.reloads);
    if (c.reloads) {
      EXPECT_TRUE(rig->indicator->visual().refreshing);
      EXPECT_EQ(rig->indicator->visual().pull, brennic_ui::BirdRefreshGesture::kHold);
      screenshot(*window_, "refresh_indicator_running");
      // Pulling again during the reload does nothing.
      for (int i = 0; i < 4; ++i) scroll(sw, GDK_SCROLL_SMOOTH, 0, -1);
      scroll(sw, GDK_SCROLL_SMOOTH, 0, 0, true);
      EXPECT_EQ(rig->reloads, 1);
      rig->pending->complete();
      EXPECT_TRUE(pumpUntilDone([&] { return !rig->indicator->visual().refreshing; })) << "the reload never ended";
    }
    EXPECT_EQ(rig->indicator->visual().pull, 0);
  }
}

TEST_F(KitGuiTest, RefreshIndicatorWheelKeyboardAndSideways) {
  auto rig = refreshRig(*window_);
  auto& sw = *rig->scroller;
  // Sideways swipes never pull.
  for (int i = 0; i < 5; ++i) scroll(sw, GDK_SCROLL_SMOOTH, -3, -0.5);
  scroll(sw, GDK_SCROLL_LEFT);
  EXPECT_EQ(rig->indicator->visual().pull, 0);
  // Wheel notches pull too (never past the maximum); the wheel's pause counts as the release.
  for (int i = 0; i < 6; ++i) scroll(sw, GDK_SCROLL_UP);
  EXPECT_EQ(rig->indicator->visual().pull, brennic_ui::BirdRefreshGesture::kMaxPull);
  EXPECT_EQ(rig->reloads, 0);
  clock_.advance(std::chrono::milliseconds(VantrelRefreshIndicator::kWheelReleaseMs));
  ASSERT_TRUE(pumpUntilDone([&] { return rig->reloads == 1; })) << "the wheel's pause started no reload";
  rig->pending->complete();
  ASSERT_TRUE(pumpUntilDone([&] { return !rig->indicator->visual().refreshing; })) << "the reload never ended";
  // F5 from inside the list runs the same reload.
  rig->scroller->get_child()->grab_focus();
  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.window = GDK_WINDOW(g_object_ref(window_->get_window()->gobj()));
  key->key.keyval = GDK_KEY_F5;
  gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(window_->gobj()), key);
  gdk_event_free(key);
  EXPECT_EQ(rig->reloads, 2);
  rig->pending->fail(std::make_exception_ptr(std::runtime_error("offline")));
  ASSERT_TRUE(pumpUntilDone([&] { return !rig->indicator->visual().refreshing; })) << "the failed reload never ended";
  // A failing reload still resets the bird.
  EXPECT_FALSE(rig->indicator->visual().refreshing);
  EXPECT_EQ(rig->indicator->visual().pull, 0);
}

TEST_F(KitGuiTest, FrostedChromeAndButtonsRender) {
  auto* backdrop = Gtk::make_managed<Gtk::Overlay>();
  auto* photo = Gtk::make_managed<Gtk::DrawingArea>();
  photo->signal_draw().connect([photo](const Cairo::RefPtr<Cairo::Context>& cr) {
    auto g = Cairo::LinearGradient::create(0, 0, photo->get_allocated_width(), photo->get_allocated_height());
    g->add_color_stop_rgb(0, 0.17, 0.12, 0.35);
    g->add_color_stop_rgb(1, 0.36, 0.80, 0.71);
    cr->set_source(g);
    cr->paint();
    return true;
  });
  backdrop->add(*photo);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(24);
  backdrop->add_overlay(*column);

  auto* header = Gtk::make_managed<ChatHeaderExtensionPanel>(*Gtk::make_managed<Gtk::Label>("Pinned: trip plans"));
  column->pack_start(*header, Gtk::PACK_SHRINK);
  auto* navRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 30);
  navRow->set_halign(Gtk::ALIGN_CENTER);
  for (const char* icon : {"user-home-symbolic", "mail-unread-symbolic", "emblem-system-symbolic"}) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    navRow->pack_start(*image, Gtk::PACK_SHRINK);
  }
  auto* nav = Gtk::make_managed<FrostedNavShell>(*navRow);
  column->pack_start(*nav, Gtk::PACK_SHRINK);
  auto* panelText = Gtk::make_managed<Gtk::Label>("A frosted panel");
  auto* panel = Gtk::make_managed<FrostedPanelShell>(
      *panelText, FrostedPanelOptions{.radius = 22,
                                      .border = withAlpha(rgba(0xFFFFFFFF), 0.6),
                                      .shadows = {{withAlpha(rgba(0xFF7B6FD4), 0.12), 6, 18}},
                                      .padding = 16});
  column->pack_start(*panel, Gtk::PACK_SHRINK);
  auto* composer = Gtk::make_managed<FrostedComposerShell>(*Gtk::make_managed<Gtk::Entry>(), true);
  column->pack_start(*composer, Gtk::PACK_SHRINK);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 22);
  int fabTaps = 0, pastelTaps = 0;
  buttons->pack_start(*Gtk::make_managed<MobileGlassFab>(MobileGlassFabOptions{
                          .tooltip = "New chat", .onPressed = [&fabTaps] { ++fabTaps; }, .iconName = "list-add-symbolic"}),
                      Gtk::PACK_SHRINK);
  auto* strokedFab = Gtk::make_managed<MobileGlassFab>(MobileGlassFabOptions{
      .iconName = "go-down-symbolic", .size = 48, .iconColour = rgba(0xFF7C6FF0),
      .background = withAlpha(rgba(0xFFFFFFFF), 0.2), .borderColour = withAlpha(rgba(0xFFFFFFFF), 0.6),
      .elevation = 0, .stroked = true});
  buttons->pack_start(*strokedFab, Gtk::PACK_SHRINK);
  auto* pastel = Gtk::make_managed<PastelIconButton>(PastelIconButtonOptions{
      .tooltip = "Call", .iconName = "call-start-symbolic", .colour = rgba(0xFF7C6FF0), .tint = rgba(0xFFE6E1FF),
      .onPressed = [&pastelTaps] { ++pastelTaps; }});
  buttons->pack_start(*pastel, Gtk::PACK_SHRINK);
  auto* badge = Gtk::make_managed<Gtk::Label>("3");
  badge->get_style_context()->add_class("empty-state-badge");
  auto* round = Gtk::make_managed<PastelIconButton>(PastelIconButtonOptions{
      .tooltip = "Photos", .iconName = "image-x-generic-symbolic", .colour = rgba(0xFF2F9449),
      .tint = rgba(0xFFD8F3E0), .onPressed = [] {}, .circle = true, .badge = badge});
  buttons->pack_start(*round, Gtk::PACK_SHRINK);
  auto* dimmed = Gtk::make_managed<PastelIconButton>(PastelIconButtonOptions{
      .tooltip = "Video", .iconName = "camera-video-symbolic", .colour = rgba(0xFFE43837), .tint = rgba(0xFFFFE0E0)});
  buttons->pack_start(*dimmed, Gtk::PACK_SHRINK);
  auto* kept = Gtk::make_managed<PastelIconButton>(PastelIconButtonOptions{
      .tooltip = "Info", .iconName = "dialog-information-symbolic", .colour = rgba(0xFF4E5CB9),
      .tint = rgba(0xFFE0E4FF), .enabledWithoutCallback = true});
  buttons->pack_start(*kept, Gtk::PACK_SHRINK);
  column->pack_start(*buttons, Gtk::PACK_SHRINK);
  auto* strip = Gtk::make_managed<FrostedHeaderStrip>();
  strip->set_size_request(-1, 24);
  column->pack_start(*strip, Gtk::PACK_SHRINK);

  window_->add(*backdrop);
  window_->show_all();
  screenshot(*window_, "frosted_chrome_and_buttons");

  // The pastel button is inert and dimmed only without a callback and without the keep flag.
  EXPECT_TRUE(pastel->enabled());
  EXPECT_FALSE(dimmed->enabled());
  EXPECT_FALSE(dimmed->get_sensitive());
  EXPECT_TRUE(kept->enabled());
  EXPECT_TRUE(kept->get_sensitive());
  pastel->clicked();
  dimmed->clicked();
  EXPECT_EQ(pastelTaps, 1);
  static_cast<Gtk::Button*>(buttons->get_children()[0])->clicked();
  EXPECT_EQ(fabTaps, 1);

  // The composer's backing turns opaque without a photo wallpaper.
  EXPECT_DOUBLE_EQ(composer->fillAlpha(), 0.6);
  composer->setPhotoWallpaper(false);
  EXPECT_DOUBLE_EQ(composer->fillAlpha(), 1.0);

  // The nav shell follows the layout preference at once (the window is 900 px wide).
  auto& layout = platform::state::notifierOf(container_, appLayoutPreferenceProvider);
  platform::blockOn(layout.setPreference(AppLayoutPreference::mobile));
  ASSERT_TRUE(pumpUntilDone([&] { return !nav->expanded(); })) << "the nav shell ignored the mobile layout";
  EXPECT_FALSE(nav->style().fill->get_alpha() == 0);
  platform::blockOn(layout.setPreference(AppLayoutPreference::desktop));
  ASSERT_TRUE(pumpUntilDone([&] { return nav->expanded(); })) << "the nav shell ignored the desktop layout";
  EXPECT_FALSE(nav->style().fill.has_value());
  platform::blockOn(layout.setPreference(AppLayoutPreference::auto_));
}

// Panels over a chat wallpaper let a photo show through; without a frame nothing changes.
TEST_F(KitGuiTest, ComposerBackingFollowsTheWallpaperFrame) {
  auto* loose = Gtk::make_managed<Gtk::Label>("x");
  auto* holder = Gtk::make_managed<Gtk::Box>();
  holder->pack_start(*loose);
  EXPECT_DOUBLE_EQ(ChatWallpaperChrome::panelFill(*loose, Gdk::RGBA("#ffffff")).get_alpha(), 1.0);

  auto* frame = Gtk::make_managed<ChatWallpaperChrome>();
  auto* inner = Gtk::make_managed<Gtk::Box>();
  auto* composer = Gtk::make_managed<FrostedComposerShell>(*Gtk::make_managed<Gtk::Entry>());
  inner->pack_start(*composer, Gtk::PACK_SHRINK);
  frame->pack_start(*inner);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*holder, Gtk::PACK_SHRINK);
  column->pack_start(*frame);
  window_->add(*column);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_)) << "the window never painted its first frame";
  EXPECT_DOUBLE_EQ(composer->fillAlpha(), 1.0);
  frame->setPhotoShowing(true);
  EXPECT_DOUBLE_EQ(composer->fillAlpha(), 0.6);
  EXPECT_DOUBLE_EQ(ChatWallpaperChrome::panelFill(*composer, Gdk::RGBA("#ffffff")).get_alpha(), 0.6);
  EXPECT_DOUBLE_EQ(ChatWallpaperChrome::panelFill(*loose, Gdk::RGBA("#ffffff")).get_alpha(), 1.0);
  frame->setPhotoShowing(false);
  EXPECT_DOUBLE_EQ(composer->fillAlpha(), 1.0);
}

// A count badge takes the width its text needs, at least its style's minimum: a count of the
// same width only paints again, a wider one lays the window out again, and so does a new style.
TEST_F(KitGuiTest, ACountBadgeSizesToItsTextAndPaintsASameWidthCountInPlace) {
  auto css = Gtk::CssProvider::create();
  auto style = [&](const char* fontSize) {
    css->load_from_data(std::string(".kit-badge { min-width: 16px; min-height: 16px; padding: 1px 4px; "
                                    "border: 1px solid #E53935; background-color: #E53935; font-size: ") +
                        fontSize + "; }");
  };
  style("9pt");
  auto* badge = Gtk::make_managed<CountBadge>();
  badge->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  badge->get_style_context()->add_class("kit-badge");
  badge->set_halign(Gtk::ALIGN_START);
  badge->set_valign(Gtk::ALIGN_START);
  badge->setText("1");
  window_->add(*badge);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_)) << "the window never painted its first frame";
  EXPECT_EQ(badge->get_allocated_width(), 16 + 2 * 4 + 2 * 1) << "the minimum, padding and border";
  EXPECT_EQ(badge->get_allocated_height(), 16 + 2 * 1 + 2 * 1);

  int layouts = 0;
  int paints = 0;
  auto laidOut = window_->signal_size_allocate().connect([&](Gtk::Allocation&) { ++layouts; });
  auto painted = badge->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) { return ++paints, false; }, false);
  badge->setText("2");
  ASSERT_TRUE(pumpUntilDone([&] { return paints > 0; }));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  EXPECT_EQ(layouts, 0) << "a count of the same width laid the window out";
  EXPECT_EQ(badge->text(), "2");

  badge->setText("123456");
  ASSERT_TRUE(pumpUntilDone([&] { return badge->get_allocated_width() > 26; })) << badge->get_allocated_width();
  EXPECT_GT(layouts, 0);
  const int wide = badge->get_allocated_width();
  style("20pt");
  ASSERT_TRUE(pumpUntilDone([&] { return badge->get_allocated_width() > wide && badge->get_allocated_height() > 20; }))
      << badge->get_allocated_width() << "x" << badge->get_allocated_height();
  // No text: the pill alone, whatever the font.
  badge->setText("");
  ASSERT_TRUE(pumpUntilDone([&] { return badge->get_allocated_width() == 26 && badge->get_allocated_height() == 20; }))
      << badge->get_allocated_width() << "x" << badge->get_allocated_height();
  laidOut.disconnect();
  painted.disconnect();
}

// A count is put together from the font's digits shaped once: it must measure and draw as the
// text shaped whole in a layout does, in every size and weight, and a text that is no count
// still is shaped.
TEST_F(KitGuiTest, ACountBadgeMeasuresAndDrawsItsCountAsALayoutOfItsTextDoes) {
  auto css = Gtk::CssProvider::create();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  box->set_valign(Gtk::ALIGN_START);
  box->set_halign(Gtk::ALIGN_START);
  window_->add(*box);
  auto* badge = Gtk::make_managed<CountBadge>();
  badge->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  badge->get_style_context()->add_class("kit-badge");
  badge->set_valign(Gtk::ALIGN_START);
  box->pack_start(*badge, Gtk::PACK_SHRINK);
  window_->show_all();
  struct Font {
    const char* css;
    bool puts = true;  // the test fonts' digits neither kern nor combine
  };
  const std::vector<Font> fonts = {{"font-size: 9pt;"}, {"font-size: 20pt; font-weight: bold;"}, {"font-size: 13.5pt;"}};
  const std::vector<std::string> texts = {"0", "1", "7", "10", "42", "99+", "1234567890+", "a1", "+",
                                          "12345678901234567"};  // past a count's length: shaped
  // What the text shaped whole gives: its size inside the style's frame, and its drawing.
  const auto drawsAsALayout = [&](const std::string& text) {
    badge->setText(text);
    ASSERT_TRUE(pumpUntilPainted(*window_));
    ASSERT_TRUE(testsupport::pumpUntilIdle());
    auto layout = badge->create_pango_layout(text);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    EXPECT_EQ(badge->get_allocated_width(), std::max(16, lw) + 2 * 4 + 2 * 1);
    EXPECT_EQ(badge->get_allocated_height(), std::max(16, lh) + 2 * 1 + 2 * 1);
    auto got = testsupport::drawWidgetSurface(*badge);
    ASSERT_TRUE(got);
    const int w = got->get_width(), h = got->get_height();
    auto want = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    {
      auto cr = Cairo::Context::create(want);
      cr->set_source_rgb(1, 1, 1);
      cr->paint();
      auto style = badge->get_style_context();
      style->render_background(cr, 0, 0, w, h);
      style->render_frame(cr, 0, 0, w, h);
      Pango::Rectangle ink, logical;
      layout->get_pixel_extents(ink, logical);
      style->render_layout(cr, std::floor((w - logical.get_width()) / 2.0) - logical.get_x(),
                           std::floor((h - logical.get_height()) / 2.0), layout);
    }
    want->flush();
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 4; ++x)
        differing += got->get_data()[y * got->get_stride() + x] != want->get_data()[y * want->get_stride() + x];
    EXPECT_EQ(differing, 0) << "bytes differing from the layout's drawing";
  };
  for (const auto& font : fonts) {
    css->load_from_data(std::string(".kit-badge { min-width: 16px; min-height: 16px; padding: 1px 4px; border: 1px "
                                    "solid #E53935; background-color: #E53935; color: #FFFFFF; ") +
                        font.css + " }");
    for (const auto& text : texts) {
      SCOPED_TRACE(std::string(font.css) + " \"" + text + "\"");
      drawsAsALayout(text);
      if (DigitGlyphs::covers(text)) {
        EXPECT_EQ(DigitGlyphs::forContext(badge->get_pango_context()->gobj()) != nullptr, font.puts);
      }
    }
  }
  // Right to left, a count is shaped whole again: "99+" may read "+99" there.
  badge->set_direction(Gtk::TEXT_DIR_RTL);
  EXPECT_EQ(DigitGlyphs::forContext(badge->get_pango_context()->gobj()), nullptr);
  for (const std::string text : {"99+", "12"}) {
    SCOPED_TRACE("right to left \"" + text + "\"");
    drawsAsALayout(text);
  }
  // The digits and the box are drawn in the colours of the badge's style and state as they are
  // now: the box kept from the draws before takes a new state or theme too.
  badge->set_direction(Gtk::TEXT_DIR_LTR);
  css->load_from_data(".kit-badge { min-width: 16px; min-height: 16px; padding: 1px 4px; border: 1px solid #000000; "
                      "background-color: #000000; color: #00FF00; font-size: 13.5pt; } "
                      ".kit-badge:hover { color: #0000FF; background-color: #FF0000; }");
  badge->setText("88");
  ASSERT_TRUE(pumpUntilPainted(*window_));
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  struct Inks {
    int green = 0, blue = 0, red = 0, orange = 0;
  };
  const auto inks = [&] {
    auto got = testsupport::drawWidgetSurface(*badge);
    Inks found;
    for (int y = 0; got && y < got->get_height(); ++y)
      for (int x = 0; x < got->get_width(); ++x) {
        const unsigned char* px = got->get_data() + y * got->get_stride() + x * 4;  // B, G, R, X
        found.green += px[1] > 128 && px[0] < 64;
        found.blue += px[0] > 128 && px[1] < 64;
        found.red += px[2] > 128 && px[1] < 64 && px[0] < 64;
        found.orange += px[2] > 200 && px[1] > 100 && px[1] < 160 && px[0] < 64;
      }
    return found;
  };
  inks();  // a box drawn twice the same is kept
  const auto plain = inks();
  EXPECT_GT(plain.green, 0);
  EXPECT_EQ(plain.blue, 0);
  EXPECT_EQ(plain.red, 0);
  badge->set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
  ASSERT_TRUE(testsupport::pumpUntilIdle());
  inks();
  const auto hovered = inks();
  EXPECT_EQ(hovered.green, 0);
  EXPECT_GT(hovered.blue, 0);
  EXPECT_GT(hovered.red, 0) << "the hovered box";
  // A theme's new colours alone, the same text and size: the count and its box are drawn in them.
  badge->unset_state_flags(Gtk::STATE_FLAG_PRELIGHT);
  ASSERT_TRUE(pumpUntilPainted(*window_));
  inks();
  EXPECT_EQ(inks().red, 0) << "the box after the hover";
  auto theme = Gtk::CssProvider::create();
  Gtk::StyleContext::add_provider_for_screen(window_->get_screen(), theme, GTK_STYLE_PROVIDER_PRIORITY_USER);
  theme->load_from_data(".kit-badge { color: #0000FF; background-color: #FF8000; }");
  ASSERT_TRUE(pumpUntilPainted(*window_));
  inks();
  const auto recoloured = inks();
  Gtk::StyleContext::remove_provider_for_screen(window_->get_screen(), theme);
  EXPECT_EQ(recoloured.green, 0);
  EXPECT_GT(recoloured.blue, 0);
  EXPECT_GT(recoloured.orange, 0) << "the box in the new theme";
}

TEST_F(KitGuiTest, ACornerBadgeBinGoneBeforeItsChildrenLeavesThemWithoutAParent) {
  // Declared before the bin, as a row's members are, the content and the badge outlive it.
  Gtk::Box content;
  CountBadge badge;
  auto bin = std::make_unique<CornerBadgeBin>();
  bin->setContent(content);
  bin->setBadge(badge);
  ASSERT_EQ(gtk_widget_get_parent(GTK_WIDGET(content.gobj())), GTK_WIDGET(bin->gobj()));
  bin.reset();
  // Raw pointers: a parent left behind would be a freed object.
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(content.gobj())), nullptr);
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(badge.gobj())), nullptr);
  // Declared after it, a badge goes first and takes itself out.
  CornerBadgeBin holder;
  holder.setContent(content);
  auto late = std::make_unique<CountBadge>();
  holder.setBadge(*late);
  late.reset();
  std::vector<GtkWidget*> left;
  gtk_container_forall(GTK_CONTAINER(holder.gobj()), [](GtkWidget* w, gpointer out) {
    static_cast<std::vector<GtkWidget*>*>(out)->push_back(w);
  }, &left);
  EXPECT_EQ(left, std::vector<GtkWidget*>{GTK_WIDGET(content.gobj())});
}

TEST_F(KitGuiTest, AppBarBackControls) {
  AppNavigator& nav = appNavigator();
  nav.setHomePage({"HomeScreen", {}});
  int custom = 0;
  auto* plain = appBarBackButton([&custom] { ++custom; });
  auto* standard = appBarBackButton();
  auto* leading = appBarBackAndHomeLeading("Home");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  box->pack_start(*plain, Gtk::PACK_SHRINK);
  box->pack_start(*standard, Gtk::PACK_SHRINK);
  box->pack_start(*leading, Gtk::PACK_SHRINK);
  window_->add(*box);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_)) << "the window never painted its first frame";
  plain->clicked();
  EXPECT_EQ(custom, 1);
  auto a = pushAppPage(nav, {"SettingsScreen", {}});
  auto b = pushAppPage(nav, {"SettingsPrivacyScreen", {}});
  auto c = pushAppPage(nav, {"SessionsScreen", {}});
  standard->clicked();
  EXPECT_EQ(nav.routes().size(), 3u);
  auto children = leading->get_children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[1]->get_tooltip_text(), "Home");
  static_cast<Gtk::Button*>(children[1])->clicked();
  EXPECT_EQ(nav.routes().size(), 1u);
  EXPECT_EQ(leading->get_halign(), Gtk::ALIGN_START);
}

// Outside the root overlay a toast falls back to the window's floating bar, one at a time.
TEST_F(KitGuiTest, ToastFallsBackToTheWindowBar) {
  ASSERT_EQ(AppOverlayHost::root(), nullptr);
  AppTheme::light(true).apply();
  auto* button = Gtk::make_managed<Gtk::Button>("Copy");
  window_->add(*button);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_)) << "the window never painted its first frame";
  AppToast::success(button, "Copied");
  ASSERT_NE(AppSnackBar::currentWindow(), nullptr);
  EXPECT_TRUE(AppSnackBar::currentWindow()->get_visible());
  EXPECT_EQ(AppSnackBar::currentText(), "Copied");
  EXPECT_EQ(AppToast::current(), nullptr);
  screenshot(*AppSnackBar::currentWindow(), "toast_fallback_bar");
  AppToast::error(button, "Could not copy");
  EXPECT_EQ(AppSnackBar::currentText(), "Could not copy");
  // The bar takes no pointer input: a click on it reaches the page's control it covers.
  {
    auto gdkBar = AppSnackBar::currentWindow() ? AppSnackBar::currentWindow()->get_window() : Glib::RefPtr<Gdk::Window>();
    ASSERT_TRUE(AppSnackBar::currentWindow() && gdkBar);
    int count = -1, ordering = 0;
    XRectangle* input = XShapeGetRectangles(GDK_WINDOW_XDISPLAY(gdkBar->gobj()), GDK_WINDOW_XID(gdkBar->gobj()),
                                            ShapeInput, &count, &ordering);
    if (input) XFree(input);
    EXPECT_EQ(count, 0) << "the bar swallows clicks on what lies under it";
  }
  clock_.advance(std::chrono::milliseconds(AppToast::kLifetimeMs));
  EXPECT_TRUE(pumpUntilDone([] { return AppSnackBar::currentWindow() == nullptr; })) << "the bar outlived its toast";
  // A widget in no window has nowhere to show it.
  Gtk::Label orphan("x");
  AppToast::show(&orphan, "Lost");
  EXPECT_EQ(AppSnackBar::currentWindow(), nullptr);
}

namespace {

using testsupport::inputWindowOf;

void tap(GdkWindow* window) {
  auto* seat = gdk_display_get_default_seat(gdk_display_get_default());
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.button = 1;
    e->button.x = e->button.y = 4;
    e->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, gdk_seat_get_pointer(seat));
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
}

}  // namespace

// On a phone a tap beside the text fields takes the focus (and so the keyboard) away; a tap in a
// field, or one the tap guard claims, keeps it.
TEST_F(KitGuiTest, KeyboardDismissScopeDropsTheFocusOnATapOutsideTextFields) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  column->pack_start(*entry, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::make_managed<Gtk::Label>("Around the field"), Gtk::PACK_EXPAND_WIDGET);
  auto* scope = Gtk::make_managed<KeyboardDismissScope>(*column);
  window_->add(*scope);
  window_->show_all();
  ASSERT_TRUE(pumpUntilPainted(*window_)) << "the window never painted its first frame";
  GdkWindow* scopeWindow = inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(scope->gobj()));
  GdkWindow* entryWindow = inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(entry->gobj()));
  ASSERT_NE(scopeWindow, nullptr);
  ASSERT_NE(entryWindow, nullptr);

  entry->grab_focus();
  tap(entryWindow);
  EXPECT_EQ(window_->get_focus(), entry);
  bool keep = true;
  KeyboardDismissScope::setTapGuard([&keep] { return keep; });
  tap(scopeWindow);
  EXPECT_EQ(window_->get_focus(), entry);
  keep = false;
  tap(scopeWindow);
  EXPECT_EQ(window_->get_focus(), nullptr);
  KeyboardDismissScope::setTapGuard({});
}

// A desktop pulls with the mouse: a press, a drag down and the release start one reload.
TEST_F(KitGuiTest, RefreshIndicatorPullsWithAMouseDrag) {
  auto rig = refreshRig(*window_);
  GdkWindow* target = inputWindowOf(window_->get_window()->gobj(), GTK_WIDGET(rig->scroller->get_child()->gobj()));
  ASSERT_NE(target, nullptr);
  testsupport::sendButton(target, GDK_BUTTON_PRESS, 40, 10);
  for (double y = 20; y <= 110; y += 10) testsupport::sendButtonMotion(target, 40, y);
  EXPECT_NEAR(rig->indicator->visual().pull, 100 * brennic_ui::BirdRefreshGesture::kDragDamping, 1e-6);
  testsupport::sendButton(target, GDK_BUTTON_RELEASE, 40, 110);
  EXPECT_EQ(rig->reloads, 1);
  EXPECT_TRUE(rig->indicator->visual().refreshing);
  rig->pending->complete();
  EXPECT_TRUE(pumpUntilDone([&] { return !rig->indicator->visual().refreshing; })) << "the reload never ended";
}

namespace {

class Counted : public Gtk::Label {
 public:
  explicit Counted(int& alive) : alive_(alive) { ++alive_; }
  ~Counted() override { --alive_; }

 private:
  int& alive_;
};

TEST_F(KitGuiTest, DiscardingChildrenFreesManagedOnesAndKeepsMembers) {
  int alive = 0;
  Gtk::Box box;
  Counted member(alive);
  box.add(member);
  box.add(*Gtk::manage(new Counted(alive)));
  box.add(*Gtk::manage(new Counted(alive)));
  ASSERT_EQ(alive, 3);
  vantrel::discardChildren(box);
  EXPECT_TRUE(box.get_children().empty());
  EXPECT_EQ(alive, 3);  // managed ones go on the next idle, not inside the caller's signal
  ASSERT_TRUE(pumpUntilDone([&] { return alive == 1; }));  // the member lives on and can be added again
  EXPECT_EQ(member.get_parent(), nullptr);
  box.add(member);
  EXPECT_EQ(box.get_children().size(), 1u);
  box.remove(member);

  // A list box wraps each child in a row of its own making: the child goes with it.
  Gtk::ListBox list;
  list.add(*Gtk::manage(new Counted(alive)));
  ASSERT_EQ(alive, 2);
  vantrel::discardChildren(list);
  EXPECT_TRUE(list.get_children().empty());
  ASSERT_TRUE(pumpUntilDone([&] { return alive == 1; }));
}

}  // namespace

namespace {

// Every symbolic icon the code asks for by name, from the sources.
std::set<std::string> symbolicIconNamesInSources() {
  static const std::regex literal("\"([a-z0-9-]+-symbolic)\"");
  std::set<std::string> names;
  for (const char* root : {"application", "engine", "runner"}) {
    const auto dir = testsupport::sourceDir() / root;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) names.insert((*it)[1]);
    }
  }
  return names;
}

}  // namespace

// A name the icon theme lacks draws GTK's broken-image mark in its place.
TEST_F(KitGuiTest, EverySymbolicIconTheCodeNamesIsInTheIconTheme) {
  const auto names = symbolicIconNamesInSources();
  ASSERT_GT(names.size(), 20u) << "the source scan found too few names";
  auto theme = Gtk::IconTheme::get_default();
  for (const auto& name : names) EXPECT_TRUE(theme->has_icon(name)) << name;
}

// Every write of GTK's dark preference reloads its whole theme, even of the value it holds, so a
// theme writes it only when its darkness differs.
TEST_F(KitGuiTest, AThemeWritesGtksDarkPreferenceOnlyWhenItDiffers) {
  auto settings = Gtk::Settings::get_default();
  ASSERT_TRUE(settings);
  const AppTheme& before = AppTheme::applied();
  const bool saved = settings->property_gtk_application_prefer_dark_theme().get_value();
  AppTheme::light(true).apply();
  int writes = 0;
  auto counting = settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([&] { ++writes; });
  struct Step {
    const char* what;
    bool desktopDark;  // the preference as the desktop left it before the theme is applied
    const AppTheme* theme;
    int writes;
  };
  const Step steps[] = {
      {"dark over a light preference", false, &AppTheme::dark(), 1},
      {"light over a light preference", false, &AppTheme::light(true), 0},
      {"dark over a dark preference", true, &AppTheme::dark(), 0},
      {"light over a dark preference", true, &AppTheme::light(true), 1},
  };
  for (const auto& step : steps) {
    // Another theme first, so the step's own theme is not the one installed already.
    (step.theme->colours().dark ? AppTheme::light(true) : AppTheme::dark()).apply();
    settings->property_gtk_application_prefer_dark_theme() = step.desktopDark;
    writes = 0;
    step.theme->apply();
    EXPECT_EQ(writes, step.writes) << step.what;
    EXPECT_EQ(settings->property_gtk_application_prefer_dark_theme().get_value(), step.theme->colours().dark)
        << step.what;
  }
  counting.disconnect();
  before.apply();
  settings->property_gtk_application_prefer_dark_theme() = saved;
}

TEST_F(KitGuiTest, StyleSheetsInstalledTogetherRankInTheirOrderAndOnce) {
  static const char* const kFirst = ".kit-sheet-probe { color: rgb(16, 0, 0); }";
  static const char* const kSecond = ".kit-sheet-probe { color: rgb(48, 0, 0); }";
  Gtk::Label probe("probe");
  probe.get_style_context()->add_class("kit-sheet-probe");
  window_->add(probe);
  window_->show_all();
  auto red = [&] { return static_cast<int>(std::lround(probe.get_style_context()->get_color().get_red() * 255)); };
  const int before = styleSheetsInstalled();
  installStyleSheetsOnce({kFirst, kSecond});
  EXPECT_EQ(styleSheetsInstalled(), before + 2);
  EXPECT_EQ(red(), 48) << "the later sheet of the two wins, as it would added after the first";
  // Asked for again: nothing new is added, so the first cannot rise above the second.
  installStyleSheetOnce(kFirst);
  installStyleSheetsOnce({kSecond, kFirst});
  EXPECT_EQ(styleSheetsInstalled(), before + 2);
  EXPECT_EQ(red(), 48);
  window_->remove();
}
