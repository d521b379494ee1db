#pragma once
// The composer's text field: a Gtk::TextView in a rounded frame, between one and six lines,
// that keeps emoji tokens whole and normalises pasted lists (composer_edit_rules.h). Enter and
// the format shortcuts go to the callbacks instead of the buffer; a paste runs the paste action.
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <functional>

#include "application/core/chat/composer/chat_text_format.h"
#include "application/core/chat/composer/composer_controller.h"

namespace vantrel {

class ComposerTextField : public Gtk::Frame, public ComposerField {
 public:
  static constexpr int kMinHeight = 40, kMaxHeight = 200;

  ComposerTextField();

  ComposerTextValue value() const override;
  void setValue(const ComposerTextValue& value) override;
  void requestFocus() override;

  void setHint(const std::string& hint);
  std::string hint() const { return hint_.get_text(); }
  Gtk::TextView& textView() { return view_; }

  std::function<void()> onChanged;
  std::function<void(ComposerController::EnterKind)> onEnter;
  std::function<void(ChatFormatKind)> onFormat;
  std::function<void()> onPaste;
  bool formatShortcuts = true;  // the expanded layout's shortcuts

 private:
  void bufferChanged();
  void userEditDone();
  void reportEdited();
  bool keyPressed(GdkEventKey* event);
  void updateHeight();

  Gtk::Overlay overlay_;
  Gtk::ScrolledWindow scroll_;
  Gtk::TextView view_;
  Gtk::Label hint_;
  ComposerTextValue last_;  // the value before the edit now being reported
  ComposerTextValue before_;  // the value when the user's current edit began
  int userActionDepth_ = 0;
  bool writing_ = false;
};

}  // namespace vantrel
