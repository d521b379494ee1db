/*
 * Resolves the texts for notes, checklists and tickets, including the messages about notes that
 * are out of sync. A lookup finds the key's language pair in a map that lives for the rest of the
 * program, then copies the chosen side into a new string. Callers can name the language themselves
 * or leave it to the active localisation. Placeholders are not filled in and fragments are not
 * joined here; the texts come back as stored.
 */
#include "application/l10n/journal_texts.h"

#include <map>
#include <utility>

#include "application/l10n/app_localizations.h"

namespace vantrel {

namespace {

using T = JournalText;

// The unnamed namespace keeps this function and the alias T private to the file. That is why
// app_update_texts.cpp can use the same two names for its own enum without a clash at link time.
const std::map<JournalText, std::pair<const char*, const char*>>& table() {
  // Rows are found by key, so their order is free: conflictCopySuffix stands near the top here but
  // late in the enum. Two rows with one key would compile, yet only one would be kept. Long texts
  // are adjacent literals joined by the compiler, with the space at the end of a piece; the comma
  // alone divides English from Hungarian. shareSaveFile holds "{}" for the caller to replace, so
  // "list.txt" should give "Save “list.txt”…". Suffixes bring their own leading space: "Groceries"
  // plus conflictCopySuffix reads "Groceries (conflict copy)".
  static const std::map<JournalText, std::pair<const char*, const char*>> t{
      {T::screenTitle, {"Notes and more", "Jegyzetek és több"}},
      {T::sectionNotes, {"Notes", "Jegyzetek"}},
      {T::sectionChecklists, {"Checklists", "Listák"}},
      {T::sectionTickets, {"Tickets", "Jegyek"}},
      {T::untitled, {"Untitled", "Névtelen"}},
      {T::conflictCopySuffix, {" (conflict copy)", " (ütköző másolat)"}},
      {T::retry, {"Retry", "Újra"}},
      {T::notesEmpty, {"No notes yet — tap + to create one.", "Még nincs jegyzet — koppints a + gombra."}},
      {T::checklistsEmpty,
       {"No checklists yet — tap + for groceries or to-dos.", "Még nincs lista — bevásárlólistákhoz koppints a + gombra."}},
      {T::ticketsEmpty,
       {"No tickets yet — save boarding passes and bookings here.", "Még nincs jegy — mentsd ide a beszállókártyákat."}},
      {T::noItemsYet, {"No items yet", "Még nincs elem"}},
      {T::upcoming, {"Upcoming", "Közelgő"}},
      {T::past, {"Past", "Korábbi"}},
      {T::menuCopy, {"Copy to clipboard", "Másolás a vágólapra"}},
      {T::menuShare, {"Share", "Megosztás"}},
      {T::menuShareToChat, {"Share to chat", "Megosztás chatbe"}},
      {T::shareSaveAsText, {"Save as a text file…", "Mentés szövegfájlként…"}},
      {T::shareSaveFile, {"Save “{}”…", "„{}” mentése…"}},
      {T::shareSaveTitle, {"Save to…", "Mentés ide…"}},
      {T::shareSaved, {"Saved", "Mentve"}},
      {T::shareNotSaved, {"The file could not be saved", "A fájlt nem sikerült menteni"}},
      {T::menuDelete, {"Delete", "Törlés"}},
      {T::cancel, {"Cancel", "Mégse"}},
      {T::copied, {"Copied to clipboard", "Vágólapra másolva"}},
      {T::cannotBeUndone, {"This cannot be undone.", "Ez nem vonható vissza."}},
      {T::deleteNoteTitle, {"Delete note?", "Jegyzet törlése?"}},
      {T::deleteChecklistTitle, {"Delete checklist?", "Lista törlése?"}},
      {T::deleteTicketTitle, {"Delete ticket?", "Jegy törlése?"}},
      {T::healthTitle, {"Notes out of sync", "Jegyzetek nincsenek szinkronban"}},
      {T::healthPartial,
       {"Some Notes on the server could not be decrypted on this device. Open Notes on your other device, then tap Retry.",
        "Néhány szerveren lévő jegyzetet nem sikerült feloldani ezen az eszközön. Nyisd meg a Jegyzeteket a másik "
        "eszközön, majd koppints az Újra gombra."}},
      {T::healthBlockedReseal,
       {"Your Notes are on this device, but the server copy uses an old key. Tap Retry sync to re-upload them with your "
        "shared encryption key — then Retry on your other devices.",
        "A jegyzetek ezen az eszközön megvannak, de a szerveren lévő példány régi kulcsot használ. Koppints a Szinkron "
        "újra gombra, hogy újra feltöltsük a közös kulccsal — utána a többi eszközön is Újra."}},
      {T::healthBlocked,
       {"This device cannot decrypt Notes on the server. Open Notes on the device that still has them (so it can "
        "re-seal with your shared encryption key), then tap Retry here.",
        "Ez az eszköz nem tudja feloldani a szerveren lévő jegyzeteket. Nyisd meg a Jegyzeteket azon az eszközön, ahol "
        "még megvannak (hogy újra lezárja a közös kulccsal), majd koppints az Újra gombra itt."}},
      {T::retrySync, {"Retry sync", "Szinkron újra"}},
      {T::linkDevice, {"Link a device", "Eszköz csatolása"}},
      {T::toastResealing, {"Re-uploading Notes with your shared key…", "Jegyzetek újratöltése a közös kulccsal…"}},
      {T::toastSyncing, {"Syncing Notes…", "Jegyzetek szinkronizálása…"}},
      {T::toastStillBlocked,
       {"Still out of sync — open Notes on the device that has them, wait a few seconds, then retry here.",
        "Még mindig nincs szinkron — nyisd meg a Jegyzeteket azon az eszközön, ahol megvannak, várj pár másodpercet, "
        "majd próbáld újra itt."}},
      {T::toastPartial,
       {"Some Notes synced — retry again if any are still missing.",
        "Néhány jegyzet szinkronizálódott — ha még hiányzik valami, próbáld újra."}},
      {T::toastHealthy, {"Notes are in sync again.", "A jegyzetek újra szinkronban vannak."}},
      {T::edit, {"Edit", "Szerkesztés"}},
      {T::noteTitleHint, {"Note title", "Jegyzet címe"}},
      {T::noteBodyHint, {"Write a note…", "Írj egy jegyzetet…"}},
      {T::editedElsewhereToo,
       {"Also changed on another device — your edit is kept.",
        "Egy másik eszközön is módosították — a te módosításod megmaradt."}},
      {T::checklistNameHint, {"Checklist name", "Lista neve"}},
      {T::allDone, {"All done!", "Kész is!"}},
      {T::addItemHint, {"Add item…", "Elem hozzáadása…"}},
      {T::ticketNameHint, {"Ticket name", "Jegy neve"}},
      {T::category, {"Category", "Kategória"}},
      {T::dateTime, {"Date & time", "Dátum és idő"}},
      {T::noDate, {"No date set", "Nincs dátum"}},
      {T::clear, {"Clear", "Törlés"}},
      {T::attachments, {"Attachments", "Csatolmányok"}},
      {T::filesSuffix, {" files", " fájl"}},
      {T::noAttachments,
       {"No attachments yet — tap attach to add photos or PDFs.", "Még nincs csatolmány — adj hozzá fotót vagy PDF-et."}},
      {T::attach, {"Attach", "Csatolás"}},
      {T::addPhone, {"Add phone number", "Telefonszám hozzáadása"}},
      {T::addAddress, {"Add address", "Cím hozzáadása"}},
      {T::phoneNumber, {"Phone number", "Telefonszám"}},
      {T::address, {"Address", "Cím"}},
      {T::save, {"Save", "Mentés"}},
      {T::previewTitle, {"Ticket preview", "Jegy előnézet"}},
      {T::openTicket, {"Open ticket", "Jegy megnyitása"}},
      {T::previewHint,
       {"Tap an attachment to open it full screen for scanning or inspection.",
        "Koppints a mellékletre a teljes képernyős megnyitáshoz — QR-kód vagy ellenőrzés."}},
  };
  // The health messages quote button labels: healthPartial and healthBlocked say "Retry", as the
  // retry entry does, and healthBlockedReseal says "Retry sync", as retrySync does. Renaming a
  // button means changing those messages in both languages, or they point at a label that is no
  // longer there.
  return t;
}

}  // namespace

// Takes the language as an argument, so it does not touch the active localisation and the same
// inputs give the same text. Different keys can share a text: menuDelete and clear are both
// "Törlés" in Hungarian, so code must tell entries apart by key and not by the returned string.
std::string journalText(JournalText key, bool hungarian) {
  // at() throws std::out_of_range for a key that has no row, so an enumerator added without its
  // texts shows up at the first lookup and not when compiling.
  const auto& [en, hu] = table().at(key);
  // The pair holds plain pointers to literals, and the conversion to std::string happens on
  // return. The result stays valid on its own and can be changed, for example to put a file name
  // in place of "{}".
  return hungarian ? hu : en;
}

// Asks for the active language anew each time. A screen that keeps the returned string has to
// fetch it again after the language changes.
std::string journalText(JournalText key) { return journalText(key, AppLocalizations::of().isHungarian()); }

}  // namespace vantrel
