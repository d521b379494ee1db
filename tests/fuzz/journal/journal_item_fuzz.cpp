// Any input: a server element (first byte 'e') or an opened item's text (anything else) either
// reads, within its caps and with a checklist that reads back, or fails with a ParseError; no
// other failure, and never a walk deep enough to matter (the bounded parser refuses it first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "application/models/common/parse_error.h"
#include "application/models/journal/journal_item_wire.h"
#include "platform/json/bounded_json.h"

namespace {

using nlohmann::json;

void serverElement(std::string_view text) {
  json element;
  if (platform::json::parseInto(text, element, platform::json::DeepValues::blank) != platform::json::ParseOutcome::ok)
    return;
  (void)vantrel::journalServerSeqOf(element);  // never fails
  try {
    const auto item = vantrel::JournalServerItem::fromJson(element);
    if (item.clientId.empty()) std::abort();
    if (!item.deleted && item.ciphertext.size() > vantrel::kJournalMaxSealedTextBytes) std::abort();
    if (item.deleted && !item.ciphertext.empty()) std::abort();
  } catch (const vantrel::ParseError&) {
  }
}

void openedContent(std::string_view text) {
  try {
    const auto c = vantrel::JournalItemContent::fromText(text);
    if (c.title.size() > vantrel::kJournalMaxTitleBytes || c.body.size() > vantrel::kJournalMaxBodyBytes) std::abort();
    // What is stored reads back the way the view reads a row.
    const auto list = platform::json::tryParse(c.checklistJson);
    if (!list || !list->is_array()) std::abort();
    (void)vantrel::journalChecklistFromJson(*list);
  } catch (const vantrel::ParseError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'e')
    serverElement(rest);
  else
    openedContent(rest);
  return 0;
}
