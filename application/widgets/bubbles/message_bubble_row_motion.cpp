// MessageBubbleRow's motion: the entrance and the deletion, the effect and its lift, the slap and
// nudge waves, the ink ripple of a tap.
#include <gdkmm/frameclock.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "application/widgets/bubbles/bubble_lift_layer.h"
#include "application/widgets/bubbles/message_bubble_row.h"
#include "application/widgets/bubbles/message_bubble_row_parts.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

using bubble_row::motionNowUs;

bool MessageBubbleRow::animationsOn() const {
  if (!motion_.animationsEnabled) return false;
  auto settings = Gtk::Settings::get_default();
  return !settings || settings->property_gtk_enable_animations().get_value();
}

std::string MessageBubbleRow::motionKey() const {
  if (!bound_ || !input_.message) return {};
  return input_.message->clientSendId.value_or(input_.message->id);
}

BubbleMotionRecord* MessageBubbleRow::record() {
  const auto it = context_.motion.find(motionKey());
  return it == context_.motion.end() ? nullptr : &it->second;
}

double MessageBubbleRow::enterProgress() const {
  if (!bound_ || !motion_.animateEnter || effect_) return 1;
  const auto it = context_.motion.find(motionKey());
  if (it == context_.motion.end() || !it->second.enterStartUs) return 1;
  return std::clamp(double(motionNowUs() - it->second.enterStartUs) / (kEnterMs * 1000.0), 0.0, 1.0);
}

double MessageBubbleRow::deleteProgress() const {
  if (!bound_) return 1;
  const auto it = context_.motion.find(motionKey());
  if (it == context_.motion.end() || !it->second.deleteSnapshot) return 1;
  return std::clamp(double(motionNowUs() - it->second.deleteStartUs) / (kDeleteMs * 1000.0), 0.0, 1.0);
}

// One frame callback while the row enters or deletes; the height changes through a resize, the
// rest through a redraw. It ends with the motion, when the row is recycled or rebound.
void MessageBubbleRow::syncMotionTick() {
  const bool due = bound_ && (enterProgress() < 1 || deleteProgress() < 1);
  if (!due) {
    stopMotionTick();
    if (BubbleMotionRecord* rec = bound_ ? record() : nullptr; rec && rec->deleteSnapshot) {
      rec->deleteSnapshot.reset();  // done while the row was away
      deleteFrom_.reset();
      queue_resize();
    }
    return;
  }
  if (motionTick_) return;
  motionTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    const bool entering = enterProgress() < 1, deleting = deleteProgress() < 1;
    const int width = get_allocated_width();
    if (BubbleMotionRecord* rec = record(); rec && !entering && !deleting) rec->deleteSnapshot.reset();
    if (width > 1 && static_cast<int>(std::ceil(currentHeight(width))) != get_allocated_height())
      queue_resize();
    else
      queue_draw();
    if (entering || deleting) return true;
    motionTick_ = 0;
    deleteFrom_.reset();
    return false;
  });
}

void MessageBubbleRow::stopMotionTick() {
  removeTickCallback(*this, motionTick_);
}

// The snapshot's plan is kept by the row, not the list's cache: the cache keys plans by id, and
// the deleted message shares the snapshot's.
std::shared_ptr<const BubbleLayout> MessageBubbleRow::deleteFromLayout(double width) const {
  const auto it = context_.motion.find(motionKey());
  if (it == context_.motion.end() || !it->second.deleteSnapshot) return nullptr;
  if (!deleteFrom_ || std::abs(deleteFromWidth_ - width) > 0.1) {
    BubbleRowInput in = input_;
    in.message = it->second.deleteSnapshot;
    deleteFrom_ = layoutBubble(in, width, context_.style, expanded_, context_.previewCards ? &context_.previewCards : nullptr);
    deleteFromWidth_ = width;
  }
  return deleteFrom_;
}

std::optional<double> MessageBubbleRow::rippleProgress() const {
  if (!ripple_) return std::nullopt;
  return std::clamp(double(motionNowUs() - ripple_->startUs) / (std::max(1, ripple_->ms) * 1000.0), 0.0, 1.0);
}

// An ink splash from the tap that fills the hit's shape (a strip's pill, a card's frame), then
// fades; none under the desktop's reduced motion.
void MessageBubbleRow::startRipple(const BubbleHit& hit, double x, double y) {
  auto settings = Gtk::Settings::get_default();
  if (settings && !settings->property_gtk_enable_animations().get_value()) return;
  ripple_ = Ripple{hit.ink.w > 0 ? hit.ink : hit.rect, hit.inkRadii, hit.inkMs, x, y, motionNowUs()};
  queue_draw();
  if (rippleTick_) return;
  rippleTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    queue_draw();
    if (rippleProgress().value_or(1) < 1) return true;
    ripple_.reset();
    rippleTick_ = 0;
    return false;
  });
}

void MessageBubbleRow::stopRipple() {
  removeTickCallback(*this, rippleTick_);
  ripple_.reset();
}

void MessageBubbleRow::paintRipple(cairo_t* c) const {
  const auto t = rippleProgress();
  if (!t || *t >= 1) return;
  const BubbleRect& r = ripple_->shape;
  const double reach = std::hypot(std::max(ripple_->x - r.x, r.x + r.w - ripple_->x),
                                  std::max(ripple_->y - r.y, r.y + r.h - ripple_->y));
  const double grow = kEaseOutCubic(std::min(1.0, *t / 0.7));
  const double fade = *t < 0.6 ? 1 : 1 - kEaseOut((*t - 0.6) / 0.4);
  cairo_save(c);
  const double k = r.h / 2;
  bubbleRoundedRect(c, r, ripple_->radii.value_or(CornerRadii{k, k, k, k}));
  cairo_clip(c);
  cairo_arc(c, ripple_->x, ripple_->y, std::max(1.0, reach * grow), 0, 2 * std::numbers::pi);
  const bool dark = context_.style.dark;
  cairo_set_source_rgba(c, dark ? 1 : 0, dark ? 1 : 0, dark ? 1 : 0, 0.16 * fade);
  cairo_fill(c);
  cairo_restore(c);
}

bool MessageBubbleRow::replayAllowed() const {
  return bound_ && effect_ && animationsOn() && !(input_.isMine && input_.message->failed);
}

void MessageBubbleRow::replayEffect() {
  if (replayAllowed() && !tick_) playEffect();
}

void MessageBubbleRow::playEffect(bool settleFirst) {
  if (!bound_ || !effect_ || !animationsOn()) return;
  const int g = ++generation_;
  removeTickCallback(*this, tick_);
  removeTickCallback(*this, settleTick_);
  effectT_ = 0;
  dropLift();  // a replay waits at rest until its clock starts
  endSlapWave();
  queue_draw();
  auto afterWait = [this, g] {
    effectWait_ = platform::Timer::once(std::chrono::milliseconds(180), [this, g] {
      if (g == generation_ && !tick_) startEffectClock(g);
    });
  };
  if (!settleFirst) {
    afterWait();
    return;
  }
  // Three frames for the list to settle the new row, then 120 ms.
  settleTick_ = add_tick_callback([this, g, afterWait, frames = 0](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
    if (++frames < 3) return true;
    settleTick_ = 0;
    if (g != generation_) return false;
    effectWait_ = platform::Timer::once(std::chrono::milliseconds(120), [this, g, afterWait] {
      if (g == generation_) afterWait();
    });
    return false;
  });
}

void MessageBubbleRow::startEffectClock(int generation) {
  if (generation != generation_ || !effect_) return;
  effectStart_ = motionNowUs();
  effectT_ = 0;
  tick_ = add_tick_callback(sigc::mem_fun(*this, &MessageBubbleRow::onEffectTick));
}

// A rebind to another message, an unbind or the row's end: every waiting step stops.
void MessageBubbleRow::stopEffect() {
  ++generation_;
  effectWait_.cancel();
  removeTickCallback(*this, settleTick_);
  removeTickCallback(*this, tick_);
  effectT_ = 1;
  dropLift();
  endSlapWave();
}

bool MessageBubbleRow::onEffectTick(const Glib::RefPtr<Gdk::FrameClock>&) {
  const double duration = effect_ ? bubbleEffectDurationMs(*effect_) * 1000.0 : 1;
  effectT_ = std::clamp((motionNowUs() - effectStart_) / duration, 0.0, 1.0);
  queue_draw();
  syncLift();
  syncSlapWave();
  if (effectT_ >= 1) {
    tick_ = 0;
    return false;
  }
  return true;
}

// Sight and slap are drawn on the window's lift layer while they move, so the growing or
// swinging bubble passes over its neighbours and the list's edges; without a layer (a row outside
// any overlay host) they play inside the row.
void MessageBubbleRow::syncLift() {
  const bool want = bound_ && effect_ && *effect_ != BubbleEffect::shake && effectT_ > 0 && effectT_ < 1 && get_mapped() &&
                    get_allocated_width() > 1 && get_allocated_height() > 1;
  if (!want) {
    dropLift();
    return;
  }
  BubbleLiftLayer* layer = BubbleLiftLayer::of(*this, true);
  if (!layer) return;
  if (!lifted_) {
    lifted_ = true;
    layer->lift(*this, [this](cairo_t* c) {
      if (!bound_) return;
      const auto plan = layoutAt(get_allocated_width());
      bool emojiPlaying = false;
      if (plan) paintPlan(c, *plan, true, emojiPlaying);
    });
  }
  layer->queue_draw();
}

void MessageBubbleRow::dropLift() {
  if (!lifted_) return;
  lifted_ = false;
  BubbleLiftLayer::dropEverywhere(*this);
  queue_draw();
}

// The slapping bubble keeps one wave ticket open while it moves and reports its progress.
void MessageBubbleRow::syncSlapWave() {
  const bool due = bound_ && effect_ == BubbleEffect::slap && animationsOn() && effectT_ > 0 && effectT_ < 1;
  if (!due) {
    endSlapWave();
    return;
  }
  auto& bus = SlapWaveBus::instance();
  if (!slapTicket_)
    slapTicket_ = bus.begin(motionKey(), input_.message->id, input_.conversationId, effectT_);
  else
    bus.update(slapTicket_, effectT_);
}

void MessageBubbleRow::endSlapWave() {
  if (!slapTicket_) return;
  const int ticket = slapTicket_;
  slapTicket_ = 0;
  SlapWaveBus::instance().end(ticket);
}

void MessageBubbleRow::onWave() {
  Offset2 d;
  if (bound_ && input_.message && get_mapped() && animationsOn())
    d = slapWaveRowOffset(SlapWaveBus::instance().active(), input_.conversationId, input_.message->id,
                          input_.message->clientSendId, context_.indexOf);
  if (d.x == waveOffset_.x && d.y == waveOffset_.y) return;
  waveOffset_ = d;
  queue_draw();
}

}  // namespace vantrel
