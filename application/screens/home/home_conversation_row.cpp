#include "application/screens/home/home_conversation_row.h"

#include "application/widgets/kit/label_text.h"

namespace vantrel {

Gtk::Label* HomeConversationRow::label(const std::string& text, const char* cssClass) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  if (cssClass) l->get_style_context()->add_class(cssClass);
  return l;
}

HomeConversationRow::HomeConversationRow(platform::state::ProviderContainer& container) : preview_(container) {
  set_name("ConversationRow");
  get_style_context()->add_class("home-conversation-row");
  // No window of its own to draw in: GTK 3 adds the clip of a windowed box's content, taken in
  // the box's window, to the box's own clip, taken in its parent's, and a row whose content was
  // last laid out before it moved gets a different clip from the next rebind, so GTK repaints
  // the whole row (the avatar with it) for a new preview. The input window above the content
  // still takes every press and release on the row.
  set_visible_window(false);
  set_above_child(true);
  box_.set_margin_start(8);
  box_.set_margin_end(8);
  box_.set_margin_top(3);
  box_.set_margin_bottom(3);
  box_.pack_start(avatar_, Gtk::PACK_SHRINK);
  titleRow_.pack_start(*name_, Gtk::PACK_SHRINK);
  bot_->set_text("AI");
  bot_->get_style_context()->add_class("home-bot-badge");
  titleRow_.pack_start(*bot_, Gtk::PACK_SHRINK);
  presence_->set_no_show_all(true);
  titleRow_.pack_start(*presence_, Gtk::PACK_SHRINK);
  texts_.pack_start(titleRow_, Gtk::PACK_SHRINK);
  texts_.pack_start(preview_, Gtk::PACK_SHRINK);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  box_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  time_->set_xalign(1);
  badge_->get_style_context()->add_class("home-unread-badge");
  badge_->set_halign(Gtk::ALIGN_END);
  trailing_.pack_start(*time_, Gtk::PACK_SHRINK);
  trailing_.pack_start(*badge_, Gtk::PACK_SHRINK);
  trailing_.set_valign(Gtk::ALIGN_CENTER);
  badge_->set_size_request(-1, 18);
  box_.pack_end(trailing_, Gtk::PACK_SHRINK);
  add(box_);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  show_all();
}

void HomeConversationRow::showPresence(const std::string& text, bool online) {
  setLabelTextIfChanged(*presence_, text);
  presence_->set_visible(!text.empty());
  auto style = presence_->get_style_context();
  if (online != style->has_class("online")) {
    if (online)
      style->add_class("online");
    else
      style->remove_class("online");
  }
}

}  // namespace vantrel
