#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/models/common/parse_error.h"

namespace vantrel {

namespace detail {
// g_warning naming the list, the element index and the parse error (never a value).
void reportSkippedRecord(const char* what, std::size_t index, const char* reason);
[[noreturn]] void throwNotAList(const char* what, const nlohmann::json& value);
}  // namespace detail

// Reads a JSON array of records with T::fromJson. An element that fails to parse is skipped and
// reported instead of failing the whole list, so one malformed conversation, user or message no
// longer empties a screen. Null reads as an empty list; any other non-list throws ParseError.
// `what` names the list in the warning ("conversations").
template <class T, class Json>
std::vector<T> readRecordList(Json&& list, const char* what, std::size_t* skipped = nullptr) {
  static_assert(std::is_same_v<std::decay_t<Json>, nlohmann::json>);
  constexpr bool steal = std::is_rvalue_reference_v<Json&&>;
  std::vector<T> out;
  if (skipped) *skipped = 0;
  if (list.is_null()) return out;
  if (!list.is_array()) detail::throwNotAList(what, list);
  out.reserve(list.size());
  std::size_t index = 0;
  for (auto& el : list) {
    try {
      if constexpr (steal)
        out.push_back(T::fromJson(std::move(el)));
      else
        out.push_back(T::fromJson(el));
    } catch (const ParseError& e) {
      detail::reportSkippedRecord(what, index, e.what());
      if (skipped) ++*skipped;
    }
    ++index;
  }
  return out;
}

// The same for rows already taken out of their list (a page's messages, stored rows), consumed:
// one that fails to parse is skipped and reported, the others are kept in their order.
template <class T>
std::vector<T> readRecordRows(std::vector<nlohmann::json> rows, const char* what, std::size_t* skipped = nullptr) {
  std::vector<T> out;
  if (skipped) *skipped = 0;
  out.reserve(rows.size());
  for (std::size_t index = 0; index < rows.size(); ++index) {
    try {
      out.push_back(T::fromJson(std::move(rows[index])));
    } catch (const ParseError& e) {
      detail::reportSkippedRecord(what, index, e.what());
      if (skipped) ++*skipped;
    }
  }
  return out;
}

}  // namespace vantrel
