/*
 * Keeps its own copy of the profile and draws it as two lines, phone and address, that open a
 * large view or an edit dialog. apply() turns the profile and the two visibility settings into
 * widget state; it runs at the end of construction, on a settings change and after a save. A click
 * goes to showOverlay, which passes on to editField for a blank value or when its Edit button
 * closed it; a long press goes to editField directly. Both are coroutines spawned in tasks_, and
 * their waits for the dialog, the overlay and onChange_ are guarded by life_.
 */
#include "application/widgets/journal/journal_quick_ref.h"

#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <any>

#include "application/core/common/text_trim.h"
#include "application/core/journal/journal_prefs.h"
#include "application/l10n/journal_texts.h"
#include "application/widgets/journal/journal_item_menu.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_overlay_host.h"
#include "application/widgets/shell/modal_layer.h"

namespace vantrel {

namespace {

using T = JournalText;

// The result refers into `p`, so the profile has to outlive it.
const std::string& valueOf(const JournalProfile& p, QuickRefField f) { return f == QuickRefField::phone ? p.phone : p.address; }

}  // namespace

JournalQuickRefHeader::JournalQuickRefHeader(platform::state::ProviderContainer& container, JournalProfile profile,
                                             OnChange onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), scope_(container), profile_(std::move(profile)), onChange_(std::move(onChange)) {
  installStyleSheetOnce(R"css(
    .journal-quickref { border-radius: 12px; padding: 8px 12px; border: none; }
    .journal-quickref-phone { background-color: alpha(#D1348B, 0.08); }
    .journal-quickref-address { background-color: alpha(#7C6FF0, 0.08); }
    .journal-quickref-overlay { background-color: alpha(#000000, 0.35); padding: 24px; }
    .journal-quickref-overlay label { color: #FFFFFF; }
    .journal-quickref-title { font-size: 12px; opacity: 0.7; }
    .journal-quickref-phone-value { font-size: 42px; font-weight: bold; letter-spacing: 2.4px; }
    .journal-quickref-address-value { font-size: 22px; }
  )css");
  set_margin_start(12);
  set_margin_end(12);
  set_margin_top(8);
  for (auto f : {QuickRefField::phone, QuickRefField::address}) {
    const bool isPhone = f == QuickRefField::phone;
    auto& button = isPhone ? phone_ : address_;
    auto& text = isPhone ? phoneText_ : addressText_;
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("journal-quickref");
    button.get_style_context()->add_class(isPhone ? "journal-quickref-phone" : "journal-quickref-address");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(isPhone ? "call-start-symbolic" : "mark-location-symbolic", Gtk::ICON_SIZE_BUTTON);
    text.set_xalign(0);
    text.set_ellipsize(Pango::ELLIPSIZE_END);
    // The address may wrap to four lines before the ellipsis, while the phone number stays on one.
    // GTK applies the line limit only to a label that both wraps and ellipsizes.
    text.set_line_wrap(!isPhone);
    text.set_lines(isPhone ? 1 : 4);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(text, Gtk::PACK_EXPAND_WIDGET);
    button.add(*row);
    // In GTK 3 a widget holds no reference to its gestures, so the member assigned below is what
    // keeps this one alive.
    auto press = Gtk::GestureLongPress::create(button);
    // Lets a held mouse button open the editor too, not just a finger.
    press->set_touch_only(false);
    press->signal_pressed().connect([this, f](double, double) {
      pressed_ = true;
      tasks_.spawn(editField(f));
    });
    (isPhone ? phonePress_ : addressPress_) = press;
    // pressed_ is shared by both lines and used up by the next click: after a long press that
    // click only clears the flag, so releasing the button does not open the overlay on top of the
    // edit.
    button.signal_clicked().connect([this, f] {
      if (pressed_) pressed_ = false;
      else tasks_.spawn(showOverlay(f));
    });
    pack_start(button, Gtk::PACK_SHRINK);
  }
  // show_all() has to come before the no-show-all flag, which would turn it into a no-op. With the
  // flag set, a parent's show_all() cannot bring back what apply() has hidden.
  show_all();
  set_no_show_all(true);
  // The callbacks ignore the delivered value because apply() reads both settings again: the
  // header's own visibility depends on the two together.
  scope_.listen(journalShowPhoneQuickRefProvider, [this](const bool*, const bool&) { apply(); });
  scope_.listen(journalShowAddressQuickRefProvider, [this](const bool*, const bool&) { apply(); });
  apply();
}

// Tests the visible flags of the line and of the header, not those of the parents further up.
bool JournalQuickRefHeader::lineShown(QuickRefField f) const {
  return (f == QuickRefField::phone ? phone_ : address_).get_visible() && get_visible();
}

// Gives the text on the label, so a blank value yields the "add" prompt and not an empty string.
std::string JournalQuickRefHeader::lineText(QuickRefField f) const {
  return (f == QuickRefField::phone ? phoneText_ : addressText_).get_text();
}

// With the phone off and the address on, only the phone line goes; with both off the header hides
// as well, so its margins take no room. Values are trimmed for display only, and profile_ keeps
// them as they were given.
void JournalQuickRefHeader::apply() {
  const bool phone = scope_.read(journalShowPhoneQuickRefProvider), address = scope_.read(journalShowAddressQuickRefProvider);
  phone_.set_visible(phone);
  address_.set_visible(address);
  set_visible(phone || address);
  for (auto f : {QuickRefField::phone, QuickRefField::address}) {
    auto& label = f == QuickRefField::phone ? phoneText_ : addressText_;
    const std::string value = trimmedText(valueOf(profile_, f));
    label.set_text(value.empty() ? journalText(f == QuickRefField::phone ? T::addPhone : T::addAddress) : value);
    if (value.empty()) label.get_style_context()->add_class("dim-label");
    else label.get_style_context()->remove_class("dim-label");
  }
}

// Builds the input, waits for the dialog, then puts the one field into profile_ and hands the
// whole profile to onChange_. The labels are updated before onChange_ is awaited, so the new text
// shows at once however long that task takes.
platform::Task<void> JournalQuickRefHeader::editField(QuickRefField f) {
  const bool isPhone = f == QuickRefField::phone;
  const std::string title = journalText(isPhone ? T::phoneNumber : T::address);
  const std::string current = valueOf(profile_, f);
  Gtk::Widget* field = nullptr;
  // Hides which of the two input widgets was built, so the Save callback is the same for both.
  std::function<std::string()> read;
  if (isPhone) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_text(current);
    entry->set_placeholder_text(title);
    prepareEditableField(*entry);
    // Focus is taken on map because the entry is not yet on screen while the dialog is being put
    // together.
    entry->signal_map().connect([entry] { entry->grab_focus(); });
    read = [entry] { return std::string(entry->get_text()); };
    field = entry;
  } else {
    auto* view = Gtk::make_managed<Gtk::TextView>();
    view->get_buffer()->set_text(current);
    view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view->set_size_request(-1, 88);  // four lines
    prepareEditableField(*view);
    view->signal_map().connect([view] { view->grab_focus(); });
    read = [view] { return std::string(view->get_buffer()->get_text()); };
    field = view;
  }
  field->show();
  AppDialogSpec spec;
  spec.title = title;
  spec.iconName = isPhone ? "call-start-symbolic" : "user-home-symbolic";
  spec.content = field;
  spec.actions.push_back({journalText(T::cancel), [] { closeAppDialog(false); }, AppDialogActionStyle::cancel});
  spec.actions.push_back({journalText(T::save), [] { closeAppDialog(true); }, AppDialogActionStyle::primary});
  // The text is read when Save closes the dialog, before its content goes.
  std::string typed;
  // Replaces the callback Save was given above; back() is Save only as long as it is the last
  // action pushed. `typed` lives in this coroutine's frame and is captured by reference, so the
  // text is still there after the wait, when the input may be gone.
  spec.actions.back().callback = [read, &typed] {
    typed = read();
    closeAppDialog(true);
  };
  auto shown = showAppDialog(this, std::move(spec));
  const std::any result = co_await platform::guarded(life_, std::move(shown));
  // any_cast on a pointer gives null for an empty result or one that is not a bool, so such an
  // ending counts as a cancel.
  const bool* saved = std::any_cast<bool>(&result);
  if (!saved || !*saved) co_return;
  // Copied after the wait, not before it, so a change made to the other field in the meantime is
  // kept. Blank input is stored as an empty string, which brings the prompt back.
  JournalProfile next = profile_;
  (isPhone ? next.phone : next.address) = trimmedText(typed);
  profile_ = next;
  apply();
  co_await platform::guarded(life_, onChange_(next));
}

platform::Task<void> JournalQuickRefHeader::showOverlay(QuickRefField f) {
  const std::string value = valueOf(profile_, f);
  // Trimming serves this test alone; the overlay shows and copies the value as stored. A value of
  // two spaces therefore leads straight to the dialog.
  if (trimmedText(value).empty()) {
    co_await editField(f);
    co_return;
  }
  const bool isPhone = f == QuickRefField::phone;
  auto* view = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  view->get_style_context()->add_class("journal-quickref-overlay");
  view->set_hexpand(true);
  view->set_vexpand(true);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  close->set_relief(Gtk::RELIEF_NONE);
  close->set_halign(Gtk::ALIGN_END);
  // The string given to closeTop arrives as the result of the wait below: "close" simply ends the
  // coroutine, "edit" continues with editField.
  close->signal_clicked().connect([] { ModalLayer::closeTop(std::string("close")); });
  auto* title = Gtk::make_managed<Gtk::Label>(journalText(isPhone ? T::phoneNumber : T::address));
  title->get_style_context()->add_class("journal-quickref-title");
  auto* big = Gtk::make_managed<Gtk::Label>(value);
  big->get_style_context()->add_class(isPhone ? "journal-quickref-phone-value" : "journal-quickref-address-value");
  big->set_line_wrap(!isPhone);
  big->set_justify(Gtk::JUSTIFY_CENTER);
  big->set_selectable(true);
  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  middle->set_valign(Gtk::ALIGN_CENTER);
  middle->pack_start(*title, Gtk::PACK_SHRINK);
  middle->pack_start(*big, Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*middle);
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  buttons->set_homogeneous(true);
  auto* copy = Gtk::make_managed<Gtk::Button>(journalText(T::menuCopy));
  auto* edit = Gtk::make_managed<Gtk::Button>(journalText(T::edit));
  edit->get_style_context()->add_class("suggested-action");
  std::weak_ptr<void> alive = life_.token();
  // The copy task is detached and so not held by tasks_. The token from life_ tells it whether the
  // header still stands before `this` is used for the toast.
  copy->signal_clicked().connect([this, value, alive] { copyJournalText(this, value, alive).detach(); });
  edit->signal_clicked().connect([] { ModalLayer::closeTop(std::string("edit")); });
  buttons->pack_start(*copy, Gtk::PACK_EXPAND_WIDGET);
  buttons->pack_start(*edit, Gtk::PACK_EXPAND_WIDGET);
  view->pack_start(*close, Gtk::PACK_SHRINK);
  view->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  view->pack_start(*buttons, Gtk::PACK_SHRINK);
  view->show_all();
  auto open = ModalLayer::open(AppOverlayHost::of(this), view, "app-barrier", false);
  const std::any result = co_await platform::guarded(life_, std::move(open));
  // Editing starts only after the overlay's wait has ended. A result that is not a string gives
  // null here and ends the coroutine without an edit.
  if (const auto* s = std::any_cast<std::string>(&result); s && *s == "edit") co_await editField(f);
}

}  // namespace vantrel
