/*
 * Supplies the building blocks of the info pages: two functions that return managed widgets for
 * the caller to pack, and two coroutines that put a question to the user and finish with an
 * optional string. The coroutines suspend while their picker or dialog is open, so the main loop
 * keeps running and the caller awaits the answer.
 */
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/home/info_page_parts.h"
#include "application/widgets/kit/file_chooser_run.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/window.h>

#include <any>
#include <memory>

#include "application/core/shell/layout_mode.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/gallery/ut_gallery_pickers.h"
#include "application/widgets/shell/app_bar_back.h"
#include "application/widgets/shell/app_dialog.h"

namespace vantrel {

namespace {

std::string tr(const char* en, const char* hu) { return AppLocalizations::of().pick(en, hu); }

}  // namespace

// The bar borrows the caller's label, so a page can change its title later by setting that label's
// text.
Gtk::Box* infoPageBar(Gtk::Label& title) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  bar->get_style_context()->add_class("app-bar");
  bar->pack_start(*appBarBackButton(), Gtk::PACK_SHRINK);
  title.get_style_context()->add_class("app-bar-title");
  bar->pack_start(title, Gtk::PACK_SHRINK);
  return bar;
}

InfoPageColumn infoPageColumn(int spacing) {
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling the column's minimum width becomes the scroller's, so a child
  // that cannot shrink widens the page.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
  list->set_margin_start(16);
  list->set_margin_end(16);
  list->set_margin_top(16);
  list->set_margin_bottom(24);
  scroller->add(*list);
  return {scroller, list};
}

platform::Task<std::optional<std::string>> pickPictureFile(Gtk::Widget& anchor) {
  const std::string label = tr("Change photo", "Fotó módosítása");
  // On Ubuntu Touch the pictures are the phone gallery's, not a file dialog's.
  if (isUbuntuTouchSession()) {
    auto pick = pickUbuntuTouchImagePath(label, label);
    co_return co_await std::move(pick);
  }
  // This local reference lives in the coroutine's frame and keeps the chooser alive while the user
  // is choosing.
  auto chooser = Gtk::FileChooserNative::create(label, Gtk::FILE_CHOOSER_ACTION_OPEN, label, tr("Cancel", "Mégse"));
  auto images = Gtk::FileFilter::create();
  images->set_name(tr("Pictures", "Képek"));
  images->add_pixbuf_formats();
  chooser->set_filter(images);
  auto picking = runFileChooser(chooser, &anchor);
  co_return co_await std::move(picking);
}

platform::Task<std::optional<std::string>> askText(Gtk::Widget& anchor, TextQuestion question) {
  auto* field = Gtk::make_managed<Gtk::Entry>();
  field->set_name(question.fieldName);
  field->set_text(question.text);
  if (!question.placeholder.empty()) field->set_placeholder_text(question.placeholder);
  // Enter in the field activates the dialog's default widget.
  field->set_activates_default(true);
  prepareEditableField(*field);
  field->show();
  AppDialogSpec spec;
  spec.title = question.title;
  spec.iconName = question.iconName;
  spec.content = field;
  // Cancel closes without a value, Save with the text. The conversion to std::string matters: the
  // cast below matches that exact type, and a Glib::ustring would be taken for a cancel. The field
  // is read before closeAppDialog() runs, while it still exists.
  spec.actions = {
      {tr("Cancel", "Mégse"), [] { closeAppDialog(); }, AppDialogActionStyle::cancel},
      {tr("Save", "Mentés"), [field] { closeAppDialog(std::string(field->get_text())); }, AppDialogActionStyle::primary},
  };
  // The field takes the focus once shown; the connection ends with the field.
  Glib::signal_idle().connect_once(sigc::mem_fun(*field, &Gtk::Widget::grab_focus));
  auto dialog = showAppDialog(&anchor, std::move(spec));
  const std::any answer = co_await std::move(dialog);
  // The pointer form of any_cast gives null instead of throwing when there is no string. Saving an
  // empty field still returns a string, an empty one, which callers can tell from a cancel.
  if (const auto* text = std::any_cast<std::string>(&answer)) co_return *text;
  co_return std::nullopt;
}

}  // namespace vantrel
