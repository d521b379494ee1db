#pragma once
// What a journal editor lets the user type or paste into a field: never past what an item may
// hold (application/models/journal/journal_item_wire.h), so what one device writes every other
// device reads. A paste that would go past the cap keeps what fits. Text the editor puts in
// itself (the stored copy, another device's edit) is never cut: while `typing` says false the cap
// stands aside, so a note stored before the cap keeps its text and only refuses more.
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <cstddef>
#include <functional>

namespace vantrel {

void capTypedText(Gtk::Entry& entry, std::size_t maxBytes, std::function<bool()> typing = {});
void capTypedText(Gtk::TextView& view, std::size_t maxBytes, std::function<bool()> typing = {});

}  // namespace vantrel
