// Plain text bubbles: the message list's rows until the message-bubble widget replaces them.
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "application/screens/chat/chat_message_rows.h"
#include "application/screens/chat/chat_screen_texts.h"
#include "application/widgets/kit/app_theme.h"

namespace vantrel {

namespace {

// The name under which the constructor stores the row's interface pointer for chatMessageRowOf.
constexpr const char* kRowKey = "vantrel-chat-row";

void ensureStyles() {
  // Each row's constructor calls this, but the provider is added for the whole screen, so once per
  // process is enough.
  static bool done = false;
  if (done) return;
  done = true;
  auto css = Gtk::CssProvider::create();
  // Order matters among rules with equally many classes: the highlighted rule follows the mine
  // rule and so wins on the user's own bubble. The dark variants carry one class more and win over
  // the light ones wherever they stand.
  css->load_from_data(R"css(
    .chat-day-chip { background-color: #E8E8ED; color: #3C3C43; border-radius: 14px; padding: 5px 12px;
                     font-size: 12px; font-weight: 600; }
    .chat-divider-label { background-color: #FFFFFF; color: #48484A; border: 1px solid #D1D1D6;
                          border-radius: 14px; padding: 3px 10px; font-size: 12px; font-weight: 600; }
    .chat-bubble { background-color: #F0F0F5; color: #1C1C1E; border-radius: 16px; }
    .chat-bubble.mine { background-color: #7C6FF0; color: #FFFFFF; }
    .chat-bubble.highlighted { background-color: #FFE58A; color: #1C1C1E; }
    .chat-bubble.selected { box-shadow: inset 0 0 0 2px #2C6BED; }
    .chat-bubble .chat-sender { font-weight: 700; font-size: 12px; color: #7C6FF0; }
    .chat-bubble .chat-meta { font-size: 10px; opacity: 0.7; }
    .chat-bubble.dark { background-color: #2A2440; color: #EDEAF6; }
    .chat-bubble.dark.mine { background-color: #7C6FF0; color: #FFFFFF; }
    .chat-bubble.dark.highlighted { background-color: #8A6D00; color: #FFFFFF; }
    .chat-day-chip.dark { background-color: #3A3450; color: #E8E8ED; }
    .chat-divider-label.dark { background-color: #2A2440; color: #E8E8ED; border-color: #4A4458; }
    .chat-typing { background-color: #F0F0F5; color: #636366; border-radius: 16px; padding: 8px 12px; font-style: italic; }
  )css");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A message row built from plain labels. The widgets are created once and show() refills them for
// whichever message the row stands for; the click handler knows the message by id_ alone.
class PlainBubbleRow : public Gtk::Box, public ChatMessageRow {
 public:
  explicit PlainBubbleRow(ChatRowCallbacks callbacks)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), callbacks_(std::move(callbacks)) {
    ensureStyles();
    set_name("ChatMessageRow");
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

    bubble_.get_style_context()->add_class("chat-bubble");
    bubble_.set_margin_start(12);
    bubble_.set_margin_end(12);
    bubble_.set_margin_top(2);
    bubble_.set_margin_bottom(2);
    content_.set_orientation(Gtk::ORIENTATION_VERTICAL);
    content_.set_spacing(2);
    // An event box draws its background but lays out no CSS padding: the inset is the content's.
    content_.set_margin_start(12);
    content_.set_margin_end(12);
    content_.set_margin_top(7);
    content_.set_margin_bottom(7);
    sender_.get_style_context()->add_class("chat-sender");
    sender_.set_xalign(0);
    text_.set_line_wrap(true);
    // Breaks between words where possible and inside a word when it is too long for the line, so a
    // long link cannot force the row wider.
    text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text_.set_xalign(0);
    // Caps the width the label asks for, so long text wraps into a bubble instead of one line
    // across the window.
    text_.set_max_width_chars(60);
    text_.set_selectable(false);
    meta_.get_style_context()->add_class("chat-meta");
    meta_.set_xalign(1);
    content_.pack_start(sender_, Gtk::PACK_SHRINK);
    content_.pack_start(text_, Gtk::PACK_SHRINK);
    content_.pack_start(meta_, Gtk::PACK_SHRINK);
    bubble_.add(content_);
    bubble_.set_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    bubble_.signal_button_press_event().connect([this](GdkEventButton* e) {
      // A row without a message has an empty id and reports no clicks.
      if (id_.empty()) return false;
      // The secondary button is consumed even when no menu callback is set, so the press goes no
      // further.
      if (e->button == 3) {
        if (callbacks_.menu) callbacks_.menu(id_, bubble_);
        return true;
      }
      // A double click also sends an event of type GDK_2BUTTON_PRESS on top of its two plain
      // presses; the type test keeps that extra one from reporting another activation.
      if (e->button == 1 && e->type == GDK_BUTTON_PRESS) {
        if (callbacks_.activated) callbacks_.activated(id_);
        return false;  // the list still takes the focus
      }
      return false;
    });
    pack_start(bubble_, Gtk::PACK_SHRINK);
    show_all();
    // Stored as ChatMessageRow* because the reader casts the bare pointer back to exactly that
    // type; the Gtk::Box part of the object has a different address.
    set_data(kRowKey, static_cast<ChatMessageRow*>(this));
  }

  Gtk::Widget& widget() override { return *this; }

  void show(const ChatRowModel& m) override {
    // Clearing the id together with the message switches the click handler off for an empty row.
    id_ = m.message ? m.message->id : std::string();
    dayChip_.set_visible(m.dayChip.has_value());
    if (m.dayChip) dayChip_.set_text(*m.dayChip);
    divider_.set_visible(m.divider && m.dividerVisible);
    dividerLabel_.set_text(chatScreenText(ChatScreenText::newMessages, m.hungarian));
    // Hidden when there is no name, so the label takes no space above the text.
    sender_.set_visible(m.senderName.has_value());
    if (m.senderName) sender_.set_text(*m.senderName);
    std::string text;
    if (m.message) {
      // Deletion comes first, so text that a deleted message may still carry is not shown. A
      // message with missing or empty text shows its type in brackets, for example [image].
      if (m.message->deleted)
        text = m.hungarian ? "Ez az üzenet törölve lett" : "This message was deleted";
      else if (m.message->text && !m.message->text->empty())
        text = *m.message->text;
      else
        text = "[" + m.message->type + "]";
    }
    // Setting a label's text queues a new layout, so unchanged text is left alone.
    if (text != text_.get_text()) text_.set_text(text);
    std::string meta;
    if (m.message) {
      // The clock's finer ticks are cut to whole seconds for the C time functions.
      const auto t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(m.message->createdAt));
      std::tm local{};
      localtime_r(&t, &local);
      // A time such as 09:05 takes 5 characters and the terminator, which fits in 8.
      char buf[8];
      std::strftime(buf, sizeof buf, "%H:%M", &local);
      meta = buf;
      // The first state that holds decides: failed, then pending, then seen, and otherwise a
      // single tick. Messages from others show the time alone.
      if (m.mine) meta += m.message->failed ? "  !" : m.message->pending ? "  ⏱" : m.seen ? "  ✓✓" : "  ✓";
    }
    meta_.set_text(meta);
    // Start and end follow the text direction, so the user's own bubbles sit on the right in a
    // left-to-right language.
    bubble_.set_halign(m.mine ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    auto style = bubble_.get_style_context();
    // Each class is set or removed on every call, because the row may have shown a different
    // message before and would keep that one's look.
    toggle(style, "mine", m.mine);
    toggle(style, "highlighted", m.highlighted);
    toggle(style, "selected", m.selected);
    const bool dark = AppTheme::applied().colours().dark;
    toggle(style, "dark", dark);
    toggle(dayChip_.get_style_context(), "dark", dark);
    toggle(dividerLabel_.get_style_context(), "dark", dark);
  }

  std::string shownText() const override { return text_.get_text(); }

 private:
  static void toggle(const Glib::RefPtr<Gtk::StyleContext>& s, const char* cls, bool on) {
    if (on)
      s->add_class(cls);
    else
      s->remove_class(cls);
  }

  ChatRowCallbacks callbacks_;
  std::string id_;
  Gtk::Label dayChip_;
  Gtk::Box divider_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Separator lineLeft_, lineRight_;
  Gtk::Label dividerLabel_;
  Gtk::EventBox bubble_;
  Gtk::Box content_;
  Gtk::Label sender_, text_, meta_;
};

// The label's text is chosen when the row is created, so another language needs a new row. The row
// itself stays in place and setTyping shows or hides just the label in it.
class TypingRow : public Gtk::Box {
 public:
  explicit TypingRow(bool hungarian) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureStyles();
    set_name("ChatTypingRow");
    label_.set_text(chatScreenText(ChatScreenText::typing, hungarian));
    label_.get_style_context()->add_class("chat-typing");
    label_.set_halign(Gtk::ALIGN_START);
    label_.set_margin_start(12);
    label_.set_margin_top(4);
    label_.set_margin_bottom(4);
    pack_start(label_, Gtk::PACK_SHRINK);
    label_.show();
    // Without this a show_all() on a parent would bring the label up while nobody types.
    label_.set_no_show_all(true);
  }
  void setTyping(bool on) { label_.set_visible(on); }

 private:
  Gtk::Label label_;
};

}  // namespace

Gtk::Widget* createChatMessageRow(const ChatRowCallbacks& callbacks) { return Gtk::make_managed<PlainBubbleRow>(callbacks); }

// Null when the widget has nothing stored under the key, as with the typing and loader rows.
ChatMessageRow* chatMessageRowOf(Gtk::Widget& widget) { return static_cast<ChatMessageRow*>(widget.get_data(kRowKey)); }

Gtk::Widget* createChatTypingRow(bool hungarian) { return Gtk::make_managed<TypingRow>(hungarian); }

void showChatTypingRow(Gtk::Widget& row, bool typing) {
  // The cast gives null for a row of another kind, which is then left as it is.
  if (auto* t = dynamic_cast<TypingRow*>(&row)) t->setTyping(typing);
}

// The spinner is started at once and runs as long as the row exists; with its margins it asks for
// 24 + 16 + 16 = 56 px of height.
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
  // Adding 59 before dividing by 60 rounds up, and empty text still counts as one line. 130 bytes
  // give 189 / 60 = 3 lines and 40 + 54 = 94, or 140 with a day chip.
  const double lines = std::max<std::size_t>(1, (chars + 59) / 60);
  return 40 + 18 * lines + (dayChip ? 46 : 0);
}

}  // namespace vantrel
