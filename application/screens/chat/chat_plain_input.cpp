/*
 * Builds a plain GTK input row behind the ChatInput interface: a reply bar, hidden at first, above
 * a text entry and a send button. Enter and the button both end in submit(), which trims the text,
 * empties the entry and hands the result to the send callback. The reply bar is driven from
 * outside through setReplyTo(); its cancel button reports the click and leaves the bar as it is.
 */
#include "application/screens/chat/chat_plain_input.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "application/screens/chat/chat_screen_texts.h"

namespace vantrel {

namespace {

// Blank input gives an empty string, and inner whitespace stays. For " a b\n" the first kept index
// is 1 and the last is 3, so substr(1, 3) returns "a b".
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

class PlainInput : public Gtk::Box, public ChatInput {
 public:
  PlainInput(ChatInputCallbacks callbacks, bool hungarian)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), callbacks_(std::move(callbacks)), hungarian_(hungarian) {
    set_name("ChatInput");
    set_margin_start(8);
    set_margin_end(8);
    set_margin_top(6);
    set_margin_bottom(8);
    replyLabel_.set_xalign(0);
    replyLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
    replyCancel_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    replyCancel_.set_relief(Gtk::RELIEF_NONE);
    replyCancel_.signal_clicked().connect([this] {
      if (callbacks_.cancelReply) callbacks_.cancelReply();
    });
    replyBar_.pack_start(replyLabel_, Gtk::PACK_EXPAND_WIDGET);
    replyBar_.pack_end(replyCancel_, Gtk::PACK_SHRINK);
    pack_start(replyBar_, Gtk::PACK_SHRINK);
    entry_.set_placeholder_text(chatScreenText(ChatScreenText::messageHint, hungarian));
    entry_.signal_activate().connect([this] { submit(); });
    send_.set_label(chatScreenText(ChatScreenText::send, hungarian));
    send_.signal_clicked().connect([this] { submit(); });
    row_.pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(send_, Gtk::PACK_SHRINK);
    pack_start(row_, Gtk::PACK_SHRINK);
    show_all();
    // show_all() has just shown the bar together with its label and button. Hiding it afterwards
    // leaves the children visible, so setReplyTo() needs to toggle the bar alone; no-show-all
    // keeps a parent's later show_all() from revealing it without a reply.
    replyBar_.hide();
    replyBar_.set_no_show_all(true);
  }

  Gtk::Widget& widget() override { return *this; }

  void setReplyTo(const std::optional<Message>& message) override {
    replyBar_.set_visible(message.has_value());
    if (message) {
      // A message without text is previewed by its type, so a type of "image" reads "[image]".
      const std::string preview = message->text ? *message->text : "[" + message->type + "]";
      replyLabel_.set_text(chatScreenText(ChatScreenText::replyingTo, hungarian_) + " " + preview);
      entry_.grab_focus();
    }
  }
  std::string text() const override { return entry_.get_text(); }
  void setText(const std::string& text) override { entry_.set_text(text); }
  void submit() override {
    const std::string text = trimmed(entry_.get_text());
    if (text.empty()) return;
    // Emptied before the callback runs, so text that the callback puts back through setText() is
    // not wiped.
    entry_.set_text("");
    if (callbacks_.send) callbacks_.send(text);
  }

 private:
  ChatInputCallbacks callbacks_;
  bool hungarian_;
  Gtk::Box replyBar_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Label replyLabel_;
  Gtk::Button replyCancel_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Entry entry_;
  Gtk::Button send_;
};

}  // namespace

ChatInput* createChatInput(ChatInputCallbacks callbacks, bool hungarian) {
  return Gtk::make_managed<PlainInput>(std::move(callbacks), hungarian);
}

}  // namespace vantrel
