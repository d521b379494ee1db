#include "application/widgets/composer/composer_text_field.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "application/core/chat/composer/composer_edit_rules.h"
#include "application/core/chat/composer/composer_emoji.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"

namespace vantrel {

ComposerTextField::ComposerTextField() {
  get_style_context()->add_class("composer-field");
  set_shadow_type(Gtk::SHADOW_NONE);
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_.set_accepts_tab(false);
  view_.set_left_margin(14);
  view_.set_right_margin(14);
  view_.set_top_margin(11);
  view_.set_bottom_margin(11);
  view_.set_name("composer-text");
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_propagate_natural_height(true);
  scroll_.set_min_content_height(kMinHeight - 2);
  scroll_.set_max_content_height(kMaxHeight);
  scroll_.add(view_);
  hint_.set_halign(Gtk::ALIGN_START);
  hint_.set_valign(Gtk::ALIGN_CENTER);
  hint_.set_margin_start(16);
  hint_.get_style_context()->add_class("dim-label");
  hint_.set_no_show_all(false);
  overlay_.add(scroll_);
  overlay_.add_overlay(hint_);
  overlay_.set_overlay_pass_through(hint_, true);
  add(overlay_);
  last_ = value();
  // The text view wraps each edit of the user (typing over a selection is a delete and an
  // insert) in one user action; the formatters judge the whole action against the value before.
  view_.get_buffer()->signal_begin_user_action().connect([this] {
    if (userActionDepth_++ == 0) before_ = last_;
  });
  view_.get_buffer()->signal_end_user_action().connect([this] {
    if (--userActionDepth_ == 0) userEditDone();
  });
  view_.get_buffer()->signal_changed().connect([this] { bufferChanged(); });
  view_.get_buffer()->signal_mark_set().connect([this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
    if (writing_ || userActionDepth_ > 0 || !mark || (mark->get_name() != "insert" && mark->get_name() != "selection_bound"))
      return;
    last_ = value();
    if (onChanged) onChanged();
  });
  view_.signal_key_press_event().connect([this](GdkEventKey* e) { return keyPressed(e); }, false);
  // The field's own paste becomes the composer's (media first, rich text converted).
  g_signal_connect(view_.gobj(), "paste-clipboard", G_CALLBACK(+[](GtkTextView* v, gpointer self) {
                     g_signal_stop_emission_by_name(v, "paste-clipboard");
                     auto* field = static_cast<ComposerTextField*>(self);
                     if (field->onPaste) field->onPaste();
                   }),
                   this);
  prepareEditableField(view_);
  show_all();
}

ComposerTextValue ComposerTextField::value() const {
  auto buffer = const_cast<Gtk::TextView&>(view_).get_buffer();
  const int insert = buffer->get_insert()->get_iter().get_offset();
  const int bound = buffer->get_selection_bound()->get_iter().get_offset();
  return {buffer->get_text(true), bound, insert};
}

void ComposerTextField::setValue(const ComposerTextValue& v) {
  auto buffer = view_.get_buffer();
  writing_ = true;
  if (buffer->get_text(true) != v.text) buffer->set_text(v.text);
  const int len = buffer->get_char_count();
  const int base = v.base < 0 ? len : std::clamp(v.base, 0, len);
  const int extent = v.extent < 0 ? len : std::clamp(v.extent, 0, len);
  buffer->select_range(buffer->get_iter_at_offset(extent), buffer->get_iter_at_offset(base));
  writing_ = false;
  last_ = value();
  hint_.set_visible(buffer->get_char_count() == 0);
  updateHeight();
  if (onChanged) onChanged();
}

void ComposerTextField::requestFocus() { view_.grab_focus(); }

void ComposerTextField::setHint(const std::string& hint) { hint_.set_text(hint); }

void ComposerTextField::bufferChanged() {
  if (writing_ || userActionDepth_ > 0) return;
  reportEdited();
}

void ComposerTextField::userEditDone() {
  if (writing_) return;
  const ComposerTextValue edited = value();
  ComposerTextValue next = protectEmojiTokens(
      before_, edited, [](std::string_view id) { return composerEmojiCatalog().isKnownId(id); });
  next = normalizePastedEdit(before_, next);
  if (!(next == edited)) {
    setValue(next);
    return;
  }
  reportEdited();
}

void ComposerTextField::reportEdited() {
  const ComposerTextValue edited = value();
  last_ = edited;
  hint_.set_visible(edited.text.empty());
  updateHeight();
  if (onChanged) onChanged();
}

void ComposerTextField::updateHeight() { queue_resize(); }

bool ComposerTextField::keyPressed(GdkEventKey* e) {
  const guint mods = e->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = (mods & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
  const bool shift = (mods & GDK_SHIFT_MASK) != 0;
  const guint key = gdk_keyval_to_lower(e->keyval);
  if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) {
    if (onEnter)
      onEnter(shift ? ComposerController::EnterKind::shift
                    : ctrl ? ComposerController::EnterKind::control : ComposerController::EnterKind::plain);
    return true;
  }
  if (ctrl && key == GDK_KEY_v) {
    if (onPaste) onPaste();
    return true;
  }
  if (ctrl && formatShortcuts && onFormat) {
    if (!shift && key == GDK_KEY_b) return onFormat(ChatFormatKind::bold), true;
    if (!shift && key == GDK_KEY_i) return onFormat(ChatFormatKind::italic), true;
    if (shift && key == GDK_KEY_x) return onFormat(ChatFormatKind::strike), true;
    if (shift && key == GDK_KEY_m) return onFormat(ChatFormatKind::mono), true;
  }
  return false;
}

}  // namespace vantrel
