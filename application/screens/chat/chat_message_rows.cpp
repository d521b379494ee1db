// The message list's rows: a day chip and the new-messages divider as labels above the message's
// bubble, which is one drawing area (widgets/bubbles).
#include "application/screens/chat/chat_message_rows.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/box.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "application/screens/chat/chat_screen_texts.h"
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/kit/tick_callback.h"

namespace vantrel {

namespace {

// The constructor stores the row's interface pointer under this name and chatMessageRowOf reads it
// back.
constexpr const char* kRowKey = "vantrel-chat-row";

// The dark and selected looks hang on classes that show() sets on the chip, the divider label and
// the frame, so a theme change reaches a row when it is shown again.
void ensureStyles() {
  installStyleSheetOnce(R"css(
    .chat-day-chip { background-color: #E8E8ED; color: #3C3C43; border-radius: 14px; padding: 5px 12px;
                     font-size: 12px; font-weight: 600; }
    .chat-divider-label { background-color: #FFFFFF; color: #48484A; border: 1px solid #D1D1D6;
                          border-radius: 14px; padding: 3px 10px; font-size: 12px; font-weight: 600; }
    .chat-day-chip.dark { background-color: #3A3450; color: #E8E8ED; }
    .chat-divider-label.dark { background-color: #2A2440; color: #E8E8ED; border-color: #4A4458; }
    .chat-select-frame.selected { background-color: alpha(#7C6FF0, 0.10); }
    .chat-select-frame.selected.dark { background-color: alpha(#9D93F5, 0.10); }
  )css");
}

void toggle(const Glib::RefPtr<Gtk::StyleContext>& s, const char* cls, bool on) {
  if (on)
    s->add_class(cls);
  else
    s->remove_class(cls);
}

// The mark of a row while selecting, 22 px: a filled check circle when selected, an empty ring
// when not. Drawn over the row, so it takes no input.
void drawSelectionMark(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, bool selected, bool dark) {
  const ThemeRoles roles = dark ? darkThemeRoles() : lightThemeRoles();
  // Splits a packed colour into parts from 0 to 1: 0xFF7C6FF0 has alpha 255 / 255 = 1 and red 124
  // / 255, about 0.49.
  auto source = [&](Argb c) {
    cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
  };
  constexpr double r = kChatSelectionMarkSize / 2.0;
  cr->save();
  // From here on coordinates count from the mark's own corner; restore() takes this and the line
  // settings back.
  cr->translate(x, y);
  if (selected) {
    // The radius is 11 - 1 = 10, which leaves 1 px inside the 22 px box for the smoothed edge.
    cr->arc(r, r, r - 1, 0, 2 * M_PI);
    source(roles.primary);
    cr->fill();
    cr->set_line_width(2.2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->move_to(6.5, 11.5);
    cr->line_to(9.6, 14.6);
    cr->line_to(15.6, 8.2);
    cr->set_source_rgb(1, 1, 1);
    cr->stroke();
  } else {
    // The theme has no outline-variant colour: the ring takes the text colour.
    cr->arc(r, r, r - 2, 0, 2 * M_PI);
    // A 2 px line on radius 9 covers 8 to 10, so the ring ends at the same outer edge as the
    // filled circle.
    cr->set_line_width(2);
    source(roles.onSurface);
    cr->stroke();
  }
  cr->restore();
}

// A message row that is reused for other messages. show() replaces what the row displays and
// leaves id_, selecting_ and deleted_ behind for the press handler, which holds no message of its
// own.
class BubbleMessageRow : public Gtk::Box, public ChatMessageRow {
 public:
  // The mark is drawn from x = 6 and is 22 px wide, so it ends at 28 and 8 px stay free before the
  // shifted area.
  static constexpr double kIncomingShift = 36;
  static constexpr std::int64_t kShiftUs = 220'000;

  BubbleMessageRow(BubbleRowContext& bubbles, ChatRowCallbacks callbacks)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), callbacks_(std::move(callbacks)), bubble_(bubbles) {
    ensureStyles();
    set_name("ChatMessageRow");
    get_style_context()->add_class("chat-row");
    dayChip_.get_style_context()->add_class("chat-day-chip");
    dayChip_.set_halign(Gtk::ALIGN_CENTER);
    dayChip_.set_margin_top(10);
    dayChip_.set_margin_bottom(10);
    pack_start(dayChip_, Gtk::PACK_SHRINK);

    divider_.set_margin_start(20);
    divider_.set_margin_end(20);
    divider_.set_margin_top(10);
    divider_.set_margin_bottom(10);
    dividerLabel_.get_style_context()->add_class("chat-divider-label");
    divider_.pack_start(lineLeft_, Gtk::PACK_EXPAND_WIDGET);
    divider_.pack_start(dividerLabel_, Gtk::PACK_SHRINK, 8);
    divider_.pack_start(lineRight_, Gtk::PACK_EXPAND_WIDGET);
    lineLeft_.set_valign(Gtk::ALIGN_CENTER);
    lineRight_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(divider_, Gtk::PACK_SHRINK);
    // The bubble in its selection frame: the tint behind it, the shift inside it.
    frame_.get_style_context()->add_class("chat-select-frame");
    inner_.pack_start(bubble_, Gtk::PACK_EXPAND_WIDGET);
    frame_.pack_start(inner_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(frame_, Gtk::PACK_SHRINK);
    // While selecting the bubble takes no pointer input at all (no menu, swipe or taps on its
    // content): the row takes every press ahead of it, and a primary one toggles the row.
    selectPress_ = Gtk::GestureMultiPress::create(*this);
    selectPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // Button 0 means any button, so secondary presses are caught as well and open no menu while
    // selecting.
    selectPress_->set_button(0);
    selectPress_->signal_pressed().connect([this](int, double, double) {
      // Returning without a claim lets the press travel on to the bubble.
      if (!selecting_ || id_.empty()) return;
      // Claimed before the button and the deleted flag are looked at: a press on a deleted row, or
      // with another button, is swallowed and toggles nothing.
      selectPress_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
      const guint button = selectPress_->get_current_button();
      if (deleted_ || (button != GDK_BUTTON_PRIMARY && button != 0)) return;
      if (callbacks_.toggleSelected) callbacks_.toggleSelected(id_);
    });
    show_all();
    // The cast matters: the data slot holds a bare pointer, and the ChatMessageRow part lies at
    // another address than the Gtk::Box part. It must be stored as the type it is read back as.
    set_data(kRowKey, static_cast<ChatMessageRow*>(this));
  }

  // The tick callback captures this, so it must not outlive the row.
  ~BubbleMessageRow() override { removeTickCallback(*this, tick_); }

  Gtk::Widget& widget() override { return *this; }
  MessageBubbleRow& bubble() override { return bubble_; }

  void show(const ChatRowModel& m) override {
    const Message* message = m.bubble.message.get();
    const std::string id = message ? message->id : std::string();
    // Compared before id_ is overwritten; setInset animates only when the row still shows the same
    // message.
    const bool sameMessage = id == id_;
    id_ = id;
    selecting_ = m.selecting;
    deleted_ = message && message->deleted;
    dayChip_.set_visible(m.dayChip.has_value());
    if (m.dayChip) dayChip_.set_text(*m.dayChip);
    divider_.set_visible(m.divider && m.dividerVisible);
    dividerLabel_.set_text(chatScreenText(ChatScreenText::newMessages, m.hungarian));
    // Feeds shownText() and nothing on screen; the bubble gets its content through bind(). Without
    // a message it stays empty.
    shown_.clear();
    if (message) {
      if (message->deleted)
        shown_ = m.hungarian ? "Ez az üzenet törölve lett" : "This message was deleted";
      else
        shown_ = parseMessageDisplayText(message->text).displayText;
    }
    bubble_.bind(m.bubble, m.motion);
    bubble_.set_visible(!m.folded);
    const bool dark = AppTheme::applied().colours().dark;
    // Deleted messages cannot be selected and folded rows have no height, so neither gets a mark.
    const bool mark = m.selecting && !deleted_ && !m.folded;
    // The mark is painted by on_draw and is no child widget, so a change has to ask for a redraw.
    // The test needs the old values and must stay ahead of the assignments below.
    if (mark != markShown_ || m.selected != markSelected_ || dark != dark_) queue_draw();
    markShown_ = mark;
    markSelected_ = m.selected;
    dark_ = dark;
    // Incoming bubbles make room for the mark; a row shown for another message starts in place.
    const double inset = m.selecting && message && !m.bubble.isMine ? kIncomingShift : 0;
    setInset(inset, sameMessage && m.motion.animationsEnabled);
    auto style = get_style_context();
    toggle(frame_.get_style_context(), "selected", m.selecting && m.selected);
    toggle(frame_.get_style_context(), "dark", dark);
    toggle(style, "selected", m.selected);
    toggle(style, "highlighted", m.bubble.highlighted);
    toggle(style, "dark", dark);
    toggle(dayChip_.get_style_context(), "dark", dark);
    toggle(dividerLabel_.get_style_context(), "dark", dark);
  }

  std::string shownText() const override { return shown_; }
  ChatRowSelectionLook selectionLook() const override {
    return {.markShown = markShown_,
            .markSelected = markShown_ && markSelected_,
            .tinted = frame_.get_style_context()->has_class("selected"),
            .inset = inset_,
            .targetInset = targetInset_};
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // The children are drawn first, so the mark lies on top of them.
    Gtk::Box::on_draw(cr);
    if (markShown_) {
      const auto row = get_allocation();
      const auto frame = frame_.get_allocation();
      // Both allocations share one origin, so the difference gives row coordinates. The mark is
      // centred on the bubble's frame, not on the chip above it: row at 100, frame at 146 and 50
      // high give 46 + 14 = 60.
      const double y = frame.get_y() - row.get_y() + (frame.get_height() - kChatSelectionMarkSize) / 2.0;
      drawSelectionMark(cr, 6, y, markSelected_, dark_);
    }
    return false;
  }

 private:
  // The bubble's start margin, animated over 220 ms (ease-out cubic) or set at once.
  void setInset(double target, bool animate) {
    // Nothing to do when the inset is already there or on its way there, so showing a row again in
    // mid-animation does not restart it.
    if (target == targetInset_ && (tick_ || inset_ == target)) return;
    targetInset_ = target;
    if (!animate || !get_mapped()) {
      removeTickCallback(*this, tick_);
      applyInset(target);
      return;
    }
    // A new target starts from where the bubble is now. A tick that is already running is reused:
    // startUs_ = 0 makes its next frame the new start.
    from_ = inset_;
    startUs_ = 0;
    if (tick_) return;
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const std::int64_t now = clock->get_frame_time();
      if (startUs_ == 0) startUs_ = now;
      const double t = std::clamp(static_cast<double>(now - startUs_) / kShiftUs, 0.0, 1.0);
      // Fast at first, then slowing: after 110 of 220 ms t is 0.5 and eased is 1 - 0.125 = 0.875,
      // so a shift from 0 to 36 stands at 31.5.
      const double eased = 1 - std::pow(1 - t, 3);
      applyInset(from_ + (targetInset_ - from_) * eased);
      if (t < 1) return true;
      // Returning false removes the callback, so its id is cleared first; a leftover id would make
      // setInset believe an animation is still running.
      tick_ = 0;
      return false;
    });
  }
  void applyInset(double inset) {
    // The exact value is kept for the next animation step, while the margin takes whole pixels.
    inset_ = inset;
    inner_.set_margin_start(static_cast<int>(std::lround(inset)));
  }

  ChatRowCallbacks callbacks_;
  std::string id_;
  std::string shown_;
  bool selecting_ = false;
  bool deleted_ = false;
  Gtk::Label dayChip_;
  Gtk::Box divider_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Separator lineLeft_, lineRight_;
  Gtk::Label dividerLabel_;
  Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box inner_{Gtk::ORIENTATION_VERTICAL, 0};
  MessageBubbleRow bubble_;
  Glib::RefPtr<Gtk::GestureMultiPress> selectPress_;
  bool markShown_ = false, markSelected_ = false, dark_ = false;
  double inset_ = 0, targetInset_ = 0, from_ = 0;
  std::int64_t startUs_ = 0;
  guint tick_ = 0;
};

class TypingRow : public Gtk::Box {
 public:
  TypingRow() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("ChatTypingRow");
    pack_start(bubble_, Gtk::PACK_SHRINK);
    bubble_.show();
    // Keeps a show_all() on a parent from revealing the bubble; its visibility follows setTyping
    // alone.
    bubble_.set_no_show_all(true);
  }
  void setTyping(bool on, const ChatTypingLook& look) {
    bubble_.setJoinsAbove(look.joinsAbove);
    bubble_.setFontSize(look.fontSize);
    bubble_.setOutline(look.outline);
    bubble_.set_visible(on);
  }

 private:
  TypingIndicatorBubble bubble_;
};

}  // namespace

Gtk::Widget* createChatMessageRow(BubbleRowContext& bubbles, const ChatRowCallbacks& callbacks) {
  return Gtk::make_managed<BubbleMessageRow>(bubbles, callbacks);
}

// Null for a widget that stores nothing under the key, such as a typing or loader row.
ChatMessageRow* chatMessageRowOf(Gtk::Widget& widget) { return static_cast<ChatMessageRow*>(widget.get_data(kRowKey)); }

Gtk::Widget* createChatTypingRow() { return Gtk::make_managed<TypingRow>(); }

void showChatTypingRow(Gtk::Widget& row, bool typing, const ChatTypingLook& look) {
  // A row of another kind is left alone.
  if (auto* t = dynamic_cast<TypingRow*>(&row)) t->setTyping(typing, look);
}

// Spinner and margins add up to 24 + 16 + 16 = 56, the height the list estimates for this row;
// change both together.
Gtk::Widget* createChatLoaderRow() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_size_request(24, 24);
  spinner->set_margin_top(16);
  spinner->set_margin_bottom(16);
  spinner->start();
  box->pack_start(*spinner, Gtk::PACK_SHRINK);
  box->show_all();
  return box;
}

// Text length is counted in bytes, so accented text is estimated a little taller. 100 bytes give
// (100 + 44) / 45 = 3 lines and 26 + 60 = 86, or 132 with a day chip.
double estimateChatRowHeight(const Message& m, bool dayChip) {
  const std::size_t chars = m.text ? m.text->size() : 0;
  const double lines = std::max<std::size_t>(1, (chars + 44) / 45);
  // Media of another type is estimated by its text, like a plain message.
  const bool media = m.media.has_value() && (m.type == "image" || m.type == "video");
  return (media ? 240 : 26 + 20 * lines) + (dayChip ? 46 : 0);
}

// Fields not set here keep their defaults, so a caller with settings of its own copies just the
// parts it wants, as refreshAll does.
BubbleStyle chatBubbleStyle(bool hungarian) {
  BubbleStyle s;
  s.dark = AppTheme::applied().colours().dark;
  s.theme = s.dark ? darkThemeRoles() : lightThemeRoles();
  s.hungarian = hungarian;
  return s;
}

}  // namespace vantrel
