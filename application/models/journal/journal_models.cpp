/*
 * Converts journal kinds, ticket categories and checklist entries to and from their stored form,
 * and derives changed copies of items, the profile and the view state. The copying, upserting and
 * removing methods are const and start from a copy of `*this`, so a caller has to keep the
 * returned value; the object they were called on stays as it was. Sharing an item as text builds
 * on the trimming, category name and local time helpers here.
 */
#include "application/models/journal/journal_models.h"

#include <algorithm>
#include <ctime>

namespace vantrel {

namespace {

using nlohmann::json;

// Text of blanks only returns early, since substr would throw with npos as its start. For " a b "
// b is 1 and e is 3, so three characters remain: "a b".
std::string trimmed(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::string_view journalKindName(JournalKind kind) {
  switch (kind) {
    case JournalKind::checklist: return "checklist";
    case JournalKind::ticket: return "ticket";
    case JournalKind::note: break;
  }
  // Stands after the switch so that a value outside the enumerators also yields a name, the same
  // one the reader falls back to.
  return "note";
}

JournalKind journalKindFromString(std::string_view text) {
  if (text == "checklist") return JournalKind::checklist;
  if (text == "ticket") return JournalKind::ticket;
  return JournalKind::note;
}

std::string_view ticketCategoryName(TicketCategory category) {
  switch (category) {
    case TicketCategory::flight: return "flight";
    case TicketCategory::ferry: return "ferry";
    case TicketCategory::train: return "train";
    case TicketCategory::other: break;
  }
  return "other";
}

// Matching is exact, so "Flight" or an unknown word becomes `other` and is written back as
// "other".
TicketCategory ticketCategoryFromString(std::string_view text) {
  if (text == "flight") return TicketCategory::flight;
  if (text == "ferry") return TicketCategory::ferry;
  if (text == "train") return TicketCategory::train;
  return TicketCategory::other;
}

JournalChecklistEntry JournalChecklistEntry::fromJson(const json& object, std::size_t index) {
  JournalChecklistEntry e;
  if (auto t = object.find("text"); t != object.end() && !t->is_null()) e.text = t->get<std::string>();
  // An id that is not a string is kept as its JSON text, so the number 7 becomes "7". An id of
  // blanks only trims to nothing and is then replaced like a missing one.
  if (auto i = object.find("id"); i != object.end() && !i->is_null())
    e.id = trimmed(i->is_string() ? i->get<std::string>() : i->dump());
  // Needs e.text read already: the entry at index 2 with text "Milk" gets "legacy-2-Milk".
  if (e.id.empty()) e.id = "legacy-" + std::to_string(index) + "-" + e.text;
  if (auto c = object.find("checked"); c != object.end() && !c->is_null()) e.checked = c->get<bool>();
  return e;
}

nlohmann::ordered_json JournalChecklistEntry::toJson() const {
  nlohmann::ordered_json o;
  o["id"] = id;
  o["text"] = text;
  o["checked"] = checked;
  return o;
}

std::vector<JournalChecklistEntry> journalChecklistFromJson(const json& value) {
  std::vector<JournalChecklistEntry> out;
  if (!value.is_array()) return out;
  for (std::size_t i = 0; i < value.size(); ++i)
    if (value[i].is_object()) out.push_back(JournalChecklistEntry::fromJson(value[i], i));
  return out;
}

nlohmann::ordered_json journalChecklistToJson(const std::vector<JournalChecklistEntry>& entries) {
  auto arr = nlohmann::ordered_json::array();
  for (const auto& e : entries) arr.push_back(e.toJson());
  return arr;
}

JournalItem JournalItem::copyWith(const Changes& c) const {
  JournalItem n = *this;
  // A field that is set but empty is still a change: an empty title clears the old one, while an
  // unset title leaves it.
  if (c.title) n.title = *c.title;
  if (c.body) n.body = *c.body;
  if (c.checklistItems) n.checklistItems = *c.checklistItems;
  if (c.ticketCategory) n.ticketCategory = *c.ticketCategory;
  if (c.ticketDateMs) n.ticketDateMs = c.ticketDateMs;
  // An unset ticketDateMs in the changes means "leave the date", so clearing needs this flag of
  // its own, applied after the assignment.
  if (c.clearTicketDate) n.ticketDateMs.reset();
  if (c.attachments) n.attachments = *c.attachments;
  if (c.updatedAtMs) n.updatedAtMs = *c.updatedAtMs;
  if (c.dirty) n.dirty = *c.dirty;
  return n;
}

std::string journalLocalDateTime(int64_t ms) {
  // Rounds down for times before 1970 too. Plain division would turn -1 ms into second 0; here (-1
  // - 999) / 1000 gives -1, and -1000 ms also gives -1.
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

std::string JournalItem::shareText() const {
  std::string out;
  std::string t = trimmed(title);
  if (!t.empty()) out += t + "\n\n";
  switch (kind) {
    case JournalKind::note:
      out += trimmed(body);
      break;
    case JournalKind::checklist:
      for (const auto& e : checklistItems) out += std::string(e.checked ? "\u2611" : "\u2610") + " " + e.text + "\n";
      break;
    case JournalKind::ticket: {
      out += "Category: " + std::string(ticketCategoryName(ticketCategory)) + "\n";
      if (ticketDateMs) out += "When: " + journalLocalDateTime(*ticketDateMs) + "\n";
      if (!attachments.empty()) {
        out += "Attachments: ";
        // The separator goes before each name but the first: "Attachments: a.pdf, b.pdf".
        for (size_t i = 0; i < attachments.size(); ++i) out += (i ? ", " : "") + attachments[i].fileName;
        out += "\n";
      }
      break;
    }
  }
  // Drops the last line's newline, and also the blank line after the title when nothing follows
  // it.
  return trimmed(out);
}

JournalProfile JournalProfile::copyWith(const Changes& c) const {
  JournalProfile n = *this;
  if (c.phone) n.phone = *c.phone;
  if (c.address) n.address = *c.address;
  if (c.updatedAtMs) n.updatedAtMs = *c.updatedAtMs;
  if (c.dirty) n.dirty = *c.dirty;
  return n;
}

// Blanks alone count as empty; updatedAtMs and dirty play no part.
bool JournalProfile::isEmpty() const { return trimmed(phone).empty() && trimmed(address).empty(); }

JournalViewState JournalViewState::copyWith(std::optional<std::vector<JournalItem>> newItems,
                                            std::optional<JournalProfile> newProfile) const {
  JournalViewState n = *this;
  if (newItems) n.items = std::move(*newItems);
  if (newProfile) n.profile = std::move(*newProfile);
  return n;
}

// A replaced item keeps its position and a new one goes last whatever its updatedAtMs, so `items`
// does not stay sorted; itemsOfKind sorts its own result.
JournalViewState JournalViewState::upsertItem(const JournalItem& item) const {
  if (item.deleted) return removeItem(item.localId);
  JournalViewState n = *this;
  auto it = std::find_if(n.items.begin(), n.items.end(), [&](const JournalItem& i) { return i.localId == item.localId; });
  if (it != n.items.end())
    *it = item;
  else
    n.items.push_back(item);
  return n;
}

// Removes every item with this id, and an unknown id gives an equal copy.
JournalViewState JournalViewState::removeItem(const std::string& localId) const {
  JournalViewState n = *this;
  std::erase_if(n.items, [&](const JournalItem& i) { return i.localId == localId; });
  return n;
}

std::vector<JournalItem> JournalViewState::itemsOfKind(JournalKind kind) const {
  std::vector<JournalItem> out;
  for (const auto& i : items)
    if (i.kind == kind && !i.deleted) out.push_back(i);
  // Stable, so items with the same updatedAtMs keep their order from `items` and do not swap
  // places between calls.
  std::stable_sort(out.begin(), out.end(), [](const JournalItem& a, const JournalItem& b) { return a.updatedAtMs > b.updatedAtMs; });
  return out;
}

// The pointer leads into this state's own `items`: it must not outlive the state or a change to
// that vector, so don't call this on a temporary such as the result of upsertItem. Items marked
// deleted are found too.
const JournalItem* JournalViewState::find(const std::string& localId) const {
  for (const auto& i : items)
    if (i.localId == localId) return &i;
  return nullptr;
}

}  // namespace vantrel
