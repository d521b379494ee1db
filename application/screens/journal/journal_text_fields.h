#pragma once
// The journal editors' text fields: what they take, and another device's change put into them.
//
// What a journal editor lets the user type or paste into a field: never past what an item may
// hold (application/models/journal/journal_item_wire.h), so what one device writes every other
// device reads. A paste that would go past the cap keeps what fits. Text the editor puts in
// itself (the stored copy, another device's edit) is never cut: while `typing` says false the cap
// stands aside, so a note stored before the cap keeps its text and only refuses more.
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <cstddef>
#include <functional>
#include <string>

#include "application/models/journal/journal_merge.h"

namespace vantrel {

void capTypedText(Gtk::Entry& entry, std::size_t maxBytes, std::function<bool()> typing = {});
void capTypedText(Gtk::TextView& view, std::size_t maxBytes, std::function<bool()> typing = {});

// Another device's change merged into a field (application/models/journal/journal_merge.h), put
// in place so the user's cursor and selection stay where they were. `shown`: the field's text the
// splice was worked out on.
void spliceTheirs(Gtk::Entry& field, const std::string& shown, const JournalTextMerge::Splice& splice);
void spliceTheirs(Gtk::TextView& field, const std::string& shown, const JournalTextMerge::Splice& splice);

}  // namespace vantrel
