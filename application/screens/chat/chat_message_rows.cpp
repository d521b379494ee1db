// The message list's rows: a day chip and the new-messages divider as labels above the message's
// bubble, which is one drawing area (widgets/bubbles).
#include "application/screens/chat/chat_message_rows.h"

#include <gtkmm/box.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/screens/chat/chat_screen_texts.h"
#include "application/widgets/bubbles/typing_indicator_bubble.h"
#include "application/widgets/kit/app_theme.h"
#include "application/widgets/kit/style_sheet.h"

namespace vantrel {

namespace {

constexpr const char* kRowKey = "vantrel-chat-row";

void ensureStyles() {
  installStyleSheetOnce(R"css(
    .chat-day-chip { background-color: #E8E8ED; color: #3C3C43; border-radius: 14px; padding: 5px 12px;
                     font-size: 12px; font-weight: 600; }
    .chat-divider-label { background-color: #FFFFFF; color: #48484A; border: 1px solid #D1D1D6;
                          border-radius: 14px; padding: 3px 10px; font-size: 12px; font-weight: 600; }
    .chat-day-chip.dark { background-color: #3A3450; color: #E8E8ED; }
    .chat-divider-label.dark { background-color: #2A2440; color: #E8E8ED; border-color: #4A4458; }
    .chat-row.selected { background-color: alpha(#7C6FF0, 0.16); }
    .chat-row.selected.dark { background-color: alpha(#7C6FF0, 0.28); }
  )css");
}

void toggle(const Glib::RefPtr<Gtk::StyleContext>& s, const char* cls, bool on) {
  if (on)
    s->add_class(cls);
  else
    s->remove_class(cls);
}

class BubbleMessageRow : public Gtk::Box, public ChatMessageRow {
 public:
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
    pack_start(bubble_, Gtk::PACK_SHRINK);
    // While selecting, a click anywhere on the row toggles it before the bubble sees it.
    selectPress_ = Gtk::GestureMultiPress::create(bubble_);
    selectPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    selectPress_->set_button(GDK_BUTTON_PRIMARY);
    selectPress_->signal_pressed().connect([this](int, double, double) {
      if (!selecting_ || id_.empty()) return;
      selectPress_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
      if (callbacks_.toggleSelected) callbacks_.toggleSelected(id_);
    });
    show_all();
    set_data(kRowKey, static_cast<ChatMessageRow*>(this));
  }

  Gtk::Widget& widget() override { return *this; }
  MessageBubbleRow& bubble() override { return bubble_; }

  void show(const ChatRowModel& m) override {
    const Message* message = m.bubble.message.get();
    id_ = message ? message->id : std::string();
    selecting_ = m.selecting;
    dayChip_.set_visible(m.dayChip.has_value());
    if (m.dayChip) dayChip_.set_text(*m.dayChip);
    divider_.set_visible(m.divider && m.dividerVisible);
    dividerLabel_.set_text(chatScreenText(ChatScreenText::newMessages, m.hungarian));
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
    auto style = get_style_context();
    toggle(style, "selected", m.selected);
    toggle(style, "highlighted", m.bubble.highlighted);
    toggle(style, "dark", dark);
    toggle(dayChip_.get_style_context(), "dark", dark);
    toggle(dividerLabel_.get_style_context(), "dark", dark);
  }

  std::string shownText() const override { return shown_; }

 private:
  ChatRowCallbacks callbacks_;
  std::string id_;
  std::string shown_;
  bool selecting_ = false;
  Gtk::Label dayChip_;
  Gtk::Box divider_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Separator lineLeft_, lineRight_;
  Gtk::Label dividerLabel_;
  MessageBubbleRow bubble_;
  Glib::RefPtr<Gtk::GestureMultiPress> selectPress_;
};

class TypingRow : public Gtk::Box {
 public:
  TypingRow() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("ChatTypingRow");
    pack_start(bubble_, Gtk::PACK_SHRINK);
    bubble_.show();
    bubble_.set_no_show_all(true);
  }
  void setTyping(bool on) { bubble_.set_visible(on); }

 private:
  TypingIndicatorBubble bubble_;
};

}  // namespace

Gtk::Widget* createChatMessageRow(BubbleRowContext& bubbles, const ChatRowCallbacks& callbacks) {
  return Gtk::make_managed<BubbleMessageRow>(bubbles, callbacks);
}

ChatMessageRow* chatMessageRowOf(Gtk::Widget& widget) { return static_cast<ChatMessageRow*>(widget.get_data(kRowKey)); }

Gtk::Widget* createChatTypingRow() { return Gtk::make_managed<TypingRow>(); }

void showChatTypingRow(Gtk::Widget& row, bool typing) {
  if (auto* t = dynamic_cast<TypingRow*>(&row)) t->setTyping(typing);
}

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

double estimateChatRowHeight(const Message& m, bool dayChip) {
  const std::size_t chars = m.text ? m.text->size() : 0;
  const double lines = std::max<std::size_t>(1, (chars + 44) / 45);
  const bool media = m.media.has_value() && (m.type == "image" || m.type == "video");
  return (media ? 240 : 26 + 20 * lines) + (dayChip ? 46 : 0);
}

BubbleStyle chatBubbleStyle(bool hungarian) {
  BubbleStyle s;
  s.dark = AppTheme::applied().colours().dark;
  s.theme = s.dark ? darkThemeRoles() : lightThemeRoles();
  s.hungarian = hungarian;
  return s;
}

}  // namespace vantrel
