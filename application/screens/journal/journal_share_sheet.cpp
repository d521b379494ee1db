/*
 * Runs the share sheet and carries out the choice made in it. Each button closes the sheet with a
 * short string, and openJournalShareSheet() turns that string into saving the text, saving one
 * file or opening the chat picker. Both saves go the same way: ask for a path, write through a
 * temporary file beside it, then show a toast on whatever page is on top by then. The functions
 * that wait are coroutines and take items and files by value, so these outlive the caller's
 * copies.
 */
#include "application/screens/journal/journal_share_sheet.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <any>
#include <filesystem>
#include <fstream>

#include "application/core/common/text_trim.h"
#include "application/widgets/kit/file_chooser_run.h"
#include "application/core/shell/app_navigation.h"
#include "application/core/shell/app_navigator.h"
#include "application/l10n/journal_texts.h"
#include "application/screens/journal/journal_attachment_viewer.h"
#include "application/screens/journal/journal_pages.h"
#include "application/widgets/shell/app_bottom_sheet.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

namespace {

using T = JournalText;

// The page on top when a step ends: the sheet's page may have closed while the chooser was open.
Gtk::Widget* topPage() {
  auto* top = appNavigator().top();
  return top ? top->widget : nullptr;
}

// An empty function means the system's chooser, so setting an empty one ends a test's override.
JournalSaveChooser& chooserOverride() {
  static JournalSaveChooser c;
  return c;
}

platform::Task<std::optional<std::string>> systemSaveChooser(Gtk::Widget* context, std::string suggested) {
  auto chooser = Gtk::FileChooserNative::create(journalText(T::shareSaveTitle), Gtk::FILE_CHOOSER_ACTION_SAVE,
                                                journalText(T::save), journalText(T::cancel));
  chooser->set_current_name(suggested);
  // writeFileAt() replaces an existing file without asking, so the question has to come from the
  // chooser.
  chooser->set_do_overwrite_confirmation(true);
  auto picking = runFileChooser(chooser, context);
  co_return co_await std::move(picking);
}

platform::Task<std::optional<std::string>> askWhere(Gtk::Widget* context, std::string suggested) {
  if (auto& c = chooserOverride()) return c(context, std::move(suggested));
  return systemSaveChooser(context, std::move(suggested));
}

// A name a folder can hold: no separators or control characters, no leading dot, at most `max` bytes.
std::string fileNameFrom(std::string name, std::size_t max) {
  // Unwanted characters become "_" before the leading dots and spaces go, so "../a/b" turns into
  // ".._a_b" and then "_a_b". The result can be empty, for a name of dots alone for instance, and
  // both callers then put a fallback in its place.
  std::string out;
  for (unsigned char c : name) out += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : static_cast<char>(c);
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  if (out.size() > max) {
    // Cut at a character's start, never inside one.
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    // With a limit of 80 and a two-byte character at bytes 79 and 80, byte 80 is a continuation
    // byte, so the cut moves back to 79 and the character is dropped whole.
    out.resize(cut);
  }
  return out;
}

// Replaces the chosen file only once the whole content is written beside it.
bool writeFileAt(const std::filesystem::path& to, const std::function<bool(const std::filesystem::path&)>& fill) {
  // "list.txt" is first written as "list.txt.part" in the same folder, which keeps the rename
  // within one directory.
  const std::filesystem::path part = to.string() + ".part";
  std::error_code ec;
  // When the content cannot be written, the partial file is removed and the chosen file stays as
  // it was.
  if (!fill(part)) {
    std::filesystem::remove(part, ec);
    return false;
  }
  std::filesystem::rename(part, to, ec);
  if (ec) std::filesystem::remove(part, ec);
  return !ec;
}

platform::Task<void> saveText(JournalItem item) {
  auto ask = askWhere(topPage(), journalShareTextFileName(item));
  const std::optional<std::string> where = co_await std::move(ask);
  // A cancelled chooser ends the save without a toast.
  if (!where) co_return;
  const std::string text = item.shareText();
  const bool ok = writeFileAt(*where, [&text](const std::filesystem::path& p) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream's state tested next.
    out.close();
    return static_cast<bool>(out);
  });
  if (auto* at = topPage()) {
    if (ok) AppToast::success(at, journalText(T::shareSaved));
    else AppToast::error(at, journalText(T::shareNotSaved));
  }
}

platform::Task<void> saveFile(JournalAttachment file) {
  auto ask = askWhere(topPage(), journalShareFileName(file));
  const std::optional<std::string> where = co_await std::move(ask);
  // Leaving here on a cancel means no plaintext copy has been made yet.
  if (!where) co_return;
  // The file is sealed at rest: what the user saves is its plaintext, from a private copy.
  auto opening = journalAttachmentPlainCopy(file);
  const std::optional<std::string> copy = co_await std::move(opening);
  bool ok = false;
  // Without a plain copy nothing is written and the error toast follows.
  if (copy) {
    ok = writeFileAt(*where, [&copy](const std::filesystem::path& p) {
      std::error_code ec;
      std::filesystem::copy_file(*copy, p, std::filesystem::copy_options::overwrite_existing, ec);
      return !ec;
    });
    std::error_code ec;
    // The plaintext copy goes whether or not the write worked.
    std::filesystem::remove(*copy, ec);
  }
  if (auto* at = topPage()) {
    if (ok) AppToast::success(at, journalText(T::shareSaved));
    else AppToast::error(at, journalText(T::shareNotSaved));
  }
}

std::string saveFileLabel(const JournalAttachment& file) {
  std::string label = journalText(T::shareSaveFile);
  const auto at = label.find("{}");
  // Replaces the first "{}" with the file's own name, not the cleaned one the chooser suggests. A
  // text without the placeholder is used as it stands.
  if (at != std::string::npos) label.replace(at, 2, file.fileName.empty() ? std::string("attachment") : file.fileName);
  return label;
}

}  // namespace

void setJournalSaveChooserForTesting(JournalSaveChooser chooser) { chooserOverride() = std::move(chooser); }

std::string journalShareTextFileName(const JournalItem& item) {
  // The 80 bytes are counted before ".txt" is added, so a title gives at most 84.
  std::string base = fileNameFrom(trimmedText(item.title), 80);
  if (base.empty()) base = journalText(T::untitled);
  return base + ".txt";
}

std::string journalShareFileName(const JournalAttachment& file) {
  const std::string name = fileNameFrom(file.fileName, 120);
  return name.empty() ? std::string("attachment") : name;
}

platform::Task<void> openJournalShareSheet(Gtk::Widget* context, JournalItem item,
                                           std::optional<JournalAttachment> onlyFile) {
  // A file's viewer never offers the text, and an item whose text is blank has no text row either.
  const bool withText = !onlyFile && !trimmedText(item.shareText()).empty();
  const std::vector<JournalAttachment> files = onlyFile ? std::vector<JournalAttachment>{*onlyFile} : item.attachments;
  auto choice = showAppBottomSheet(
      context,
      [withText, files]() -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        box->set_name("JournalShareSheet");
        auto* title = Gtk::make_managed<Gtk::Label>(journalText(T::menuShare));
        title->get_style_context()->add_class("app-sheet-title");
        box->pack_start(*title, Gtk::PACK_SHRINK);
        auto row = [box](const std::string& text, const std::string& result) {
          auto* b = Gtk::make_managed<Gtk::Button>(text);
          b->set_name("journal-share-" + result);
          b->set_relief(Gtk::RELIEF_NONE);
          if (auto* label = dynamic_cast<Gtk::Label*>(b->get_child())) label->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
          // The result has to be a std::string: the cast after the wait matches that exact type,
          // and a plain character pointer would count as no choice.
          b->signal_clicked().connect([result] { closeAppBottomSheet(result); });
          box->pack_start(*b, Gtk::PACK_SHRINK);
        };
        if (withText) row(journalText(T::shareSaveAsText), "text");
        for (std::size_t i = 0; i < files.size(); ++i) row(saveFileLabel(files[i]), "file-" + std::to_string(i));
        row(journalText(T::menuShareToChat), "chat");
        box->pack_start(*Gtk::make_managed<AppBottomSheetCancelButton>(journalText(T::cancel)), Gtk::PACK_SHRINK);
        box->show_all();
        auto* surface = Gtk::make_managed<AppBottomSheetSurface>(
            *box, AppBottomSheetSurfaceOptions{.style = AppBottomSheetStyle::actionCard});
        surface->show_all();
        return surface;
      },
      AppBottomSheetStyle::actionCard);
  std::any result = co_await std::move(choice);
  const auto* r = std::any_cast<std::string>(&result);
  // A sheet closed without a string result does nothing more.
  if (!r) co_return;
  if (*r == "text") {
    co_await saveText(std::move(item));
  } else if (r->rfind("file-", 0) == 0) {
    // The second file's button returns "file-1"; dropping the five characters of the prefix leaves
    // "1", which selects files[1].
    const std::size_t i = std::stoul(r->substr(5));
    if (i < files.size()) co_await saveFile(files[i]);
  } else if (*r == "chat") {
    // From a file's viewer the list holds just that file, and the flag sends its name in place of
    // the item's text.
    co_await shareJournalFilesToChat(std::move(item), files, /*fileNameAsText*/ onlyFile.has_value());
  }
}

}  // namespace vantrel
