#include "application/widgets/bubbles/message_bubble_row.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "application/core/chat/bubbles/shell_code.h"
#include "application/core/chat/links/open_text_link.h"
#include "application/core/pets/location_map.h"
#include "application/widgets/bubbles/bubble_lift_layer.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/tick_callback.h"
#include "application/widgets/shell/app_toast.h"
#include "application/widgets/bubbles/bubble_album_card.h"

namespace vantrel {

namespace {
constexpr int kWaveReach = 56;
// Motion runs on the process clock, so a test's fake clock drives it; frames only redraw.
bool isMediaOrFileMessage(const Message& m) { return m.type == "image" || m.type == "video" || m.type == "file"; }

bool emojiOnlyFrameless(const Message& m) {
  return !m.replyTo && isEmojiOnlyFramelessMessage(m);
}

gint64 motionNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(platform::clock().steadyNow().time_since_epoch()).count();
}
}  // namespace

bool sameBubbleRowInput(const BubbleRowInput& a, const BubbleRowInput& b) {
  if (a.message != b.message || a.isMine != b.isMine || a.showSenderName != b.showSenderName ||
      a.startsGroup != b.startsGroup || a.endsGroup != b.endsGroup || a.hasLaterIncoming != b.hasLaterIncoming ||
      a.highlighted != b.highlighted || a.isE2eConversation != b.isE2eConversation || a.carMode != b.carMode ||
      a.isSpeaking != b.isSpeaking || a.viewerId != b.viewerId || a.senderName != b.senderName ||
      a.senderIsBot != b.senderIsBot || a.replySenderName != b.replySenderName || a.replyMessage != b.replyMessage ||
      a.mosaicMessages.size() != b.mosaicMessages.size())
    return false;
  for (std::size_t i = 0; i < a.mosaicMessages.size(); ++i)
    if (a.mosaicMessages[i] != b.mosaicMessages[i]) return false;
  return true;
}

void BubbleLayoutCache::forget(const std::string& messageId) {
  const std::string prefix = messageId + "|";
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
    byUse_.erase(it->second.use);
    it = entries_.erase(it);
  }
}

std::shared_ptr<const BubbleLayout> BubbleLayoutCache::get(const BubbleRowInput& in, double width, const BubbleStyle& style,
                                                           bool expanded, const BubblePreviewPlanner* previews) {
  std::string key = (in.message ? in.message->id : std::string()) + "|" + std::to_string(std::lround(width * 4));
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.expanded == expanded && it->second.style == style &&
      sameBubbleRowInput(it->second.input, in)) {
    ++hits_;
    byUse_.splice(byUse_.begin(), byUse_, it->second.use);
    return it->second.layout;
  }
  ++misses_;
  auto layout = layoutBubble(in, width, style, expanded, previews);
  if (it != entries_.end()) {
    it->second.input = in;
    it->second.style = style;
    it->second.expanded = expanded;
    it->second.layout = layout;
    byUse_.splice(byUse_.begin(), byUse_, it->second.use);
    return layout;
  }
  byUse_.push_front(key);
  entries_.emplace(std::move(key), Entry{in, style, expanded, layout, byUse_.begin()});
  if (entries_.size() > capacity_) {
    entries_.erase(byUse_.back());
    byUse_.pop_back();
  }
  return layout;
}

MessageBubbleRow::MessageBubbleRow(BubbleRowContext& context) : context_(context) {
  set_has_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::TOUCH_MASK);
  press_ = Gtk::GestureMultiPress::create(*this);
  press_->set_button(0);
  press_->signal_pressed().connect([this](int, double x, double y) {
    // A mosaic's swipe replies to the member pressed last.
    if (const BubbleHit* hit = bound_ ? hitAt(x, y) : nullptr; hit && hit->kind == BubbleHit::tile)
      lastTouched_ = hit->value;
    if (press_->get_current_button() == 3) {
      openMenuAt(x, y);
      press_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
      return;
    }
    if (press_->get_current_button() == 1) {
      menuOpenedByLongPress_ = false;  // a new press; only its own long press swallows its release
      pointerDown();
    }
  });
  press_->signal_released().connect([this](int n, double x, double y) {
    if (press_->get_current_button() != 1) return;
    if (n == 2 && bound_ && isMediaOrFileMessage(*input_.message)) {
      replayEffect();  // a single tap keeps its meaning (open the picture); a double tap replays
      return;
    }
    if (n != 1) return;
    if (menuOpenedByLongPress_ || std::abs(dragOffset_) > 0) {
      menuOpenedByLongPress_ = false;
      return;
    }
    activateAt(x, y);
  });
  longPress_ = Gtk::GestureLongPress::create(*this);
  longPress_->signal_pressed().connect([this](double x, double y) {
    menuOpenedByLongPress_ = true;
    // Holding a text file's row previews the file until the press ends, instead of the menu.
    if (const BubbleHit* hit = bound_ ? hitAt(x, y) : nullptr; hit && hit->holdToPeek && context_.cards) {
      if (peeking_ || context_.cards->beginPeek(input_, *this)) {
        peeking_ = true;
        return;
      }
    }
    openMenuAt(x, y);
  });
  longPress_->signal_end().connect([this](GdkEventSequence*) { endPeek(); });
  longPress_->signal_cancelled().connect([this] { endPeek(); });
  drag_ = Gtk::GestureDrag::create(*this);
  drag_->signal_drag_begin().connect([this](double x, double y) {
    lastDragX_ = 0;
    waveDrag_.reset();
    if (const BubbleHit* hit = bound_ ? hitAt(x, y) : nullptr;
        hit && hit->kind == BubbleHit::card && hit->index == static_cast<int>(BubbleCardPart::wave)) {
      waveDrag_ = *hit;
      seekWave(*hit, x);
    }
  });
  drag_->signal_drag_update().connect([this](double dx, double) {
    if (waveDrag_) {
      double x0 = 0, y0 = 0;
      drag_->get_start_point(x0, y0);
      seekWave(*waveDrag_, x0 + dx);
      return;
    }
    if (!bound_ || input_.message->deleted) return;
    // Only movement toward the reply side adds; moving back does not reduce the offset.
    const double delta = dx - lastDragX_;
    lastDragX_ = dx;
    const double toward = input_.isMine ? -delta : delta;
    if (toward > 0) dragOffset_ = std::clamp(dragOffset_ + toward, 0.0, 96.0);
    queue_draw();
  });
  drag_->signal_drag_end().connect([this](double, double) {
    if (waveDrag_) {
      waveDrag_.reset();
      return;
    }
    const bool reply = dragOffset_ >= 60;
    dragOffset_ = 0;
    queue_draw();
    if (reply && bound_ && context_.callbacks.onAction) context_.callbacks.onAction(MessageAction::reply, *swipeTarget());
  });
  drag_->signal_cancel().connect([this](GdkEventSequence*) {
    dragOffset_ = 0;
    queue_draw();
  });
  if (context_.images) imagesChanged_ = context_.images->signalChanged().connect([this] { queue_draw(); });
  if (context_.cards) cardsChanged_ = context_.cards->signalChanged().connect([this] { queue_draw(); });
  wave_ = SlapWaveBus::instance().changed().connect([this] { onWave(); });
  replanned_ = context_.replanned.connect([this](const std::string& id) {
    if (!bound_ || (!id.empty() && input_.message->id != id)) return;
    layout_.reset();
    layoutWidth_ = -1;
    queue_resize();
  });
}

MessageBubbleRow::~MessageBubbleRow() {
  endPeek();
  wave_.disconnect();
  menuClosed_.disconnect();
  // Its message is no longer on screen: an overlay it opened goes with it.
  if (openMenu_) openMenu_->dismiss();
  openMenu_ = nullptr;
  replanned_.disconnect();
  liveTick_.disconnect();
  imagesChanged_.disconnect();
  cardsChanged_.disconnect();
  stopEffect();
  stopMotionTick();
  stopRipple();
  stopEmojiTick();
}

void MessageBubbleRow::stopEmojiTick() {
  removeTickCallback(*this, emojiTick_);
}

// Emoji-only messages without a bubble let every press through to their emoji; a second press
// within the double-tap time replays the effect, or reads aloud when nothing can replay.
void MessageBubbleRow::pointerDown() {
  if (!bound_ || !emojiOnlyFrameless(*input_.message)) return;
  const bool allowed = replayAllowed();
  const auto& readAloud = context_.callbacks.onReadAloudTap;
  if (!allowed && !readAloud) return;
  const gint64 now = motionNowUs();
  if (lastTapUs_ && now - lastTapUs_ <= gint64(kDoubleTapMs) * 1000) {
    lastTapUs_ = 0;
    if (allowed)
      replayEffect();
    else
      readAloud(*input_.message);
    return;
  }
  lastTapUs_ = now;
}

void MessageBubbleRow::bind(BubbleRowInput input, BubbleMotionInput motion) {
  if (!input.message) {  // not a message: an empty row
    endPeek();
    hidden();
    stopEffect();
    stopMotionTick();
    input_ = {};
    bound_ = false;
    layout_.reset();
    deleteFrom_.reset();
    queue_resize();
    return;
  }
  const MessagePtr previous = bound_ ? input_.message : nullptr;
  const bool sameMessage = previous && previous->id == input.message->id;
  const auto oldEffect = previous ? parseBubbleEffect(previous->bubbleEffect) : std::nullopt;
  if (!sameMessage) {
    endPeek();
    lastTouched_.clear();
    expanded_ = false;
    dragOffset_ = 0;
    lastTapUs_ = 0;
    stopEffect();
    stopRipple();
  }
  const bool changed = !bound_ || !sameBubbleRowInput(input_, input);
  if (!sameMessage) hidden();
  input_ = std::move(input);
  motion_ = motion;
  bound_ = true;
  effect_ = parseBubbleEffect(input_.message->bubbleEffect);
  if (changed) {
    layout_.reset();
    layoutWidth_ = -1;
    deleteFrom_.reset();
    queue_resize();
  }
  const bool animate = animationsOn();
  // Only moving messages get a record; the rest of the list's messages leave the ledger alone.
  const bool deletedNow = animate && sameMessage && !previous->deleted && input_.message->deleted;
  BubbleMotionRecord* rec = record();
  if (!rec && animate && (motion_.animateEnter || deletedNow)) rec = &context_.motion[motionKey()];
  const gint64 now = motionNowUs();
  if (rec && animate && motion_.animateEnter) {
    if (effect_) {
      // The effect is the entrance of a message that arrives with one.
      if (!rec->arrivalEffectScheduled) {
        rec->arrivalEffectScheduled = true;
        playEffect(true);
      }
    } else if (!rec->enterStartUs) {
      rec->enterStartUs = now;
    }
  }
  if (sameMessage && effect_ && effect_ != oldEffect && animate) {
    // An effect chosen later (the menu) plays once.
    const bool added = !oldEffect;
    if (added && motion_.animateEnter && rec && !rec->arrivalEffectScheduled) {
      rec->arrivalEffectScheduled = true;
      playEffect(true);
    } else if (!(added && motion_.animateEnter && rec && rec->arrivalEffectScheduled)) {
      playEffect();
    }
  }
  // A message deleted on screen fades into its placeholder.
  if (deletedNow && !rec->deleteSnapshot) {
    rec->deleteSnapshot = previous;
    rec->deleteStartUs = now;
    deleteFrom_.reset();
  }
  if (!animate && rec && rec->deleteSnapshot) rec->deleteSnapshot.reset();
  syncMotionTick();
  syncLiveTick();
}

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

void MessageBubbleRow::syncLiveTick() {
  const LocationInfo* loc = bound_ && input_.message && input_.message->location ? &*input_.message->location : nullptr;
  const std::optional<Timestamp> expires = loc && loc->isLive && loc->expiresAt && loc->isLiveActive() ? loc->expiresAt : std::nullopt;
  if (expires == liveTickFor_ && (liveTick_.connected() || !expires)) return;
  liveTick_.disconnect();
  liveTickFor_ = expires;
  if (!expires) return;
  // The period is chosen when the countdown starts, as the label does.
  const auto period = liveLocationTickPeriod(*expires, nowTimestamp());
  liveTick_ = Glib::signal_timeout().connect(
      [this] {
        if (!bound_ || !input_.message) return false;
        const bool over = !input_.message->location || !input_.message->location->isLiveActive();
        if (get_mapped()) context_.replan(input_.message->id);
        if (over) liveTickFor_.reset();
        return !over;
      },
      static_cast<unsigned>(period.count()));
}

void MessageBubbleRow::hidden() {
  if (bound_ && input_.message && context_.onRowHidden) context_.onRowHidden(input_.message->id);
}

void MessageBubbleRow::unbind() {
  endPeek();
  hidden();
  liveTick_.disconnect();
  liveTickFor_.reset();
  stopEffect();
  stopMotionTick();
  dragOffset_ = 0;
}

std::shared_ptr<const BubbleLayout> MessageBubbleRow::layoutAt(double width) {
  if (!bound_) return nullptr;
  if (!layout_ || std::abs(layoutWidth_ - width) > 0.1) {
    layout_ = context_.cache.get(input_, width, context_.style, expanded_, context_.previewCards ? &context_.previewCards : nullptr);
    layoutWidth_ = width;
  }
  return layout_;
}

double MessageBubbleRow::currentHeight(int width) const {
  if (!bound_ || width <= 0) return 1;
  const double full = const_cast<MessageBubbleRow*>(this)->layoutAt(width)->height;
  if (const double t = deleteProgress(); t < 1) {
    if (auto from = deleteFromLayout(width)) return bubbleDeleteFrame(t, from->height, full).height;
  }
  if (const double t = enterProgress(); t < 1) return bubbleEnterFrame(t, full, motion_.typingSlotHeight).height;
  return full;
}

Gtk::SizeRequestMode MessageBubbleRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
void MessageBubbleRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  natural = 360;
}
void MessageBubbleRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = std::max(0, static_cast<int>(std::ceil(currentHeight(width))));
}
void MessageBubbleRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = std::max(0, static_cast<int>(std::ceil(currentHeight(360))));
}

bool MessageBubbleRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto layout = layoutAt(get_allocated_width());
  if (!layout) return true;
  cairo_t* c = cr->cobj();
  const double width = get_allocated_width(), height = get_allocated_height();
  bool emojiPlaying = false;
  if (lifted_) {
    if (context_.onRowShown) context_.onRowShown(input_);
    return true;  // the bubble is drawn on the lift layer meanwhile
  }
  cairo_translate(c, waveOffset_.x, waveOffset_.y);
  if (const double t = deleteProgress(); t < 1 && deleteFromLayout(width)) {
    // The old bubble fades out, the height moves, then the placeholder fades in; no gestures,
    // effect or swipe meanwhile.
    const auto f = bubbleDeleteFrame(t, deleteFrom_->height, layout->height);
    cairo_save(c);
    cairo_rectangle(c, 0, 0, width, f.height);
    cairo_clip(c);
    for (const auto& [plan, opacity] : {std::pair{deleteFrom_, f.fromOpacity}, std::pair{layout, f.toOpacity}}) {
      if (opacity <= 0) continue;
      cairo_push_group(c);
      paintPlan(c, *plan, false, emojiPlaying);
      cairo_pop_group_to_source(c);
      cairo_paint_with_alpha(c, opacity);
    }
    cairo_restore(c);
  } else if (const double e = enterProgress(); e < 1) {
    // Revealed from the bottom edge, fading in.
    const auto f = bubbleEnterFrame(e, layout->height, motion_.typingSlotHeight);
    cairo_save(c);
    cairo_rectangle(c, 0, 0, width, std::min(height, f.height));
    cairo_clip(c);
    cairo_translate(c, 0, f.shiftY);
    cairo_push_group(c);
    paintPlan(c, *layout, true, emojiPlaying);
    cairo_pop_group_to_source(c);
    cairo_paint_with_alpha(c, f.opacity);
    cairo_restore(c);
  } else {
    paintPlan(c, *layout, true, emojiPlaying);
  }
  if (!emojiPlaying) {
    stopEmojiTick();
  } else if (!emojiTick_) {
    // Frames until the last play ends, whether or not the row is drawn meanwhile, then one
    // more for the rest frame.
    emojiTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      queue_draw();
      if (clock->get_frame_time() <= emojiEndUs_) return true;
      emojiTick_ = 0;
      return false;
    });
  }
  if (context_.onRowShown) context_.onRowShown(input_);
  return true;
}

void MessageBubbleRow::paintPlan(cairo_t* c, const BubbleLayout& plan, bool withEffect, bool& emojiPlaying) {
  cairo_save(c);
  if (withEffect && dragOffset_ > 0) {
    // The reply arrow behind the uncovered edge, then the bubble moved aside.
    const double a = std::clamp(dragOffset_ / 60, 0.0, 1.0);
    const double ax = input_.isMine ? get_allocated_width() - 4 - 22 : 4;
    paintBubbleIcon(c, BubbleIcon::replyArrow, {ax, plan.bubble.y + plan.bubble.h / 2 - 11, 22, 22},
                    withOpacity(context_.style.theme.onSurfaceVariant, 0.55 * a));
    cairo_translate(c, input_.isMine ? -dragOffset_ : dragOffset_, 0);
  }
  if (withEffect && effect_ && effectT_ > 0 && effectT_ < 1) {
    const Matrix4 m = bubbleEffectMatrix(*effect_, effectT_);
    const auto& b = plan.bubble;
    const double ax = *effect_ == BubbleEffect::shake ? b.x + b.w / 2 : input_.isMine ? b.x + b.w : b.x;
    const double ay = b.y + b.h / 2;
    cairo_matrix_t t;
    cairo_matrix_init(&t, m[0], m[1], m[4], m[5], m[12], m[13]);
    cairo_translate(c, ax, ay);
    cairo_transform(c, &t);
    cairo_translate(c, -ax, -ay);
  }
  auto images = context_.images;
  BubbleCardPainter cardPainter;
  if (auto cards = context_.cards) {
    cardPainter = [cards, this](cairo_t* cr, const BubblePaintOp& op) { cards->paint(cr, op, input_); };
  }
  BubbleEmojiPainter emojiPainter;
  if (auto player = context_.emoji) {
    auto clock = get_frame_clock();
    const gint64 now = clock ? clock->get_frame_time() : g_get_monotonic_time();
    const int scale = get_scale_factor();
    emojiPainter = [this, player, now, scale, &emojiPlaying](cairo_t* cr, const BubblePaintOp& op) {
      const bool painted = player->paint(cr, op, now, scale);
      if (painted && player->playing(op.emojiKey, now)) {
        emojiPlaying = true;
        emojiEndUs_ = std::max(emojiEndUs_, player->playEndUs(op.emojiKey));
      }
      return painted;
    };
  }
  paintBubbleLayout(
      c, plan, [images](const BubbleImageRequest& r) { return images ? images->lookup(r) : nullptr; },
      [images](const BubbleImageRequest& r) { return images && images->failed(r); }, cardPainter, emojiPainter);
  if (withEffect) paintRipple(c);
  cairo_restore(c);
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

// The row draws into its parent's window but takes pointer events through an input-only window
// of its own: inside a container that owns the only window (the recycling list) the row would
// otherwise never be the target of a press, and its gestures would not run.
void MessageBubbleRow::on_realize() {
  Gtk::DrawingArea::on_realize();
  const auto a = get_allocation();
  GdkWindowAttr attributes{};
  attributes.x = a.get_x();
  attributes.y = a.get_y();
  attributes.width = std::max(1, a.get_width());
  attributes.height = std::max(1, a.get_height());
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.wclass = GDK_INPUT_ONLY;
  attributes.event_mask = static_cast<int>(get_events()) | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                          GDK_POINTER_MOTION_MASK | GDK_TOUCH_MASK;
  inputWindow_ = gdk_window_new(gtk_widget_get_parent_window(GTK_WIDGET(gobj())), &attributes, GDK_WA_X | GDK_WA_Y);
  gtk_widget_register_window(GTK_WIDGET(gobj()), inputWindow_);
}

void MessageBubbleRow::on_unrealize() {
  if (inputWindow_) {
    gtk_widget_unregister_window(GTK_WIDGET(gobj()), inputWindow_);
    gdk_window_destroy(inputWindow_);  // drops the reference gdk_window_new gave
    inputWindow_ = nullptr;
  }
  Gtk::DrawingArea::on_unrealize();
}

void MessageBubbleRow::on_map() {
  Gtk::DrawingArea::on_map();
  syncMotionTick();
  if (inputWindow_) gdk_window_show(inputWindow_);
}

void MessageBubbleRow::endPeek() {
  if (!peeking_) return;
  peeking_ = false;
  if (context_.cards) context_.cards->endPeek();
}

void MessageBubbleRow::on_unmap() {
  endPeek();
  hidden();
  stopEmojiTick();
  // A recycled row stops its motion; the list's ledger knows where it would be.
  stopEffect();
  stopMotionTick();
  stopRipple();
  if (inputWindow_) gdk_window_hide(inputWindow_);
  Gtk::DrawingArea::on_unmap();
}

void MessageBubbleRow::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  extendClip(*this, allocation, kWaveReach);  // a wave moves the bubble by up to 48 px
  if (inputWindow_)
    gdk_window_move_resize(inputWindow_, allocation.get_x(), allocation.get_y(), std::max(1, allocation.get_width()),
                           std::max(1, allocation.get_height()));
}

// Links and cards show the click cursor.
bool MessageBubbleRow::on_motion_notify_event(GdkEventMotion* event) {
  if (inputWindow_ && event) {
    const BubbleHit* hit = hitAt(event->x, event->y);
    const bool pointer = hit && (hit->kind == BubbleHit::link || hit->kind == BubbleHit::previewImage);
    if (pointer != pointerCursor_) {
      pointerCursor_ = pointer;
      GdkCursor* cursor = pointer ? gdk_cursor_new_from_name(gdk_window_get_display(inputWindow_), "pointer") : nullptr;
      gdk_window_set_cursor(inputWindow_, cursor);
      if (cursor) g_object_unref(cursor);
    }
  }
  return Gtk::DrawingArea::on_motion_notify_event(event);
}

const BubbleHit* MessageBubbleRow::hitAt(double x, double y) const {
  if (!layout_) return nullptr;
  for (auto it = layout_->hits.rbegin(); it != layout_->hits.rend(); ++it)
    if (it->rect.contains(x, y)) return &*it;
  return nullptr;
}

void MessageBubbleRow::seekWave(const BubbleHit& hit, double x) {
  if (!bound_ || !context_.cards || hit.rect.w <= 0) return;
  context_.cards->activate(input_, BubbleCardPart::wave, std::clamp((x - hit.rect.x) / hit.rect.w, 0.0, 1.0));
}

bool MessageBubbleRow::activateAt(double x, double y) {
  if (!bound_) return false;
  layoutAt(get_allocated_width() > 1 ? get_allocated_width() : layoutWidth_);
  const BubbleHit* hit = hitAt(x, y);
  if (!hit) return false;
  const Message& m = *input_.message;
  const auto& cb = context_.callbacks;
  if (hit->ink.w > 0 || hit->kind == BubbleHit::reaction) startRipple(*hit, x, y);
  switch (hit->kind) {
    case BubbleHit::link: openLink(hit->value); return true;
    case BubbleHit::reaction:
      if (cb.onReact) cb.onReact(m.id, hit->value);
      return true;
    case BubbleHit::toggle:
      expanded_ = !expanded_;
      layout_.reset();
      queue_resize();
      return true;
    case BubbleHit::copy: copyCode(hit->value); return true;
    case BubbleHit::download: downloadShellScript(hit->value); return true;
    case BubbleHit::reply:
      if (cb.onJumpToMessage) cb.onJumpToMessage(hit->value);
      return true;
    case BubbleHit::media:
    case BubbleHit::tile:
      for (const auto& member : input_.mosaicMessages)
        if (member->id == hit->value) {
          if (cb.onOpenMedia) cb.onOpenMedia(*member);
          return true;
        }
      if (const auto* album = bubbleAlbumCardHook(); album && album->open && m.type == "galleryAlbum") {
        album->open(m);
        return true;
      }
      if (cb.onOpenMedia) cb.onOpenMedia(m);
      return true;
    case BubbleHit::card:
      if (context_.cards) {
        const double ratio = hit->rect.w > 0 ? std::clamp((x - hit->rect.x) / hit->rect.w, 0.0, 1.0) : 0;
        context_.cards->activate(input_, static_cast<BubbleCardPart>(hit->index), ratio);
      }
      return true;
    case BubbleHit::previewImage:
      if (cb.onOpenPreviewImage) {
        MediaInfo media;
        media.url = hit->value;
        media.mimeType = "image/jpeg";
        media.name = "zorvik.jpg";
        if (hit->mediaWidth > 0) media.width = hit->mediaWidth;
        if (hit->mediaHeight > 0) media.height = hit->mediaHeight;
        media.encryptedFile = false;
        cb.onOpenPreviewImage(media);
      } else {
        // No viewer: the card's link underneath opens instead.
        for (auto it = layout_->hits.rbegin(); it != layout_->hits.rend(); ++it)
          if (it->kind == BubbleHit::link && it->rect.contains(x, y)) {
            openLink(it->value);
            break;
          }
      }
      return true;
    case BubbleHit::liveStop:
      if (cb.onStopLiveLocation) cb.onStopLiveLocation(m, hit->value);
      return true;
    case BubbleHit::bubble:
      if (input_.isMine && m.failed) {
        if (cb.onAction) cb.onAction(MessageAction::retry, m);
        return true;
      }
      if (isMediaOrFileMessage(m) || emojiOnlyFrameless(m)) return true;  // their own taps, below
      switch (bubbleTapOutcome({.replayAllowed = replayAllowed(), .readAloud = bool(cb.onReadAloudTap)}, motionNowUs(),
                               lastTapUs_)) {
        case BubbleTapOutcome::replay: replayEffect(); break;
        case BubbleTapOutcome::readAloud: cb.onReadAloudTap(m); break;
        case BubbleTapOutcome::none: break;
      }
      return true;
  }
  return false;
}

void MessageBubbleRow::openLink(const std::string& url) {
  if (const auto& open = context_.callbacks.onOpenLink)
    open(url);
  else
    openTextLink(url);
}

MessagePtr MessageBubbleRow::swipeTarget() const {
  for (const auto& member : input_.mosaicMessages)
    if (member->id == lastTouched_) return member;
  return input_.message;  // a mosaic's row is its newest member's
}

std::vector<MessageMenuEntry> MessageBubbleRow::menuFor(const Message& target, bool targetGiven) const {
  MessageMenuContext ctx{.viewerId = input_.viewerId, .pinnedMessageId = context_.callbacks.pinnedMessageId,
                         .targetGiven = targetGiven, .hungarian = context_.style.hungarian};
  return messageMenuActions(target, ctx);
}

void MessageBubbleRow::openMenuAt(double x, double y) {
  if (!bound_) return;
  const Message& m = *input_.message;
  if (m.type == "system") return;
  // A mosaic tile names its own member.
  MessagePtr target = input_.message;
  bool targetGiven = false;
  if (const BubbleHit* hit = hitAt(x, y); hit && hit->kind == BubbleHit::tile) {
    for (const auto& member : input_.mosaicMessages)
      if (member->id == hit->value) target = member, targetGiven = true;
  }
  if (isQuickEditEligible(input_.isMine, input_.quickEditCandidate, *target, nowTimestamp())) {
    if (context_.callbacks.onAction) context_.callbacks.onAction(MessageAction::edit, *target);
    return;
  }
  const bool media = (target->type == "image" || target->type == "video") && target->media;
  if (media && context_.callbacks.mediaMenuLines && !input_.viewerId.empty()) {
    tasks_.spawn(openMenuWithDetails(x, y, target, targetGiven, input_.message->id));
    return;
  }
  showMenu(x, y, target, targetGiven, {});
}

// The lines' builder keeps to its own time limit, so the menu is late by at most that.
platform::Task<void> MessageBubbleRow::openMenuWithDetails(double x, double y, MessagePtr target, bool targetGiven,
                                                           std::string pressedOn) {
  auto lines = context_.callbacks.mediaMenuLines(*target);
  std::vector<MessageMenuDetailLine> details;
  try {
    details = co_await std::move(lines);
  } catch (const std::exception&) {
  }
  // Rebound to another message meanwhile: that press is gone with its message.
  if (!bound_ || !input_.message || input_.message->id != pressedOn) co_return;
  showMenu(x, y, target, targetGiven, details);
}

void MessageBubbleRow::showMenu(double x, double y, const MessagePtr& target, bool targetGiven,
                                const std::vector<MessageMenuDetailLine>& details) {
  // The overlay outlives a recycled or destroyed row: its choices run only while the row lives.
  std::weak_ptr<void> alive = tasks_.lifetime();
  auto* overlay = showMessageActionMenu(
      *this, x, y, *target, menuFor(*target, targetGiven), input_.viewerId, context_.style.hungarian,
      [this, alive, target](const MessageMenuEntry& e) {
        if (!alive.expired()) choose(e, *target);
      },
      [this, alive, target](const std::string& emoji) {
        if (!alive.expired() && context_.callbacks.onReact) context_.callbacks.onReact(target->id, emoji);
      },
      details);
  menuClosed_.disconnect();
  openMenu_ = overlay;
  if (overlay)
    menuClosed_ = overlay->signalClosed().connect([this, overlay] {
      if (openMenu_ == overlay) openMenu_ = nullptr;
    });
}

void MessageBubbleRow::choose(const MessageMenuEntry& entry, const Message& target) {
  if (entry.choice == MenuChoice::copyText) {
    Gtk::Clipboard::get()->set_text(target.text.value_or(""));
    return;
  }
  if (entry.action && context_.callbacks.onAction) context_.callbacks.onAction(*entry.action, target);
}

void MessageBubbleRow::copyCode(const std::string& code) {
  const auto a = code.find_first_not_of(" \t\n\r");
  if (a == std::string::npos) return;
  Gtk::Clipboard::get()->set_text(code.substr(a, code.find_last_not_of(" \t\n\r") - a + 1));
  AppToast::info(this, "Copied");
}

void MessageBubbleRow::downloadShellScript(const std::string& code) {
  const std::string content = shellScriptContent(code);
  if (content.empty()) return;
  const bool hu = context_.style.hungarian;
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  auto dialog = Gtk::FileChooserNative::create(hu ? "Letöltés .sh" : "Download .sh", Gtk::FILE_CHOOSER_ACTION_SAVE);
  if (top) dialog->set_transient_for(*top);
  dialog->set_current_name(suggestedShellScriptFileName(code));
  dialog->set_do_overwrite_confirmation(true);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("Shell script");
  filter->add_pattern("*.sh");
  dialog->add_filter(filter);
  if (dialog->run() != Gtk::RESPONSE_ACCEPT) return;
  const std::filesystem::path chosen = dialog->get_filename();
  const std::filesystem::path path = withShellExtension(chosen);
  try {
    // The dialog confirmed an overwrite only for the name it showed; a name that gained ".sh"
    // here is asked about again before an existing file is replaced.
    const bool confirmed = path == chosen;
    auto result = writeShellScript(path, content, confirmed);
    if (result == ShellSaveResult::exists) {
      Gtk::MessageDialog ask(hu ? "A fájl már létezik. Lecseréled?" : "The file already exists. Replace it?", false,
                             Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_OK_CANCEL, true);
      if (top) ask.set_transient_for(*top);
      ask.set_secondary_text(path.filename().string());
      if (ask.run() != Gtk::RESPONSE_OK) return;
      writeShellScript(path, content, true);
    }
    AppToast::success(this, hu ? "Shell script mentve" : "Shell script saved");
  } catch (const std::exception& e) {
    g_debug("MessageBubble: shell script save failed: %s", e.what());
    AppToast::error(this, hu ? "Nem sikerült menteni a shell scriptet" : "Could not save shell script");
  }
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
