#pragma once
// The one seam through which the built-in keyboard and the text toolbar reach a text field: its
// value (text, selection, composing range), edits applied as the user's own, focus, and the
// caret geometry the cursor scrub needs. GtkEntry and GtkTextView each have an adaptor.
//
// Offsets count UTF-16 code units (the keyboard's rules are written in them); the adaptors map
// them to the toolkit's character offsets. A negative selection means "no valid selection".
#include <gdkmm/rectangle.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Entry;
class TextView;
class Widget;
}  // namespace Gtk

namespace vantrel {

struct KeyboardTextValue {
  std::u16string text;
  int selectionBase = -1;
  int selectionExtent = -1;
  int composingStart = -1;
  int composingEnd = -1;

  bool hasValidSelection() const { return selectionBase >= 0 && selectionExtent >= 0; }
  bool isCollapsed() const { return selectionBase == selectionExtent; }
  static KeyboardTextValue collapsed(std::u16string text, int caret) {
    return {.text = std::move(text), .selectionBase = caret, .selectionExtent = caret};
  }
  bool operator==(const KeyboardTextValue&) const = default;
};

class KeyboardTextTarget {
 public:
  virtual ~KeyboardTextTarget() {
    for (auto& c : sources_) c.disconnect();
  }

  // The field's widget; it is the focus node as well.
  virtual Gtk::Widget& widget() = 0;
  virtual KeyboardTextValue value() const = 0;
  // Writes the value as a user edit: only the changed span is replaced through the field's own
  // insert and delete, so its filters and change handlers run, then the selection is set. The
  // cause ("keyboard", "toolbar") is kept for handlers that ask (lastEditCause()).
  virtual void applyUserEdit(const KeyboardTextValue& value, std::string_view cause) = 0;
  // Sets the value without the field's handlers seeing a user edit (no editable state bound).
  virtual void setValue(const KeyboardTextValue& value) = 0;

  virtual bool hasFocus() const = 0;
  virtual void requestFocus() = 0;
  // Takes focus away from the field (to nothing).
  virtual void unfocus() = 0;

  // Called after any change of text or selection, from any source.
  sigc::connection connectChanged(std::function<void()> onChange) { return changed_.connect(std::move(onChange)); }

  // Text layout, in the field widget's coordinates. Not every field can answer.
  virtual std::optional<double> preferredLineHeight() const = 0;
  virtual std::optional<Gdk::Rectangle> caretRect(int offset) const = 0;
  virtual std::optional<int> offsetAtPoint(double x, double y) const = 0;
  // Whether the field holds more than one line (Enter then inserts a line feed).
  virtual bool isMultiLine() const = 0;
  // The field shows its text masked (a password): it is never copied out of it.
  virtual bool hidesText() const { return false; }

  const std::string& lastEditCause() const { return lastEditCause_; }

 protected:
  void emitChanged() { changed_.emit(); }
  std::string lastEditCause_;
  // The field's own signals that feed changed_; disconnected with the adaptor.
  std::vector<sigc::connection> sources_;

 private:
  sigc::signal<void()> changed_;
};

// Adaptors; each refers to a field that outlives it.
class EntryTextTarget : public KeyboardTextTarget {
 public:
  explicit EntryTextTarget(Gtk::Entry& entry);
  ~EntryTextTarget() override;
  Gtk::Widget& widget() override;
  KeyboardTextValue value() const override;
  void applyUserEdit(const KeyboardTextValue& value, std::string_view cause) override;
  void setValue(const KeyboardTextValue& value) override;
  bool hasFocus() const override;
  void requestFocus() override;
  void unfocus() override;
  std::optional<double> preferredLineHeight() const override;
  std::optional<Gdk::Rectangle> caretRect(int offset) const override;
  std::optional<int> offsetAtPoint(double x, double y) const override;
  bool isMultiLine() const override { return false; }
  bool hidesText() const override;

 private:
  Gtk::Entry& entry_;
};

class TextViewTextTarget : public KeyboardTextTarget {
 public:
  explicit TextViewTextTarget(Gtk::TextView& view);
  ~TextViewTextTarget() override;
  Gtk::Widget& widget() override;
  KeyboardTextValue value() const override;
  void applyUserEdit(const KeyboardTextValue& value, std::string_view cause) override;
  void setValue(const KeyboardTextValue& value) override;
  bool hasFocus() const override;
  void requestFocus() override;
  void unfocus() override;
  std::optional<double> preferredLineHeight() const override;
  std::optional<Gdk::Rectangle> caretRect(int offset) const override;
  std::optional<int> offsetAtPoint(double x, double y) const override;
  bool isMultiLine() const override { return true; }

 private:
  Gtk::TextView& view_;
};

// UTF-8 <-> UTF-16 and UTF-16 offsets <-> character offsets, for the adaptors and the keyboard.
std::u16string keyboardUtf16(std::string_view utf8);
std::string keyboardUtf8(std::u16string_view utf16);
int keyboardCharOffsetOf(std::u16string_view text, int utf16Offset);
int keyboardUtf16OffsetOf(std::u16string_view text, int charOffset);

}  // namespace vantrel
