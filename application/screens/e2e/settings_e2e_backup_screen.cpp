/*
 * Runs the recovery phrase page: it creates a 12-word phrase, locks a cloud backup with a phrase
 * and restores keys from that backup. Button clicks spawn coroutines into tasks_, which ask
 * through ports_.confirm before anything is replaced or copied. Both cloud actions take their
 * phrase from passphraseFromUi, where generated words win over typed ones, and hold busy_ during
 * the service call. redraw derives the changing parts of the view from words_, busy_ and
 * lastBackup_, so code that changes one of these has to call it afterwards.
 */
#include "application/screens/e2e/settings_e2e_backup_screen.h"

#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <cstdio>
#include <ctime>

#include "application/core/common/app_provider_container.h"
#include "application/core/common/platform_channels.h"
#include "application/core/errors/api_error_message.h"
#include "application/e2e/keys/identity_journal_port.h"
#include "application/e2e/portability/recovery_phrase.h"
#include "application/l10n/app_localizations.h"
#include "application/widgets/account/account_style.h"
#include "application/widgets/keyboard/text_selection_toolbar.h"
#include "application/widgets/kit/style_sheet.h"
#include "application/widgets/shell/app_dialog.h"
#include "application/widgets/shell/app_toast.h"

namespace vantrel {

using platform::Task;

namespace {

std::string pick(bool hu, const char* en, const char* huText) { return hu ? huText : en; }

// A text of nothing but white space comes back empty, which passphraseFromUi treats as no phrase
// entered.
std::string trimmed(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  const auto a = s.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Fills a button with an icon, a title and, where given, a subtitle and a trailing widget; the
// last two may be null. A button holds a single child, so this may run only once for each button.
Gtk::Box* rowContent(Gtk::Button& button, const char* icon, Gtk::Label& title, Gtk::Label* subtitle, Gtk::Widget* trailing) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* img = Gtk::make_managed<Gtk::Image>();
  img->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  row->pack_start(*img, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title.set_xalign(0);
  texts->pack_start(title, Gtk::PACK_SHRINK);
  if (subtitle) {
    subtitle->set_xalign(0);
    subtitle->set_line_wrap(true);
    subtitle->get_style_context()->add_class("account-muted");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  }
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) row->pack_end(*trailing, Gtk::PACK_SHRINK);
  button.add(*row);
  button.set_relief(Gtk::RELIEF_NONE);
  return row;
}

}  // namespace

// Gives local time with three fraction digits when the microseconds are whole milliseconds and six
// otherwise: a fraction of 250000 ends in .250, one of 250400 in .250400.
std::string lastCloudBackupText(Timestamp t) {
  const auto us = t.time_since_epoch().count();
  // Integer division rounds toward zero, so a time before 1970 with a remainder needs one second
  // less. For -1500000 this gives -1 - 1 = -2, and the fraction below becomes -500000 + 1000000 =
  // 500000, half a second after -2.
  std::time_t secs = static_cast<std::time_t>(us / 1000000 - (us % 1000000 < 0 ? 1 : 0));
  // The second modulo brings results that were not negative back under a million: 250000 becomes
  // 1250000 and then 250000 again.
  const long frac = static_cast<long>(((us % 1000000) + 1000000) % 1000000);
  std::tm local{};
  // Writes into the caller's struct, where localtime would use a buffer shared by the whole
  // process.
  localtime_r(&secs, &local);
  char buf[64];
  if (frac % 1000 != 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, frac);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, frac / 1000);
  return buf;
}

SettingsE2eBackupScreen::SettingsE2eBackupScreen() : SettingsE2eBackupScreen(appProviderContainer(), {}) {}

SettingsE2eBackupScreen::SettingsE2eBackupScreen(platform::state::ProviderContainer& container, Ports ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), ports_(std::move(ports)) {
  hungarian_ = AppLocalizations::of().isHungarian();
  // The strings are taken by value, so they live in the coroutine's frame while the dialog is
  // open. Closing it without an answer counts as no.
  if (!ports_.confirm)
    ports_.confirm = [this](std::string title, std::string message, std::string confirm, bool destructive) -> Task<bool> {
      auto t = showAppConfirmDialog(this, title, confirm, message, pick(hungarian_, "Cancel", "Mégse"), destructive,
                                    "dialog-password-symbolic");
      const auto answer = co_await std::move(t);
      co_return answer.value_or(false);
    };
  if (!ports_.copyToClipboard) ports_.copyToClipboard = [](std::string text) { return setClipboardText(std::move(text)); };
  // Has to come before the task below, which ends in redraw and needs the finished widgets.
  build();
  tasks_.spawn(loadLastBackup());
}

SettingsE2eBackupScreen::~SettingsE2eBackupScreen() = default;

// Runs once, from the constructor. Parts that depend on state are marked no_show_all here, so the
// show_all near the end does not reveal them and redraw decides when they appear.
void SettingsE2eBackupScreen::build() {
  ensureAccountStyle();
  installStyleSheetOnce(
      ".e2e-phrase-chip { border: 1px solid #C5CAD3; border-radius: 14px; padding: 4px 10px; }"
      ".e2e-phrase-field { border: 1px solid #C5CAD3; border-radius: 8px; }");
  set_name("SettingsE2eBackupScreen");
  get_style_context()->add_class("app-page");
  const bool hu = hungarian_;
  pack_start(*makeAccountAppBar(pick(hu, "Recovery phrase & backup", "Helyreállító mondat és mentés")), Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling the long texts wrap to the width of the page.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  col->set_margin_start(16);
  col->set_margin_end(16);
  col->set_margin_top(12);
  col->set_margin_bottom(32);
  auto* intro = Gtk::make_managed<Gtk::Label>(
      pick(hu, "Your recovery phrase encrypts a cloud backup of your encryption keys. Vantrel never sees the phrase or your keys.",
           "A helyreállító mondat titkosítja a titkosítási kulcsok felhőmentését. A Vantrel soha nem látja a mondatot vagy a kulcsokat."));
  intro->set_line_wrap(true);
  intro->set_xalign(0);
  col->pack_start(*intro, Gtk::PACK_SHRINK);

  auto* phraseCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  phraseCard->get_style_context()->add_class("account-surface");
  auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  trailing->pack_start(*chevron, Gtk::PACK_SHRINK);
  // The spinner shares its place with the chevron and appears only while busy_ is set.
  generateBusy_.set_no_show_all(true);
  trailing->pack_start(generateBusy_, Gtk::PACK_SHRINK);
  rowContent(generate_, "dialog-password-symbolic", generateTitle_, &generateSubtitle_, trailing);
  generate_.set_name("E2eBackupGenerate");
  generate_.signal_clicked().connect([this] { tasks_.spawn(generatePhrase()); });
  phraseCard->pack_start(generate_, Gtk::PACK_SHRINK);
  wordsBox_.set_no_show_all(true);
  wordsBox_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  chips_.set_selection_mode(Gtk::SELECTION_NONE);
  chips_.set_max_children_per_line(4);
  chips_.set_min_children_per_line(2);
  wordsBox_.pack_start(chips_, Gtk::PACK_SHRINK);
  auto* note = Gtk::make_managed<Gtk::Label>(
      pick(hu, "Store these words somewhere safe. Anyone with them can restore your encrypted chats.",
           "Tárold biztonságos helyen. Aki birtokolja, visszaállíthatja a titkosított csevegéseidet."));
  note->set_line_wrap(true);
  note->set_xalign(0);
  wordsBox_.pack_start(*note, Gtk::PACK_SHRINK);
  copy_.set_label(pick(hu, "Copy phrase", "Mondat másolása"));
  copy_.set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
  copy_.set_always_show_image(true);
  copy_.set_halign(Gtk::ALIGN_START);
  copy_.signal_clicked().connect([this] { tasks_.spawn(copyPhrase()); });
  wordsBox_.pack_start(copy_, Gtk::PACK_SHRINK);
  phraseCard->pack_start(wordsBox_, Gtk::PACK_SHRINK);
  col->pack_start(*phraseCard, Gtk::PACK_SHRINK);

  auto* cloudCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  cloudCard->get_style_context()->add_class("account-surface");
  auto* fieldLabel = Gtk::make_managed<Gtk::Label>(pick(hu, "Recovery phrase", "Helyreállító mondat"));
  fieldLabel->set_xalign(0);
  cloudCard->pack_start(*fieldLabel, Gtk::PACK_SHRINK);
  field_.set_name("E2eBackupPhraseField");
  field_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  field_.set_size_request(-1, 64);
  field_.get_style_context()->add_class("e2e-phrase-field");
  field_.set_left_margin(8);
  field_.set_top_margin(6);
  // These are only hints to the input method, which may ignore them, so the text is still trimmed
  // and checked when it is used.
  field_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_LOWERCASE);
  prepareEditableField(field_, KeyboardType::multiline);
  // A text view has no placeholder: the hint lies over it while it is empty, letting clicks through.
  fieldHint_.set_text(pick(hu, "Enter your 12 words separated by spaces", "Add meg a 12 szót szóközzel elválasztva"));
  fieldHint_.set_xalign(0);
  fieldHint_.set_yalign(0);
  fieldHint_.set_margin_start(9);
  fieldHint_.set_margin_top(6);
  fieldHint_.set_line_wrap(true);
  fieldHint_.get_style_context()->add_class("account-muted");
  // Shown once by hand, since show_all skips it; from then on the buffer's length decides. Even a
  // single space hides it.
  fieldHint_.set_no_show_all(true);
  fieldHint_.show();
  fieldOverlay_.add(field_);
  fieldOverlay_.add_overlay(fieldHint_);
  fieldOverlay_.set_overlay_pass_through(fieldHint_, true);
  field_.get_buffer()->signal_changed().connect(
      [this] { fieldHint_.set_visible(field_.get_buffer()->get_char_count() == 0); });
  auto* frame = Gtk::make_managed<Gtk::Frame>();
  frame->add(fieldOverlay_);
  cloudCard->pack_start(*frame, Gtk::PACK_SHRINK);
  lastLine_.set_name("E2eBackupLast");
  lastLine_.set_xalign(0);
  lastLine_.set_no_show_all(true);
  lastLine_.get_style_context()->add_class("account-muted");
  cloudCard->pack_start(lastLine_, Gtk::PACK_SHRINK);
  auto* saveTitle = Gtk::make_managed<Gtk::Label>(pick(hu, "Save encrypted backup to cloud", "Titkosított mentés a felhőbe"));
  rowContent(save_, "network-transmit-symbolic", *saveTitle, nullptr, nullptr);
  save_.signal_clicked().connect([this] { tasks_.spawn(uploadBackup()); });
  cloudCard->pack_start(save_, Gtk::PACK_SHRINK);
  cloudCard->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  auto* restoreTitle = Gtk::make_managed<Gtk::Label>(pick(hu, "Restore from cloud", "Visszaállítás a felhőből"));
  rowContent(restore_, "network-receive-symbolic", *restoreTitle, nullptr, nullptr);
  restore_.signal_clicked().connect([this] { tasks_.spawn(restoreBackup()); });
  cloudCard->pack_start(restore_, Gtk::PACK_SHRINK);
  col->pack_start(*cloudCard, Gtk::PACK_SHRINK);
  scroller->add(*col);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // Comes after show_all so that the visibility set by redraw is the one that stays.
  redraw();
}

// A FlowBox wraps each label in a FlowBoxChild, so the text lies one level further down. The
// result follows the order on screen and includes the numbers, as in "1. " before the first word.
// The const_cast is there only to reach the children; nothing is changed.
std::vector<std::string> SettingsE2eBackupScreen::chipTexts() const {
  std::vector<std::string> out;
  for (auto* child : const_cast<Gtk::FlowBox&>(chips_).get_children())
    if (auto* fc = dynamic_cast<Gtk::FlowBoxChild*>(child))
      if (auto* l = dynamic_cast<Gtk::Label*>(fc->get_child())) out.push_back(l->get_text());
  return out;
}

// Sets the view from the members without tracking what changed, so it can run after any change,
// and running it twice gives the same view.
void SettingsE2eBackupScreen::redraw() {
  const bool hu = hungarian_;
  // The same condition makes generatePhrase ask first: there are words on screen or a known backup
  // that a new phrase would affect.
  const bool renew = !words_.empty() || lastBackup_;
  generateTitle_.set_text(renew ? pick(hu, "Generate a new phrase…", "Új mondat generálása…")
                                : pick(hu, "Generate recovery phrase", "Helyreállító mondat generálása"));
  generateSubtitle_.set_text(renew ? pick(hu, "Replaces the words on screen — write the new ones down if you save again",
                                          "Lecseréli a képernyőn lévő szavakat — ha újra mented, az újakat írd le")
                                   : pick(hu, "12 BIP39 words — write them down offline (usually once)",
                                          "12 BIP39 szó — írd le offline (általában egyszer)"));
  generateBusy_.set_visible(busy_);
  if (busy_) generateBusy_.start(); else generateBusy_.stop();
  // All three buttons follow busy_, so during a cloud call no click can start another one or
  // replace the words.
  generate_.set_sensitive(!busy_);
  save_.set_sensitive(!busy_);
  restore_.set_sensitive(!busy_);
  // get_children returns a list of its own, so removing chips inside the loop does not disturb the
  // iteration.
  for (auto* child : chips_.get_children()) chips_.remove(*child);
  for (size_t i = 0; i < words_.size(); ++i) {
    // Numbered from 1, because the order of the words is part of the phrase: the same words in
    // another order are a different phrase.
    auto* chip = Gtk::make_managed<Gtk::Label>(std::to_string(i + 1) + ". " + words_[i]);
    chip->get_style_context()->add_class("e2e-phrase-chip");
    chips_.add(*chip);
  }
  chips_.show_all();
  // The box itself stays out of show_all (no words at first), so its parts are shown here.
  wordsBox_.set_visible(!words_.empty());
  for (auto* part : wordsBox_.get_children()) part->show_all();
  if (lastBackup_) lastLine_.set_text(pick(hu, "Last cloud backup: ", "Utolsó felhőmentés: ") + lastCloudBackupText(*lastBackup_));
  lastLine_.set_visible(static_cast<bool>(lastBackup_));
}

// Started by the constructor and awaited again by uploadBackup after a save, so the line shows the
// new time. No backup is a normal result: lastBackup_ is then empty and redraw hides the line.
Task<void> SettingsE2eBackupScreen::loadLastBackup() {
  auto t = E2eBackupService(container_).lastBackupAt();
  // Guarded: after a save this runs nested in that task, where the scope does not drop it.
  lastBackup_ = co_await platform::guarded(tasks_, std::move(t));
  // Set once the answer is in, even when there is no backup; a read that throws leaves it as it
  // was.
  lastRead_ = true;
  redraw();
}

// Asks only when there is something to replace; the first phrase appears at once. Declining leaves
// the old words in place.
Task<void> SettingsE2eBackupScreen::generatePhrase() {
  const bool hu = hungarian_;
  if (!words_.empty() || lastBackup_) {
    auto c = ports_.confirm(
        pick(hu, "Generate a new recovery phrase?", "Új helyreállító mondatot generálsz?"),
        pick(hu,
             "This creates a new 12-word phrase. Your old written words still open the current cloud backup until you "
             "tap Save again — after that, only the new phrase works. Continue?",
             "Ez egy új 12 szavas mondatot hoz létre. A régi leírt szavak a jelenlegi felhőmentést addig nyitják, amíg "
             "újra nem mented — utána csak az új mondat működik. Folytatod?"),
        pick(hu, "Generate recovery phrase", "Helyreállító mondat generálása"), false);
    if (!co_await std::move(c)) co_return;
  }
  // Changes only the words in memory. The cloud backup keeps its old phrase until uploadBackup
  // runs, which is what the question above tells the user.
  words_ = E2eRecoveryPhrase::generate12();
  redraw();
}

Task<void> SettingsE2eBackupScreen::copyPhrase() {
  if (words_.empty()) co_return;
  const bool hu = hungarian_;
  // The clipboard is readable by every program of the session: the user copies only knowingly.
  auto c = ports_.confirm(
      pick(hu, "Copy your recovery phrase?", "Kimásolod a helyreállító mondatot?"),
      pick(hu,
           "The phrase is a secret: anyone who reads it from the clipboard can restore your encrypted chats. Paste it "
           "only somewhere safe.",
           "A mondat titok: aki kiolvassa a vágólapról, visszaállíthatja a titkosított csevegéseidet. Csak biztonságos "
           "helyre illeszd be."),
      pick(hu, "Copy", "Másolás"), false);
  if (!co_await std::move(c)) co_return;
  // The words are read after the question, so the clipboard gets those held at that moment, joined
  // the same way as for the backup.
  auto copy = ports_.copyToClipboard(E2eRecoveryPhrase::wordsToPassphrase(words_));
  co_await std::move(copy);
  AppToast::success(this, pick(hu, "Recovery phrase copied", "Helyreállító mondat másolva"));
}

// With generated words present the field is neither read nor checked. Otherwise the typed text
// must be non-empty and pass validateWords. On either failure a toast tells the user why and none
// is returned, so the callers simply stop.
std::optional<std::string> SettingsE2eBackupScreen::passphraseFromUi() {
  const bool hu = hungarian_;
  if (!words_.empty()) return E2eRecoveryPhrase::wordsToPassphrase(words_);
  const std::string text = trimmed(field_.get_buffer()->get_text());
  if (text.empty()) {
    AppToast::error(this, pick(hu, "Enter or generate a recovery phrase first", "Előbb generálj vagy írj be helyreállító mondatot"));
    return std::nullopt;
  }
  if (!E2eRecoveryPhrase::validateWords(E2eRecoveryPhrase::splitWords(text))) {
    AppToast::error(this, pick(hu, "That doesn't look like a valid 12-word phrase", "Ez nem tűnik érvényes 12 szavas mondatnak"));
    return std::nullopt;
  }
  return text;
}

// Up to two questions come before the save: one when the typed phrase differs from the words
// shown, one when a backup already exists. Declining either ends the task with nothing sent.
Task<void> SettingsE2eBackupScreen::uploadBackup() {
  const bool hu = hungarian_;
  // Fixed before the questions, so the phrase that was checked and asked about is the one sent,
  // whatever happens to the field meanwhile.
  const auto passphrase = passphraseFromUi();
  if (!passphrase) co_return;
  // The words on screen lock the backup even when the field holds a phrase of the user's own:
  // say so before saving, or the typed phrase would later be refused on restore.
  const std::string typed = trimmed(field_.get_buffer()->get_text());
  // The typed text is split and joined again so that both sides are built by wordsToPassphrase;
  // typing the shown words into the field then raises no question. With no generated words the
  // typed phrase is itself the passphrase and there is nothing to compare.
  if (!words_.empty() && !typed.empty() &&
      E2eRecoveryPhrase::wordsToPassphrase(E2eRecoveryPhrase::splitWords(typed)) != *passphrase) {
    auto c = ports_.confirm(
        pick(hu, "Save with the words shown?", "A megjelenített szavakkal mented?"),
        pick(hu, "The backup is locked with the 12 words shown above, not with the phrase typed in the field. Only "
                 "those 12 words will restore it.",
             "A mentést a fent megjelenített 12 szó zárja, nem a mezőbe írt mondat. Csak ez a 12 szó állítja vissza."),
        pick(hu, "Save encrypted backup to cloud", "Titkosított mentés a felhőbe"), false);
    if (!co_await std::move(c)) co_return;
  }
  if (lastBackup_) {
    auto c = ports_.confirm(
        pick(hu, "Replace cloud backup?", "Felhőmentés cseréje?"),
        pick(hu, "Saving with this phrase replaces the cloud backup. Any older recovery phrase you wrote down will no longer restore it.",
             "Ezzel a mondattal mentve lecserélődik a felhőmentés. A korábban leírt helyreállító mondat többé nem állítja vissza."),
        pick(hu, "Save encrypted backup to cloud", "Titkosított mentés a felhőbe"), false);
    if (!co_await std::move(c)) co_return;
  }
  // Set only after the last question, so the early returns above have no busy state to undo.
  busy_ = true;
  redraw();
  try {
    auto up = E2eBackupService(container_).uploadBackup(*passphrase);
    co_await std::move(up);
    // Reads the time back from the service instead of taking the local clock, and awaits it so
    // that the line is up to date before the toast appears.
    auto last = loadLastBackup();
    co_await std::move(last);
    AppToast::success(this, pick(hu, "Cloud backup saved", "Felhőmentés elmentve"));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    std::string text = apiErrorMessage(e);
    // Only this exact general text is swapped for one that names the backup; any other message is
    // shown as it comes.
    if (text == "Something went wrong. Please try again.")
      text = pick(hu, "Could not save cloud backup", "Nem sikerült a felhőmentés");
    AppToast::error(this, text);
  }
  // Reached after success and after a reported error alike, so the buttons work again and the user
  // can retry.
  busy_ = false;
  redraw();
}

// Uses the same phrase rule as saving: while generated words are on screen they are tried, not the
// text in the field.
Task<void> SettingsE2eBackupScreen::restoreBackup() {
  const bool hu = hungarian_;
  const auto passphrase = passphraseFromUi();
  if (!passphrase) co_return;
  // The final true marks the action as destructive, unlike the other questions on this page,
  // because keys on this device are replaced.
  auto c = ports_.confirm(pick(hu, "Restore encryption keys?", "Titkosítási kulcsok visszaállítása?"),
                          pick(hu, "This replaces keys on this device with the cloud backup. Continue?",
                               "Ez felülírja az eszköz kulcsait a felhőmentéssel. Folytatod?"),
                          pick(hu, "Restore from cloud", "Visszaállítás a felhőből"), true);
  if (!co_await std::move(c)) co_return;
  busy_ = true;
  redraw();
  try {
    auto r = E2eBackupService(container_).restoreBackup(*passphrase);
    co_await std::move(r);
    // The import dropped the journal's key: sync at once under the restored identity and
    // rebuild the views, or the notes look gone until the next start.
    requestJournalSync(container_);
    AppToast::success(this, pick(hu, "Keys restored from cloud backup", "Kulcsok visszaállítva a felhőmentésből"));
  } catch (const platform::OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    AppToast::error(this, pick(hu, "Wrong phrase or no backup found", "Hibás mondat vagy nincs mentés"));
  }
  // As in uploadBackup, both outcomes handled here release the buttons.
  busy_ = false;
  redraw();
}

}  // namespace vantrel
