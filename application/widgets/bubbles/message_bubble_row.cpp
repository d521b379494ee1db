#include "application/widgets/bubbles/message_bubble_row.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "application/core/pets/location_map.h"
#include "application/widgets/bubbles/message_action_menu.h"
#include "application/widgets/bubbles/message_bubble_row_parts.h"
#include "application/widgets/kit/chrome_paint.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

constexpr int kWaveReach = 56;

using bubble_row::emojiOnlyFrameless;
using bubble_row::isMediaOrFileMessage;
using bubble_row::motionNowUs;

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
  if (context_.images)
    imagesChanged_ = context_.images->signalChanged().connect([this] {
      // A video's thumbnail came: its tile takes the thumbnail's orientation when they differ.
      if (bound_ && layout_ && !layout_->orientationThumb.empty() &&
          BubbleImageStore::pictureSize(layout_->orientationThumb)) {
        context_.replan(input_.message->id);
        return;
      }
      queue_draw();
    });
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
  // A rebind drops the plan until the next frame lays the row out again; a press or a held press
  // that comes first still finds what it landed on.
  if (!layout_ && bound_ && get_allocated_width() > 1)
    const_cast<MessageBubbleRow*>(this)->layoutAt(get_allocated_width());
  if (!layout_) return nullptr;
  for (auto it = layout_->hits.rbegin(); it != layout_->hits.rend(); ++it)
    if (it->rect.contains(x, y)) return &*it;
  return nullptr;
}

}  // namespace vantrel
