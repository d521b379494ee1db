/*
 * Collects a PIN through one transparent entry laid over six labels that mirror its text. Each
 * change of the entry runs refresh, then onChanged, then submit once the sixth digit is in.
 * askTransferPin places these cells in an app dialog, where submit closes the dialog with the PIN
 * as its answer. The waiting coroutine gets that answer as a std::any and returns none when it
 * holds no string.
 */
#include "application/screens/e2e/e2e_pin_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/stylecontext.h>

#include <glibmm/main.h>

#include <algorithm>

#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"

namespace vantrel {

namespace {

// The entry is made transparent, not hidden, because a hidden widget could not hold the keyboard
// focus.
void ensurePinStyle() {
  installStyleSheetOnce(
      ".e2e-pin-field, .e2e-pin-field text { opacity: 0; background: transparent; border: none; box-shadow: none; "
      "caret-color: transparent; color: transparent; }"
      ".e2e-pin-cell { border: 1px solid #D0D4DC; border-radius: 10px; font-weight: 700; }"
      ".e2e-pin-cell.active { border: 2px solid #3F51B5; }");
}

std::string trimmed(std::string s) {
  const auto a = s.find_first_not_of(" \t\n\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\n\r") - a + 1);
}

// Searches depth first and returns the first button with a label of exactly this text anywhere
// inside it, or null. The label need not be the button's direct child, so look walks the whole
// subtree.
Gtk::Button* buttonWithLabel(Gtk::Widget* root, const std::string& text) {
  if (!root) return nullptr;
  if (auto* b = dynamic_cast<Gtk::Button*>(root)) {
    bool match = false;
    std::function<void(Gtk::Widget*)> look = [&](Gtk::Widget* w) {
      if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == text) match = true;
      if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* child : c->get_children()) look(child);
    };
    look(b);
    if (match) return b;
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(root))
    for (auto* child : c->get_children())
      if (auto* found = buttonWithLabel(child, text)) return found;
  return nullptr;
}

}  // namespace

// A width of 360 gives w = 232 and a cell of 192 / 6 = 32. Narrow screens end at 28, and the
// widest reach (296 - 40) / 6 = 42.
int E2ePinCells::cellWidthFor(int screenWidth) {
  const int w = std::clamp(screenWidth - 128, 180, 296);
  return std::clamp((w - 40) / 6, 28, 46);
}

E2ePinCells::E2ePinCells(int screenWidth, std::function<void(const std::string&)> submit) : submit_(std::move(submit)) {
  ensurePinStyle();
  set_name("E2ePinCells");
  const int cw = cellWidthFor(screenWidth);
  // Multiplies before dividing, since 56 / 44 alone would be 1 in integers: a 32 wide cell becomes
  // 1792 / 44 = 40 high.
  const int ch = cw * 56 / 44;
  for (auto& cell : cells_) {
    cell = Gtk::make_managed<Gtk::Label>();
    cell->set_size_request(cw, ch);
    cell->get_style_context()->add_class("e2e-pin-cell");
    Pango::AttrList attrs;
    auto size = Pango::Attribute::create_attr_size_absolute(cw / 2 * PANGO_SCALE);
    attrs.insert(size);
    cell->set_attributes(attrs);
    row_.pack_start(*cell, Gtk::PACK_SHRINK);
  }
  row_.set_halign(Gtk::ALIGN_CENTER);
  add(row_);
  field_.set_name("E2ePinField");
  field_.get_style_context()->add_class("e2e-pin-field");
  field_.set_max_length(kLength);
  field_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  field_.set_activates_default(false);
  field_.set_visibility(true);
  add_overlay(field_);
  // The false argument connects this ahead of the entry's own handler, so stopping the emission
  // keeps the text out. One wrong character rejects the whole insertion: pasting "123 456" adds
  // nothing.
  field_.signal_insert_text().connect(
      [this](const Glib::ustring& text, int*) {
        for (auto ch : text)
          if (ch < '0' || ch > '9') {
            field_.signal_insert_text().emission_stop();
            return;
          }
      },
      false);
  // submit_ comes last because it may close the dialog that holds these widgets. The byte count
  // equals the digit count, as only ASCII digits get in.
  field_.signal_changed().connect([this] {
    refresh();
    const std::string text = field_.get_text();
    if (onChanged) onChanged(text);
    if (static_cast<int>(text.size()) == kLength && submit_) submit_(text);
  });
  // Enter submits a text of any length, so the callback has to check the length itself.
  field_.signal_activate().connect([this] {
    if (submit_) submit_(field_.get_text());
  });
  field_.signal_focus_in_event().connect([this](GdkEventFocus*) { refresh(); return false; }, false);
  field_.signal_focus_out_event().connect([this](GdkEventFocus*) { refresh(); return false; }, false);
  refresh();
  show_all();
}

// The cell for the next digit: two typed digits give index 2, and a full field stays at index 5
// instead of running past the array.
int E2ePinCells::activeCell() const {
  return std::min(static_cast<int>(field_.get_text().size()), kLength - 1);
}

void E2ePinCells::refresh() {
  const std::string text = field_.get_text();
  for (int i = 0; i < kLength; ++i) {
    cells_[static_cast<size_t>(i)]->set_text(i < static_cast<int>(text.size()) ? text.substr(static_cast<size_t>(i), 1) : "");
    auto ctx = cells_[static_cast<size_t>(i)]->get_style_context();
    if (field_.has_focus() && i == activeCell())
      ctx->add_class("active");
    else
      ctx->remove_class("active");
  }
}

platform::Task<std::optional<std::string>> askTransferPin(Gtk::Widget* context, bool hu) {
  const std::string linkLabel = hu ? "Eszköz csatolása" : "Link device";
  // Shared by the sixth digit, Enter and the button; a shorter text leaves the dialog open.
  auto submit = [](const std::string& given) {
    const std::string pin = trimmed(given);
    if (pin.size() == E2ePinCells::kLength) closeAppDialog(pin);
  };
  int width = 360;
  if (context && context->get_toplevel()) width = context->get_toplevel()->get_allocated_width();
  auto* cells = Gtk::make_managed<E2ePinCells>(width, submit);
  // Looks the dialog up on each change, because the cells have no parent until the dialog takes
  // them in; before that nothing is found and nothing happens. The button is found by its text, so
  // the action below must use the same linkLabel.
  cells->onChanged = [cells, linkLabel](const std::string& text) {
    Gtk::Widget* dialog = cells;
    while (dialog && !dynamic_cast<AppDialog*>(dialog)) dialog = dialog->get_parent();
    if (auto* b = buttonWithLabel(dialog, linkLabel)) b->set_sensitive(trimmed(text).size() == E2ePinCells::kLength);
  };
  // After the first frame the hidden field takes the keyboard focus, and "Link device" starts
  // disabled.
  cells->signal_map().connect([cells] {
    // track_obj drops the idle call if the cells are destroyed before it runs.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [cells] {
          cells->field().grab_focus();
          if (cells->onChanged) cells->onChanged(cells->field().get_text());
        },
        *cells));
  });
  AppDialogSpec spec;
  spec.iconName = "dialog-password-symbolic";
  spec.title = hu ? "Add meg a PIN-t" : "Enter PIN";
  spec.message = hu ? "6 jegyű kód" : "6-digit code";
  spec.content = cells;
  spec.actions.push_back({hu ? "Mégse" : "Cancel", [] { closeAppDialog(); }, AppDialogActionStyle::cancel, {}});
  spec.actions.push_back(
      {linkLabel, [cells, submit] { submit(cells->field().get_text()); }, AppDialogActionStyle::primary, {}});
  auto shown = showAppDialog(context, std::move(spec), true);
  const std::any answer = co_await std::move(shown);
  // The pointer form of any_cast gives null instead of throwing when the dialog closed without a
  // PIN.
  if (const auto* pin = std::any_cast<std::string>(&answer)) co_return *pin;
  co_return std::nullopt;
}

}  // namespace vantrel
