/*
 * Declares the keys for the journal screens and the two lookups that turn a key into text, one
 * with an explicit language and one that uses the active language.
 */
#pragma once
// The journal screens' texts in both languages.
#include <string>

namespace vantrel {

// Each enumerator needs a row in the map in journal_texts.cpp; the order here does not have to
// match it.
enum class JournalText {
  screenTitle, sectionNotes, sectionChecklists, sectionTickets, untitled, retry,
  notesEmpty, checklistsEmpty, ticketsEmpty, noItemsYet, upcoming, past,
  menuCopy, menuShare, menuShareToChat, menuDelete, cancel, copied, cannotBeUndone,
  deleteNoteTitle, deleteChecklistTitle, deleteTicketTitle,
  healthTitle, healthPartial, healthBlockedReseal, healthBlocked, retrySync, linkDevice,
  toastResealing, toastSyncing, toastStillBlocked, toastPartial, toastHealthy,
  edit, noteTitleHint, noteBodyHint, editedElsewhereToo,
  checklistNameHint, allDone, addItemHint,
  ticketNameHint, category, dateTime, noDate, clear, attachments, filesSuffix, noAttachments, attach,
  previewTitle, openTicket, previewHint,
  addPhone, addAddress, phoneNumber, address, save, conflictCopySuffix,
  shareSaveAsText, shareSaveFile, shareSaveTitle, shareSaved, shareNotSaved,
};

// Returns Hungarian for true and English for false, and throws std::out_of_range when the key has
// no row.
std::string journalText(JournalText key, bool hungarian);
// The same in the active language.
std::string journalText(JournalText key);

}  // namespace vantrel
