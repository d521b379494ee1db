/*
 * Lays a small draggable performance chip over the app's content and, when upload is on, posts its
 * samples in batches. LivePerfHudHost times frames on the GDK frame clock and reports them to
 * LivePerfMonitor, whose snapshots come back to the host for the labels and to LivePerfSharePump
 * for the queue. sync() turns the feature flags and settings into listeners, clock handlers, pump
 * and chip. Clicks and drags on the chip only write to the settings' providers, and sync() picks
 * up the compact setting from there.
 */
#include "application/widgets/diagnostics/live_perf_hud.h"

#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>

#include "application/core/common/app_provider_container.h"
#include "application/core/data/state_io.h"
#include "application/core/session/app_feature_flags.h"
#include "application/core/shell/feature_registry.h"
#include "application/core/shell/layout_mode.h"
#include "application/core/transport/api_client.h"
#include "application/core/transport/api_provider.h"
#include "application/core/transport/app_version.h"
#include "application/core/transport/device_info.h"
#include "application/widgets/kit/style_sheet.h"
#include "platform/state/provider_container.h"
#include "engine/inner_repaint.h"

namespace vantrel {

namespace {

// ensureChip, applyCompact and showSnapshot add these class names as plain strings, so a rename
// has to be made in both places.
void installHudStyles() {
  installStyleSheetOnce(R"css(
    .perf-hud { border-radius: 18px; padding: 8px 12px 8px 8px; border: 1px solid alpha(#7C6FF0, 0.45);
                background-image: linear-gradient(to bottom, alpha(@theme_base_color, 0.96), alpha(@theme_bg_color, 0.92));
                box-shadow: 0 4px 14px alpha(#7C6FF0, 0.25); }
    .perf-hud label { font-family: monospace; font-size: 11px; font-weight: 600; font-feature-settings: "tnum"; }
    .perf-hud.compact label { font-size: 11.5px; }
    .perf-hud .perf-head { font-weight: 800; }
    .perf-hud .perf-good { color: #34C759; }
    .perf-hud .perf-warn { color: #FF9F0A; }
    .perf-hud .perf-bad { color: #FF3B30; }
    .perf-hud-grip { opacity: 0.5; }
  )css");
}

// A dash keeps a missing measurement apart from a real 0.
std::string bytesOr(const std::optional<std::int64_t>& v) {
  return v ? DeviceInfo::formatByteCount(*v) : std::string("\u2014");
}

std::string msOr(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) + "ms" : std::string("\u2014"); }

// Monotonic, so a change of the wall clock cannot distort a frame's duration.
gint64 nowUs() { return g_get_monotonic_time(); }

// The pointer in root coordinates, from the event's window (its root fields may be unset).
std::pair<double, double> rootPoint(GdkWindow* window, double x, double y) {
  // The chip moves under the pointer during a drag, so window coordinates alone would shift with
  // it. Without a window the origin stays 0,0.
  int ox = 0, oy = 0;
  if (window) gdk_window_get_origin(window, &ox, &oy);
  return {ox + x, oy + y};
}

}  // namespace

// Gives one line when compact and three otherwise; showSnapshot has exactly three labels to fill.
std::vector<std::string> liveHudLines(const LivePerfSnapshot& s, bool compact) {
  if (compact) return {std::to_string(s.fps) + " fps \u00b7 " + bytesOr(s.rssBytes)};
  return {std::to_string(s.fps) + " fps   ui " + std::to_string(s.jankUi) + "  rast " + std::to_string(s.jankRaster),
          "rss " + bytesOr(s.rssBytes) + "  img " + bytesOr(s.imageBytes) + "  build " + msOr(s.buildAvgMs),
          "sock " + std::to_string(s.sockIn) + "/" + std::to_string(s.sockOut) + "  api " + msOr(s.apiP95Ms)};
}

// The lower bounds are inclusive: 39 is bad, 40 and 54 are warn, 55 is good.
const char* liveFpsClass(std::int64_t fps) {
  if (fps < 40) return "perf-bad";
  if (fps < 55) return "perf-warn";
  return "perf-good";
}

LivePerfSharePump::LivePerfSharePump() {
  listener_ = LivePerfMonitor::instance().addListener([this](const LivePerfSnapshot& s) {
    if (s.t <= 0) return;  // the idle snapshot
    pending_.push_back(s.toJson());
    // Keeps the newest samples: with a limit of 3 and four waiting, the oldest is dropped.
    if (pending_.size() > kMaxPending) pending_.erase(pending_.begin(), pending_.end() - kMaxPending);
  });
  // The timer does not wait for a flush to end; flushing_ turns away a tick that comes during a
  // slow post.
  timer_ = platform::Timer::periodic(kInterval, [this] { flush().detach(); });
}

// The listener captures this, so it must not outlive the pump.
LivePerfSharePump::~LivePerfSharePump() { LivePerfMonitor::instance().removeListener(listener_); }

platform::Task<void> LivePerfSharePump::flush() {
  // Nothing is taken from pending_ until the API is at hand, so an early return leaves the samples
  // queued.
  if (flushing_ || pending_.empty() || !LivePerfMonitor::instance().active()) co_return;
  auto api = appProviderContainer().read(apiProvider);
  if (!api) co_return;
  auto batch = std::move(pending_);
  // A moved-from vector has no promised content, so it is emptied explicitly. Samples that arrive
  // during the post gather here.
  pending_.clear();
  flushing_ = true;
  nlohmann::ordered_json body;
  body["version"] = appVersion();
  const std::string resolution = DeviceInfo::screenResolutionSync();
  body["device"] = DeviceInfo::platformName(isUbuntuTouchSession()) + (resolution.empty() ? "" : " " + resolution);
  // Copied and not moved, since a failed post puts the batch back.
  body["samples"] = batch;
  bool ok = false;
  try {
    co_await platform::guarded(lifetime_, apiPostInOrder(*api, "/api/diagnostic/perf", body));
    ok = true;
  } catch (const platform::OperationCancelled&) {
    // Leaves at once: on cancellation the pump may already be gone, so the members used below must
    // not be touched. Other errors only leave ok false.
    throw;
  } catch (...) {
  }
  // The failed batch goes in front of the newer samples, which keeps them in time order. The queue
  // may pass kMaxPending for a while; the listener cuts it back at the next sample.
  if (!ok && pending_.size() < 2 * kMaxPending) pending_.insert(pending_.begin(), batch.begin(), batch.end());
  flushing_ = false;
}

LivePerfHudHost::LivePerfHudHost(Gtk::Widget& content) : scope_(appProviderContainer()) {
  set_name("LivePerfHudHost");
  engine::markPlainLayout(GTK_WIDGET(gobj()));  // the chip is a child of its own
  add(content);
  // Connected to run before GtkOverlay's own placement. Returning false leaves children other than
  // the chip to that default.
  signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& out) {
        if (!chip_ || child != &chip_->box) return false;
        int minW = 0, natW = 0, minH = 0, natH = 0;
        chip_->box.get_preferred_width(minW, natW);
        chip_->box.get_preferred_height_for_width(natW, minH, natH);
        // A measured size is taken when both sides are positive and one moved by half a pixel.
        if (natW > 0 && natH > 0 &&
            (std::abs(natW - chipSize_.first) >= 0.5 || std::abs(natH - chipSize_.second) >= 0.5)) {
          chipSize_ = {static_cast<double>(natW), static_cast<double>(natH)};
          // Until the first drag the chip keeps to its stored fractions as its first content sizes it.
          if (!moved_) position_.reset();
        }
        // position_ is empty before the first layout, after a size change with no drag yet, and
        // after the chip was switched off. place() needs the new chipSize_, so the size is stored
        // first.
        if (!position_) place();
        const auto [x, y] = position_.value_or(std::pair<double, double>{0, 0});
        out = Gdk::Rectangle(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                             static_cast<int>(chipSize_.first), static_cast<int>(chipSize_.second));
        return true;
      },
      false);

  auto resync = [this](const auto&) { sync(); };
  scope_.watch(appFeatureFlagsProvider, resync);
  scope_.watch(performanceHudEnabledProvider, resync);
  scope_.watch(performanceHudUploadProvider, resync);
  scope_.watch(performanceHudCompactProvider, resync);
  // The frame clock exists only once the widget is realized, so the sync() in the constructor
  // cannot attach to it and this one does.
  signal_realize().connect([this] { sync(); }, true);
  sync();
}

// Builds the chip on first use and keeps it; switching the display off only hides it.
LivePerfHudHost::Chip& LivePerfHudHost::ensureChip() {
  if (chip_) return *chip_;
  // Its styles go in with the chip: every start builds the host, the chip shows only when asked for.
  installHudStyles();
  chip_ = std::make_unique<Chip>();
  chip_->card.get_style_context()->add_class("perf-hud");
  auto* grip = Gtk::make_managed<Gtk::Image>("view-more-symbolic", Gtk::ICON_SIZE_MENU);
  grip->get_style_context()->add_class("perf-hud-grip");
  chip_->card.pack_start(*grip, Gtk::PACK_SHRINK);
  for (auto* l : {&chip_->line1, &chip_->line2, &chip_->line3}) {
    l->set_xalign(0);
    chip_->lines.pack_start(*l, Gtk::PACK_SHRINK);
  }
  chip_->line1.get_style_context()->add_class("perf-head");
  chip_->card.pack_start(chip_->lines, Gtk::PACK_SHRINK);
  chip_->box.add(chip_->card);
  chip_->box.set_name("LivePerfHudChip");
  chip_->box.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  // The window's show_all leaves the chip alone; its own content is always shown.
  chip_->card.show_all();
  chip_->box.set_no_show_all(true);
  add_overlay(chip_->box);
  chip_->box.signal_button_press_event().connect([this](GdkEventButton* e) {
    if (e->button != 1) return false;
    pressRoot_ = rootPoint(e->window, e->x, e->y);
    // Start points of the pointer and the chip. Whether this press is a click or a drag is settled
    // on release.
    pressChip_ = position_.value_or(std::pair<double, double>{0, 0});
    dragged_ = false;
    return true;
  });
  chip_->box.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
    if (!pressRoot_) return false;
    const auto [rx, ry] = rootPoint(e->window, e->x, e->y);
    const double dx = rx - pressRoot_->first, dy = ry - pressRoot_->second;
    // Less than 4 pixels still counts as a click: a move of (2, 3) is about 3.6 and is ignored,
    // (3, 3) is about 4.2 and starts a drag. Once begun, a drag stays one even if the pointer
    // comes back.
    if (!dragged_ && std::hypot(dx, dy) < 4) return true;
    dragged_ = true;
    // From now on a change of the chip's size no longer resets its position.
    moved_ = true;
    // Start plus total movement, so rounding does not add up: a chip at 100 grabbed at 500 stands
    // at 130 when the pointer is at 530.
    moveChip(pressChip_.first + dx, pressChip_.second + dy);
    return true;
  });
  chip_->box.signal_button_release_event().connect([this](GdkEventButton* e) {
    if (e->button != 1 || !pressRoot_) return false;
    pressRoot_.reset();
    auto& c = appProviderContainer();
    if (dragged_ && position_) {
      const auto [fw, fh] = freeSize();
      // Stored as a share of the free room, so it fits other window sizes: 150 of 600 gives 0.25.
      // The minimum of 1 avoids dividing by zero when the chip fills the host.
      const double nx = std::clamp(position_->first / std::max(1.0, fw), 0.0, 1.0);
      const double ny = std::clamp(position_->second / std::max(1.0, fh), 0.0, 1.0);
      platform::state::notifierOf(c, performanceHudOffsetProvider).setFrac(nx, ny).detach();
    } else {
      // compact_ is not changed here; the watch on the provider calls sync(), which does it.
      platform::state::notifierOf(c, performanceHudCompactProvider).setEnabled(!compact_).detach();
    }
    return true;
  });
  applyCompact();
  return *chip_;
}

void LivePerfHudHost::applyCompact() {
  // chip_ must exist: sync() tests for it, and ensureChip calls this after creating it.
  auto ctx = chip_->card.get_style_context();
  if (compact_) ctx->add_class("compact");
  else ctx->remove_class("compact");
}

LivePerfHudHost::~LivePerfHudHost() {
  // The clock handlers and the listener hold a plain pointer to this host, so they are
  // disconnected before its members go.
  detachFrameClock();
  if (listener_) LivePerfMonitor::instance().removeListener(listener_);
  pump_.reset();
  if (shown_) LivePerfMonitor::instance().setActive(false);
}

// A chip larger than the host gives 0 and not a negative range, which the clamp in moveChip relies
// on.
std::pair<double, double> LivePerfHudHost::freeSize() const {
  return {std::max(0.0, get_allocated_width() - chipSize_.first), std::max(0.0, get_allocated_height() - chipSize_.second)};
}

// Turns the stored shares back into pixels: 0.25 of 600 free pixels is 150.
void LivePerfHudHost::place() {
  const auto offset = appProviderContainer().read(performanceHudOffsetProvider);
  const auto [fw, fh] = freeSize();
  position_ = std::pair<double, double>{offset.nx * fw, offset.ny * fh};
}

void LivePerfHudHost::moveChip(double x, double y) {
  const auto [fw, fh] = freeSize();
  position_ = std::pair<double, double>{std::clamp(x, 0.0, fw), std::clamp(y, 0.0, fh)};
  // The resize makes the overlay ask for the child's position again, which is what moves the chip.
  if (chip_) chip_->box.queue_resize();
}

void LivePerfHudHost::sync() {
  auto& c = appProviderContainer();
  const bool shown = c.read(appFeatureFlagsProvider).diagnosticMenuEnabled && c.read(performanceHudEnabledProvider);
  const bool upload = c.read(performanceHudUploadProvider);
  const bool compact = c.read(performanceHudCompactProvider);
  auto& monitor = LivePerfMonitor::instance();
  // Only on a real change: a second addListener would overwrite the first id, and that listener
  // could no longer be removed.
  if (shown != shown_) {
    shown_ = shown;
    if (shown) {
      listener_ = monitor.addListener([this](const LivePerfSnapshot& s) { showSnapshot(s); });
    } else {
      monitor.removeListener(listener_);
      listener_ = 0;
      // The next showing starts again from the stored fractions.
      position_.reset();
      moved_ = false;
    }
  }
  monitor.setActive(shown);
  // Called on every sync, since an earlier try may have come before the widget was realized. Once
  // attached it returns at once.
  if (shown) attachFrameClock();
  else detachFrameClock();
  if (shown && upload && !pump_) pump_ = std::make_unique<LivePerfSharePump>();
  // Samples the pump has not sent yet are lost with it.
  if (!(shown && upload)) pump_.reset();
  if (compact != compact_) {
    // Set before ensureChip below, which applies it to a newly built chip itself.
    compact_ = compact;
    if (chip_) applyCompact();
  }
  if (shown) ensureChip();
  if (chip_) chip_->box.set_visible(shown);
  // Fills the labels now instead of at the next sample. It has to follow ensureChip, because
  // showSnapshot does nothing without a chip.
  if (shown) showSnapshot(monitor.latest());
}

void LivePerfHudHost::showSnapshot(const LivePerfSnapshot& s) {
  if (!chip_) return;
  const auto lines = liveHudLines(s, compact_);
  Gtk::Label* labels[] = {&chip_->line1, &chip_->line2, &chip_->line3};
  for (std::size_t i = 0; i < 3; ++i) {
    // Compact text has one line, so the second and third labels are hidden.
    labels[i]->set_visible(i < lines.size());
    if (i < lines.size()) labels[i]->set_text(lines[i]);
  }
  auto ctx = chip_->line1.get_style_context();
  // The old colour class has to go first, or several would pile up on the label.
  for (const char* cls : {"perf-good", "perf-warn", "perf-bad"}) ctx->remove_class(cls);
  ctx->add_class(liveFpsClass(s.fps));
}

void LivePerfHudHost::attachFrameClock() {
  if (frameClock_ || !get_realized()) return;
  frameClock_ = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!frameClock_) return;
  // The host's own reference keeps the clock valid until detachFrameClock, even if the widget is
  // unrealized before that.
  g_object_ref(frameClock_);
  // A frame's phases: before-paint starts it, paint follows update and layout, after-paint ends it.
  updateHandler_ = g_signal_connect_swapped(frameClock_, "before-paint", G_CALLBACK(+[](LivePerfHudHost* self) {
                                              self->frameStartUs_ = nowUs();
                                            }), this);
  paintHandler_ = g_signal_connect_swapped(frameClock_, "paint", G_CALLBACK(+[](LivePerfHudHost* self) {
                                             self->paintStartUs_ = nowUs();
                                           }), this);
  afterPaintHandler_ = g_signal_connect_swapped(frameClock_, "after-paint", G_CALLBACK(+[](LivePerfHudHost* self) {
                                                  // Skips a frame seen only in part, such as the one
                                                  // during which the handlers were attached.
                                                  if (self->frameStartUs_ == 0 || self->paintStartUs_ == 0) return;
                                                  const gint64 end = nowUs();
                                                  // Two spans in microseconds: up to the paint, then
                                                  // the paint itself. Start 1000, paint 5000 and end
                                                  // 12000 give 4000 and 7000.
                                                  LivePerfMonitor::recordFrame(self->paintStartUs_ - self->frameStartUs_,
                                                                               end - self->paintStartUs_);
                                                  // Cleared so that a later frame without a paint
                                                  // phase is not paired with this one's times.
                                                  self->frameStartUs_ = self->paintStartUs_ = 0;
                                                }), this);
}

void LivePerfHudHost::detachFrameClock() {
  if (!frameClock_) return;
  // Goes through pointers so that the ids are zeroed too; the clock is released only after its
  // handlers are gone.
  for (gulong* h : {&updateHandler_, &paintHandler_, &afterPaintHandler_}) {
    if (*h) g_signal_handler_disconnect(frameClock_, *h);
    *h = 0;
  }
  g_object_unref(frameClock_);
  frameClock_ = nullptr;
  frameStartUs_ = paintStartUs_ = 0;
}

void registerLivePerfHud(FeatureRegistry& r) {
  r.addRootLayer("LivePerfHudHost", [](Gtk::Widget& content) -> Gtk::Widget& {
    // A managed widget belongs to the container it is added to, so whoever places this layer owns
    // it.
    return *Gtk::make_managed<LivePerfHudHost>(content);
  });
}

}  // namespace vantrel
