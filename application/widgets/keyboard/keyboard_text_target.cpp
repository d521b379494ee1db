/*
 * Translates between the keyboard's UTF-16 view of a field and GTK's UTF-8 text with character
 * offsets. Reading converts the whole text and then maps the caret and selection bound into it.
 * Writing compares the wanted text with the current one, replaces just the differing span through
 * the widget's editing calls, and then reads the text back before placing the selection. Changes
 * made by the keyboard or by anything else come back through the widget's signals as one common
 * notification, which can fire several times for a single edit.
 */
#include "application/widgets/keyboard/keyboard_text_target.h"

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace vantrel {

// Invalid UTF-8 makes GLib return null, which becomes an empty string here. The buffer GLib
// allocates belongs to the caller, hence the g_free after copying.
std::u16string keyboardUtf16(std::string_view utf8) {
  glong written = 0;
  gunichar2* out = g_utf8_to_utf16(utf8.data(), static_cast<glong>(utf8.size()), nullptr, &written, nullptr);
  if (!out) return {};
  std::u16string s(reinterpret_cast<const char16_t*>(out), static_cast<std::size_t>(written));
  g_free(out);
  return s;
}

// An unpaired surrogate makes the conversion fail and yields an empty string, so callers must cut
// text at whole pairs. changedSpan takes care of that for edits.
std::string keyboardUtf8(std::u16string_view utf16) {
  glong written = 0;
  gchar* out = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(utf16.data()), static_cast<glong>(utf16.size()),
                               nullptr, &written, nullptr);
  if (!out) return {};
  std::string s(out, static_cast<std::size_t>(written));
  g_free(out);
  return s;
}

namespace {

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// An offset inside a surrogate pair falls back to the pair's start.
int keyboardCharOffsetOf(std::u16string_view text, int utf16Offset) {
  // Out-of-range offsets are pulled into the text first, so a negative one counts as 0 and one
  // past the end as the full character count.
  const int end = std::clamp(utf16Offset, 0, static_cast<int>(text.size()));
  int chars = 0;
  for (int i = 0; i < end; ++i) {
    if (isHigh(text[static_cast<std::size_t>(i)]) && i + 1 < static_cast<int>(text.size()) &&
        isLow(text[static_cast<std::size_t>(i + 1)])) {
      // The end lies between the two halves, so the pair is not counted. For the units a, high,
      // low, b, offset 2 gives 1 character and offset 3 gives 2.
      if (i + 1 >= end) break;
      ++i;
    }
    ++chars;
  }
  return chars;
}

// The inverse of keyboardCharOffsetOf. A surrogate pair advances two units for one character, so
// character 2 of the units a, high, low, b is offset 3. Counts beyond the text stop at its end,
// and negative ones give 0.
int keyboardUtf16OffsetOf(std::u16string_view text, int charOffset) {
  int i = 0;
  for (int c = 0; c < charOffset && i < static_cast<int>(text.size()); ++c) {
    const bool pair = isHigh(text[static_cast<std::size_t>(i)]) && i + 1 < static_cast<int>(text.size()) &&
                      isLow(text[static_cast<std::size_t>(i + 1)]);
    i += pair ? 2 : 1;
  }
  return i;
}

namespace {

// The changed span between two texts: [start, oldEnd) of `from` becomes [start, newEnd) of `to`.
struct Span {
  int start, oldEnd, newEnd;
};
// Strips the common start and the common end, leaving one contiguous replacement. From "hallo" to
// "hello" the prefix is 1 and the suffix 3, so the span is {1, 2, 2}: one unit replaced by one. A
// pure insertion has oldEnd equal to start, a pure deletion newEnd equal to start.
Span changedSpan(std::u16string_view from, std::u16string_view to) {
  std::size_t prefix = 0;
  while (prefix < from.size() && prefix < to.size() && from[prefix] == to[prefix]) ++prefix;
  std::size_t suffix = 0;
  // The suffix may use only what the prefix left over, or repeated letters would be counted twice.
  // From "aa" to "aaa" the prefix takes 2, the suffix stays 0, and the span is an insertion at 2.
  while (suffix < from.size() - prefix && suffix < to.size() - prefix &&
         from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix])
    ++suffix;
  // Never split a surrogate pair at either edge of the span.
  if (prefix > 0 && prefix < from.size() && isLow(from[prefix]) && isHigh(from[prefix - 1])) --prefix;
  int oldEnd = static_cast<int>(from.size() - suffix), newEnd = static_cast<int>(to.size() - suffix);
  // Two different characters can share their low surrogate, which then matched as part of the
  // suffix. Both ends move past it by one, since the suffix is the same in both texts, and the
  // whole pair is replaced.
  if (suffix > 0 && oldEnd > 0 && oldEnd < static_cast<int>(from.size()) && isLow(from[static_cast<std::size_t>(oldEnd)]) &&
      isHigh(from[static_cast<std::size_t>(oldEnd - 1)])) {
    ++oldEnd;
    ++newEnd;
  }
  // Keeps both ends at or after the start, so the callers' substr lengths cannot become negative.
  return {static_cast<int>(prefix), std::max(oldEnd, static_cast<int>(prefix)), std::max(newEnd, static_cast<int>(prefix))};
}

// Clears the window's focus only while this very widget holds it, so a field that has already lost
// focus does not take it from another one.
void unfocusWidget(Gtk::Widget& w) {
  if (auto* top = dynamic_cast<Gtk::Window*>(w.get_toplevel()); top && top->get_focus() == &w) top->unset_focus();
}

}  // namespace

// --- GtkEntry ---

EntryTextTarget::EntryTextTarget(Gtk::Entry& entry) : entry_(entry) {
  // Text, caret and selection bound are separate signals in GtkEntry; listening to the text alone
  // would miss a caret moved by a click or an arrow key.
  sources_.push_back(entry_.signal_changed().connect([this] { emitChanged(); }));
  sources_.push_back(entry_.property_cursor_position().signal_changed().connect([this] { emitChanged(); }));
  sources_.push_back(entry_.property_selection_bound().signal_changed().connect([this] { emitChanged(); }));
}
EntryTextTarget::~EntryTextTarget() = default;

Gtk::Widget& EntryTextTarget::widget() { return entry_; }

KeyboardTextValue EntryTextTarget::value() const {
  KeyboardTextValue v;
  v.text = keyboardUtf16(entry_.get_text().raw());
  const int cursor = entry_.property_cursor_position();
  const int bound = entry_.property_selection_bound();
  // The bound is the fixed end and the cursor the moving one, so a selection dragged backwards
  // keeps its direction: base greater than extent.
  v.selectionBase = keyboardUtf16OffsetOf(v.text, bound);
  v.selectionExtent = keyboardUtf16OffsetOf(v.text, cursor);
  return v;
}

void EntryTextTarget::applyUserEdit(const KeyboardTextValue& value, std::string_view cause) {
  // Set before the text is touched because the field's handlers run inside the delete and insert
  // calls below and may ask for it. It is empty again once the edit is over.
  lastEditCause_ = std::string(cause);
  GtkEditable* editable = GTK_EDITABLE(entry_.gobj());
  const auto current = keyboardUtf16(entry_.get_text().raw());
  if (current != value.text) {
    const Span span = changedSpan(current, value.text);
    const int from = keyboardCharOffsetOf(current, span.start);
    // Deleting comes first. Text before the span is untouched by it, so the character offset in
    // from remains the right place for the insertion.
    if (span.oldEnd > span.start) gtk_editable_delete_text(editable, from, keyboardCharOffsetOf(current, span.oldEnd));
    if (span.newEnd > span.start) {
      const auto inserted = keyboardUtf8(std::u16string_view(value.text).substr(
          static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.newEnd - span.start)));
      int position = from;
      // The length is in bytes while the position is in characters. GTK moves the position past
      // the inserted text, so it needs a variable of its own.
      gtk_editable_insert_text(editable, inserted.c_str(), static_cast<int>(inserted.size()), &position);
    }
  }
  // The field's filters may have changed what went in: the selection is clamped to what is there.
  const auto now = keyboardUtf16(entry_.get_text().raw());
  const int length = static_cast<int>(now.size());
  const int base = value.hasValidSelection() ? std::clamp(value.selectionBase, 0, length) : length;
  const int extent = value.hasValidSelection() ? std::clamp(value.selectionExtent, 0, length) : length;
  // The second argument becomes the cursor, so the base goes first and the extent second. Without
  // a valid selection both are the end of the text.
  gtk_editable_select_region(editable, keyboardCharOffsetOf(now, base), keyboardCharOffsetOf(now, extent));
  lastEditCause_.clear();
}

// Replaces the whole text rather than a span and sets no edit cause. Selection offsets are clamped
// to the given text, with the caret at its end when the selection is not valid.
void EntryTextTarget::setValue(const KeyboardTextValue& value) {
  entry_.set_text(keyboardUtf8(value.text));
  const int length = static_cast<int>(value.text.size());
  const int base = value.hasValidSelection() ? std::clamp(value.selectionBase, 0, length) : length;
  const int extent = value.hasValidSelection() ? std::clamp(value.selectionExtent, 0, length) : length;
  entry_.select_region(keyboardCharOffsetOf(value.text, base), keyboardCharOffsetOf(value.text, extent));
}

bool EntryTextTarget::hidesText() const { return !entry_.get_visibility(); }

bool EntryTextTarget::hasFocus() const { return entry_.is_focus(); }

// Without selecting: the entry would otherwise select all its text on every focus request.
void EntryTextTarget::requestFocus() { gtk_entry_grab_focus_without_selecting(entry_.gobj()); }

void EntryTextTarget::unfocus() { unfocusWidget(entry_); }

// An entry lays its text out on one line, so the height of the whole layout serves as the line
// height. A zero height is reported as no answer.
std::optional<double> EntryTextTarget::preferredLineHeight() const {
  auto layout = const_cast<Gtk::Entry&>(entry_).get_layout();
  if (!layout) return std::nullopt;
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  return h > 0 ? std::optional<double>(h) : std::nullopt;
}

std::optional<Gdk::Rectangle> EntryTextTarget::caretRect(int offset) const {
  auto& entry = const_cast<Gtk::Entry&>(entry_);
  auto layout = entry.get_layout();
  if (!layout) return std::nullopt;
  const std::string raw = entry.get_text().raw();
  const auto text = keyboardUtf16(raw);
  // Pango wants a byte index, so the offset goes from UTF-16 units to characters to bytes. The
  // layout may also contain preedit text from an input method, which the entry's own index
  // conversion accounts for.
  const int index = entry.text_index_to_layout_index(
      static_cast<int>(g_utf8_offset_to_pointer(raw.c_str(), keyboardCharOffsetOf(text, offset)) - raw.c_str()));
  const auto pos = layout->index_to_pos(index);
  int ox = 0, oy = 0;
  entry.get_layout_offsets(ox, oy);
  // Pango positions are in units of 1/PANGO_SCALE pixel, and the layout offsets move them into
  // widget coordinates. The width is fixed at 1 because a caret has none of its own.
  return Gdk::Rectangle(ox + pos.get_x() / PANGO_SCALE, oy + pos.get_y() / PANGO_SCALE, 1,
                        std::max(1, pos.get_height() / PANGO_SCALE));
}

// Runs the steps of caretRect backwards: widget pixels to Pango units, to a layout index, to a
// text byte index, to characters, to UTF-16 units.
std::optional<int> EntryTextTarget::offsetAtPoint(double x, double y) const {
  auto& entry = const_cast<Gtk::Entry&>(entry_);
  auto layout = entry.get_layout();
  if (!layout) return std::nullopt;
  int ox = 0, oy = 0;
  entry.get_layout_offsets(ox, oy);
  int index = 0, trailing = 0;
  layout->xy_to_index(static_cast<int>((x - ox) * PANGO_SCALE), static_cast<int>((y - oy) * PANGO_SCALE), index, trailing);
  const int textIndex = entry.layout_index_to_text_index(index);
  const auto raw = entry.get_text().raw();
  // The byte index is clamped so the pointer stays within the string. The trailing count is added
  // because a point on the far half of a character means the caret position after it: 3 characters
  // before it and trailing 1 give 4.
  const int chars = static_cast<int>(g_utf8_pointer_to_offset(raw.c_str(), raw.c_str() + std::clamp(textIndex, 0, static_cast<int>(raw.size())))) + trailing;
  return keyboardUtf16OffsetOf(keyboardUtf16(raw), chars);
}

// --- GtkTextView ---

TextViewTextTarget::TextViewTextTarget(Gtk::TextView& view) : view_(view) {
  // The handlers are attached to the buffer the view has at construction, whereas the methods
  // below ask the view for its buffer at each call.
  auto buffer = view_.get_buffer();
  sources_.push_back(buffer->signal_changed().connect([this] { emitChanged(); }));
  sources_.push_back(buffer->signal_mark_set().connect(
      [this](const Gtk::TextBuffer::iterator&, const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark) {
        auto b = view_.get_buffer();
        // A buffer also reports marks that have nothing to do with the caret, so only the two that
        // define the selection are passed on.
        if (mark == b->get_insert() || mark == b->get_selection_bound()) emitChanged();
      }));
}
TextViewTextTarget::~TextViewTextTarget() = default;

Gtk::Widget& TextViewTextTarget::widget() { return view_; }

KeyboardTextValue TextViewTextTarget::value() const {
  auto buffer = view_.get_buffer();
  KeyboardTextValue v;
  // Hidden text is included because buffer offsets count it; leaving it out would shift the
  // offsets after it.
  v.text = keyboardUtf16(buffer->get_text(true).raw());
  v.selectionBase = keyboardUtf16OffsetOf(v.text, buffer->get_selection_bound()->get_iter().get_offset());
  v.selectionExtent = keyboardUtf16OffsetOf(v.text, buffer->get_insert()->get_iter().get_offset());
  return v;
}

namespace {

// Shared by both ways of writing. It reads the text again, since the buffer may hold something
// other than what was asked for, and clamps the selection to that.
void selectInBuffer(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const KeyboardTextValue& value) {
  const auto now = keyboardUtf16(buffer->get_text(true).raw());
  const int length = static_cast<int>(now.size());
  const int base = value.hasValidSelection() ? std::clamp(value.selectionBase, 0, length) : length;
  const int extent = value.hasValidSelection() ? std::clamp(value.selectionExtent, 0, length) : length;
  // The first argument is the insert mark, so here the extent comes first, the opposite of the
  // entry's order. Both marks move in one call, without a stray selection in between.
  buffer->select_range(buffer->get_iter_at_offset(keyboardCharOffsetOf(now, extent)),
                       buffer->get_iter_at_offset(keyboardCharOffsetOf(now, base)));
}

}  // namespace

void TextViewTextTarget::applyUserEdit(const KeyboardTextValue& value, std::string_view cause) {
  lastEditCause_ = std::string(cause);
  auto buffer = view_.get_buffer();
  const auto current = keyboardUtf16(buffer->get_text(true).raw());
  if (current != value.text) {
    const Span span = changedSpan(current, value.text);
    // Groups the erase and the insert, so listeners to user actions see one edit instead of two.
    buffer->begin_user_action();
    const int from = keyboardCharOffsetOf(current, span.start);
    if (span.oldEnd > span.start)
      buffer->erase_interactive(buffer->get_iter_at_offset(from),
                                buffer->get_iter_at_offset(keyboardCharOffsetOf(current, span.oldEnd)),
                                view_.get_editable());
    if (span.newEnd > span.start) {
      const auto inserted = keyboardUtf8(std::u16string_view(value.text).substr(
          static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.newEnd - span.start)));
      // Changing the buffer invalidates its iterators, so a new one is made from the offset after
      // the erase. The interactive calls respect parts of the text tagged as not editable.
      buffer->insert_interactive(buffer->get_iter_at_offset(from), inserted, view_.get_editable());
    }
    buffer->end_user_action();
  }
  selectInBuffer(buffer, value);
  lastEditCause_.clear();
}

void TextViewTextTarget::setValue(const KeyboardTextValue& value) {
  auto buffer = view_.get_buffer();
  buffer->set_text(keyboardUtf8(value.text));
  selectInBuffer(buffer, value);
}

bool TextViewTextTarget::hasFocus() const { return view_.is_focus(); }
void TextViewTextTarget::requestFocus() { view_.grab_focus(); }
void TextViewTextTarget::unfocus() { unfocusWidget(view_); }

// Taken from the font rather than the text, so an empty view can answer as well. Metrics are in
// Pango units: an ascent plus descent of 16384 is 16 px, to which the view's spacing around lines
// is added.
std::optional<double> TextViewTextTarget::preferredLineHeight() const {
  auto context = const_cast<Gtk::TextView&>(view_).get_pango_context();
  if (!context) return std::nullopt;
  const auto metrics = context->get_metrics(context->get_font_description());
  const double h = (metrics.get_ascent() + metrics.get_descent()) / static_cast<double>(PANGO_SCALE) +
                   view_.get_pixels_above_lines() + view_.get_pixels_below_lines();
  return h > 0 ? std::optional<double>(h) : std::nullopt;
}

std::optional<Gdk::Rectangle> TextViewTextTarget::caretRect(int offset) const {
  auto& view = const_cast<Gtk::TextView&>(view_);
  auto buffer = view.get_buffer();
  const auto text = keyboardUtf16(buffer->get_text(true).raw());
  Gdk::Rectangle location;
  view.get_iter_location(buffer->get_iter_at_offset(keyboardCharOffsetOf(text, offset)), location);
  int x = 0, y = 0;
  // Buffer coordinates ignore scrolling; the conversion brings in the scroll position and the
  // view's borders.
  view.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, location.get_x(), location.get_y(), x, y);
  return Gdk::Rectangle(x, y, std::max(1, location.get_width()), std::max(1, location.get_height()));
}

std::optional<int> TextViewTextTarget::offsetAtPoint(double x, double y) const {
  auto& view = const_cast<Gtk::TextView&>(view_);
  int bx = 0, by = 0;
  // The point is converted to buffer coordinates first, so a scrolled view finds the text actually
  // shown there.
  view.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(x), static_cast<int>(y), bx, by);
  Gtk::TextBuffer::iterator iter;
  view.get_iter_at_location(iter, bx, by);
  const auto text = keyboardUtf16(view.get_buffer()->get_text(true).raw());
  return keyboardUtf16OffsetOf(text, iter.get_offset());
}

}  // namespace vantrel
