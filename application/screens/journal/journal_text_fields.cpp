#include "application/screens/journal/journal_text_fields.h"

#include <cstring>
#include <string>
#include <utility>

namespace vantrel {

namespace {

struct Cap {
  std::size_t maxBytes;
  std::function<bool()> typing;
  // The bytes of `adding` that may go in next to `have`: all of them, or those that fit, cut at
  // a character's start.
  std::size_t room(std::size_t have, const char* adding, std::size_t length) const {
    if (typing && !typing()) return length;
    if (have + length <= maxBytes) return length;
    std::size_t keep = have < maxBytes ? maxBytes - have : 0;
    while (keep > 0 && (static_cast<unsigned char>(adding[keep]) & 0xC0) == 0x80) --keep;
    return keep;
  }
};

void dropCap(gpointer data, GClosure*) { delete static_cast<Cap*>(data); }

void onEntryInsert(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer data) {
  const auto* cap = static_cast<const Cap*>(data);
  const std::size_t adding = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  const std::size_t keep = cap->room(std::strlen(gtk_entry_get_text(GTK_ENTRY(editable))), text, adding);
  if (keep == adding) return;
  // What fits goes in instead; this handler stays out of that insertion.
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(onEntryInsert), data);
  if (keep > 0) gtk_editable_insert_text(editable, text, static_cast<gint>(keep), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(onEntryInsert), data);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

void onBufferInsert(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data) {
  const auto* cap = static_cast<const Cap*>(data);
  const std::size_t adding = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* all = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  const std::size_t have = std::strlen(all);
  g_free(all);
  const std::size_t keep = cap->room(have, text, adding);
  if (keep == adding) return;
  // Inserted through `location`, which the nested insertion moves past what it put in, as the
  // caller expects of this signal.
  g_signal_handlers_block_by_func(buffer, reinterpret_cast<gpointer>(onBufferInsert), data);
  if (keep > 0) gtk_text_buffer_insert(buffer, location, text, static_cast<gint>(keep));
  g_signal_handlers_unblock_by_func(buffer, reinterpret_cast<gpointer>(onBufferInsert), data);
  g_signal_stop_emission_by_name(buffer, "insert-text");
}

}  // namespace

void capTypedText(Gtk::Entry& entry, std::size_t maxBytes, std::function<bool()> typing) {
  g_signal_connect_data(entry.gobj(), "insert-text", G_CALLBACK(onEntryInsert), new Cap{maxBytes, std::move(typing)},
                        dropCap, GConnectFlags(0));
}

void capTypedText(Gtk::TextView& view, std::size_t maxBytes, std::function<bool()> typing) {
  g_signal_connect_data(view.get_buffer()->gobj(), "insert-text", G_CALLBACK(onBufferInsert),
                        new Cap{maxBytes, std::move(typing)}, dropCap, GConnectFlags(0));
}

namespace {

// The characters of `shown` that the splice's bytes cover: where it starts and how many it removes.
std::pair<int, int> chars(const std::string& shown, const JournalTextMerge::Splice& s) {
  const auto from = g_utf8_strlen(shown.data(), static_cast<gssize>(s.at));
  const auto removed = g_utf8_strlen(shown.data() + s.at, static_cast<gssize>(s.removed));
  return {static_cast<int>(from), static_cast<int>(removed)};
}

}  // namespace

void spliceTheirs(Gtk::Entry& field, const std::string& shown, const JournalTextMerge::Splice& splice) {
  const auto [from, removed] = chars(shown, splice);
  field.delete_text(from, from + removed);
  int at = from;
  field.insert_text(splice.inserted, static_cast<int>(splice.inserted.size()), at);
}

void spliceTheirs(Gtk::TextView& field, const std::string& shown, const JournalTextMerge::Splice& splice) {
  const auto [from, removed] = chars(shown, splice);
  auto buffer = field.get_buffer();
  auto at = buffer->erase(buffer->get_iter_at_offset(from), buffer->get_iter_at_offset(from + removed));
  buffer->insert(at, splice.inserted);
}

}  // namespace vantrel
